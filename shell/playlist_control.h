// The window's playlist: opening its files one after another, the "Next
// File" and "Previous File" commands, and the next file after the hold.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// The caption: "VIDRO - " and the title upper-cased, and in a playlist the
// position.
void SetCaption(HWND window);
// Makes the playlist of sources (folders, archives, files) and opens its
// first file that opens; false when there is none (the program then ends
// as when a chosen file cannot be opened: "Open error" was shown). With
// bareNames a file's caption shows its name without its folder, as for a
// file chosen in the dialog.
bool StartPlaylist(HWND window, const std::vector<std::string>& sources, bool bareNames = false);
// Opens the playlist's current file, or when it does not open the next ones
// in turn, each once; false when none opens ("Open error" is shown for the
// current one).
bool OpenPlaylist(HWND window);
// Next (direction > 0) or previous file: closes the current one, opens the
// other (skipping those that do not open, with a note) and restarts as
// "File Change" does. Nothing happens when there is no such file.
void PlayAnotherFile(HWND window, int direction);
// From the timer: once the current file has ended and the hold has passed,
// the next file starts.
void PlayNextAfterHold(HWND window);
// "Next File" and "Previous File" follow the playlist: appended behind the
// other commands while one is open, enabled while there is such a file,
// removed when it closes.
void UpdatePlaylistCommands(HWND window);
