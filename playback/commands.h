// The seven commands of the system menu and the enabled or grayed state of
// each, which decides whether a command can be chosen (by menu or key).
#pragma once

#include "platform/platform.h"

// The commands, by command id.
inline constexpr UINT kFontChangeCommand = 1;
inline constexpr UINT kPauseCommand = 2;
inline constexpr UINT kContinueCommand = 3;
inline constexpr UINT kRePlayCommand = 4;
inline constexpr UINT kEndresCommand = 5;
inline constexpr UINT kFileChangeCommand = 6;
inline constexpr UINT kAboutCommand = 7;
// While a playlist is open, behind those: a separator and two commands.
inline constexpr UINT kNextFileCommand = 8;
inline constexpr UINT kPreviousFileCommand = 9;
inline constexpr UINT kPlaylistSeparator = 10;

// Enables or grays command id in the window's system menu, and keeps the
// state for CommandEnabled.
void SetCommandState(HWND window, UINT id, bool enabled);
// Whether command id can be chosen now (a grayed command cannot).
bool CommandEnabled(UINT id);
// The seven commands enabled, as they are when appended to the menu.
void AllCommandsEnabled();
// The states of a fresh start (start-up, File Change, the terminal's start):
// playing, so "Pause" enabled and "Continue" grayed; "RePlay" grayed until
// the end of the file is met; "Endres" enabled. A menu just appended has
// "Pause" enabled already, and it is left as it is.
void SetStartCommandStates(HWND window, bool menuJustAppended = false);
