// vidro --list: the files of folders and archives, one a line.
#pragma once

#include <string>
#include <vector>

// Writes "SIZE<TAB>NAME" for every regular file of each source (a folder,
// an archive, or a file, which lists itself), NAME as shown: ARCHIVE::MEMBER
// or FOLDER/FILE, in natural order within each source. What cannot be read
// and a summary go to standard error. Returns the exit status: 0, or 1 when
// a source or a part of one could not be read.
int ListSources(const std::vector<std::string>& sources);
