// The screen in the text forms of the command line: the cell dump, the
// trace hash, and the screen decoded for a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "screen/screen_model.h"
#include "shell/screen_text.h"  // FormatScreenText

// "vidro-cells 1" and the state after line: cursor, colours, modes, saved
// cursor, then 25 rows of 80 HH/RRGGBB/RRGGBB tokens.
std::string FormatCellDump(long line);
// FNV-1a 64 over the 2000 cells, 7 bytes each (ch, fg rgb, bg rgb).
uint64_t ScreenHash();
// "<N> <cursorRow> <cursorCol> <fg> <bg> <hash>".
std::string FormatTraceLine(long line);
