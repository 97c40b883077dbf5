// The screen as text: the rows as UTF-8, each cell showing the character the
// window shows for it, for a terminal and for the clipboard.
#pragma once

#include <string>

#include "text/cell_glyphs.h"

// The 25 rows, each trimmed of trailing blanks and ended with a newline;
// with colour, as 24-bit SGR sequences (a blank on a coloured background
// then counts as text).
std::string FormatScreenText(bool colour, TextStyle style = TextStyle::kScreen);
