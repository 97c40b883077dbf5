// The screen as text: the rows decoded from code page 932 to UTF-8, for a
// terminal and for the clipboard. Controls appear as their control
// pictures and undecodable bytes as U+FFFD, so no byte of the file reaches
// a terminal as a control.
#pragma once

#include <string>

// The 25 rows, each trimmed of trailing blanks and ended with a newline;
// with colour, as 24-bit SGR sequences (a blank on a coloured background
// then counts as text).
std::string FormatScreenText(bool colour);
// One row, decoded and trimmed as above, without colour.
std::string RowText(int row);
