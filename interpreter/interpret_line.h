#pragma once

#include <cstddef>

#include "platform/platform.h"

// Plays one NUL-terminated line onto the screen: text runs, TAB, CR, LF and
// ESC sequences.
void InterpretLine(HWND window, const char* line);
// The same for a line whose length is known: line[length] is its NUL (a NUL
// before it ends the line all the same).
void InterpretLine(HWND window, const char* line, size_t length);

// ESC "[m" ESC "[1;1H": default colours, cursor home.
inline constexpr char kStartString[] = "\x1b[m\x1b[1;1H";
