// What the words after the options name, and the playlist they make: a
// file plays alone; a folder or an archive, or several sources, make a
// playlist of their animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collection/collection.h"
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
// One animation of a collection (see AnimationsOf).
struct CollectionItem {
    std::string word;    // opens it: FOLDER/FILE, ARCHIVE::MEMBER or FOLDER/X.LZH::MEMBER, as bytes
    std::string member;  // its name in the collection as stored ("X.LZH::MEMBER" in a folder)
    std::string shown;   // the same as shown: "SUB/ONE.ESC", "X.LZH::ONE.ESC"
    uint64_t size = 0;   // its bytes, as the folder or the archive says
    bool throughArchive = false;  // a member of an archive in a folder
};

// The animations of a collection already listed, in natural order: its
// members whose names end in .ESC in any case (with all every member), and,
// for a folder, those of each archive it holds, in the archive's place (a
// collection of the PC-98 era is often a folder of LZH files). An archive
// inside an archive is not opened. What cannot be read, and every archive
// left unopened, is said in notes, one sentence each.
std::vector<CollectionItem> AnimationsOf(const Collection& collection, bool all,
                                         std::vector<std::string>* notes);

// The items of the sources, in order: a file (or ARCHIVE::MEMBER) as it is,
// the animations of a folder (subfolders and the archives in it included) or
// an archive (AnimationsOf). An item's path is the word that opens it (OpenAnimation). What
// cannot be read is said in problems, one sentence each.
std::vector<PlaylistItem> PlaylistOfSources(const std::vector<std::string>& sources, bool all,
                                            std::vector<std::string>* problems);
