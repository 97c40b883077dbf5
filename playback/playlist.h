// An ordered list of animations played one after another: the files of a
// folder or an archive, or several files named together. After a file has
// ended the next one starts once the hold has passed; after the last one
// playback waits as at the end of a file, unless the list loops. Endless
// repeat keeps to the current file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlaylistItem {
    std::string path;    // the file, or the archive holding the member, as bytes
    std::string member;  // the member's path inside the archive ("/"-separated); empty: a file
    std::string shown;   // the name for the caption, before upper-casing
};

inline constexpr int64_t kDefaultHoldMicros = 2'000'000;

struct Playlist {
    std::vector<PlaylistItem> items;
    size_t current;      // index into items
    bool open;           // a playlist is being played (a lone file is none)
    bool loop;           // after the last item the first comes again
    bool all;            // folders and archives give every file, not only the .ESC ones
    int64_t holdMicros;  // the pause between the end of one item and the next
    int64_t endedAt;     // clock time the current item ended; -1 while it plays
};

extern Playlist g_playlist;

// Empty, closed, no loop, only the .ESC files, the default hold.
void ResetPlaylist();
// Replaces the items (the hold, loop and all settings stay); open when there are
// any; the first item is current.
void SetPlaylistItems(std::vector<PlaylistItem> items);
const PlaylistItem* CurrentPlaylistItem();

// Whether next (direction > 0) or previous exists: at the ends only when
// the list loops.
bool PlaylistCanStep(int direction);
// Makes the next or previous item current; false (nothing changed) when
// there is none.
bool StepPlaylist(int direction);

// The current item has been played to its end at clock time now (the first
// call counts; later ones until the next item keep that time).
void NotePlaylistItemEnded(int64_t now);
// True when the hold after the end of the current item has passed and a
// next item exists: the caller then steps and opens it.
bool PlaylistHoldPassed(int64_t now);
// The current item plays (again) from its start: no end noted.
void RestartPlaylistItem();

// "(3/12)": the position for the caption; empty when no playlist is open.
std::string PlaylistPosition();
