// Which animation file is played: from the command line or the open-file
// dialog, opened exclusively, and named in the window caption.
#pragma once

#include <string>

#include "platform/platform.h"

// The open-file dialog; on OK it stores the chosen path and file name in
// g_player, on Cancel it leaves both as they were.
void ChooseFile(HWND window);
// The whole command-line text is the title; its full path is the path.
void FileFromCommandLine(const char* commandLine);
// Opens g_player.path (no file may be open) and sets the caption. Fails
// silently when no file was chosen (empty title) and with the "Open error"
// box when the open fails.
bool OpenChosenFile(HWND window);
// OpenChosenFile, or for a folder or an archive the first file of its
// playlist that opens.
bool OpenChosenSource(HWND window);
// "File Change": closes the file, lets the user choose another and opens it;
// when that fails the program is asked to end. A folder or an archive
// chosen opens its playlist; Cancel plays the current file again.
void ChangeFile(HWND window);
