// The screen's cells as a terminal shows them: the glyphs every view of the
// screen shows, with the colours of their first cell and whether every
// terminal gives them the width of their cells.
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
// returns their number (a lead byte in the last column shows blank, as in
// every view in characters: LastCellLeadGlyph).
int RowGlyphs(int row, Glyph* glyphs);
