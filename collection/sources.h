// What the words after the options name, and the playlist they make: a
// file plays alone; a folder or an archive, or several sources, make a
// playlist of their animations.
#pragma once

#include <string>
#include <vector>

#include "playback/playlist.h"

// Whether name is a folder or an archive (a collection of files), which
// makes a playlist even alone.
bool IsCollection(const std::string& name);
// The last part of a path, trailing slashes ignored ("a/b/" is "b").
std::string BaseName(const std::string& path);
// The sources the words name. Joined with single spaces they name one
// source when that names something that exists (so a name with blanks
// needs no quotes); otherwise, when every word names something that exists,
// each word is a source; otherwise the joined text is the one source (and
// fails to open as a missing file does).
std::vector<std::string> SourcesFromWords(const std::vector<std::string>& words);
// Whether the sources make a playlist: several, or one collection.
bool SourcesMakePlaylist(const std::vector<std::string>& sources);
// The items of the sources, in order: a file (or ARCHIVE::MEMBER) as it is,
// the animations of a folder (subfolders included) or an archive, in natural
// order: the members whose names end in .ESC in any case, or with all every
// member. An item's path is the word that opens it (OpenAnimation). What
// cannot be read is said in problems, one sentence each.
std::vector<PlaylistItem> PlaylistOfSources(const std::vector<std::string>& sources, bool all,
                                            std::vector<std::string>* problems);
