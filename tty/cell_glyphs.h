// The screen's cells as the glyphs a terminal shows: code page 932 decoded
// to Unicode, a double-byte character one glyph over two cells, controls
// and bytes that are no character as visible symbols (never raw).
#pragma once

#include <cstdint>

#include "screen/screen_model.h"

struct Glyph {
    int16_t col;      // the first cell
    int16_t width;    // 1, or 2 for a double-byte character
    uint32_t code;    // the Unicode code point shown
    bool exactWidth;  // every terminal gives code this width
    Rgb fg;           // the colours of the first cell
    Rgb bg;
};

// The glyphs of one row of g_screen, left to right, covering all 80 cells;
// returns their number. A lead byte in column 0..78 takes the next cell as
// its second byte, as a repaint draws it; a lead byte in column 79 has no
// room for its pair and shows alone.
int RowGlyphs(int row, Glyph* glyphs);

// One byte, or a lead and a second byte, decoded; 0xFFFD where they form no
// character.
uint32_t DecodeSingleByte(uint8_t byte);
uint32_t DecodeDoubleByte(uint8_t lead, uint8_t trail);
