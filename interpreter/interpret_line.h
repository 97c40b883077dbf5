#pragma once

#include "platform/platform.h"

// Plays one NUL-terminated line onto the screen: text runs, TAB, CR, LF and
// ESC sequences.
void InterpretLine(HWND window, const char* line);

// ESC "[m" ESC "[1;1H": default colours, cursor home.
inline constexpr char kStartString[] = "\x1b[m\x1b[1;1H";
