// Keys for the seven commands of the system menu.
#pragma once

#include "platform/platform.h"

// The command that key (a WM_KEYDOWN's virtual key and lParam) chooses,
// or 0. Space pauses or continues, whichever can be chosen.
UINT ShortcutCommand(WPARAM virtualKey, LPARAM lParam);
// One line per key for the help text.
extern const char kShortcutHelp[];
