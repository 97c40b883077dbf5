// The drawing calls kept as cells: what the window would show, cell by
// cell, without pixels. Every text call of the screen code lands on whole
// cells (column * width, row * height) and every scroll moves whole rows, so
// the window's picture is one glyph part and two colours per cell. It keeps
// what the stored screen does not: a run drawn past column 79 is cut off
// here while the store wraps it, a blanked second half shows the colour it
// was drawn in, and a scroll leaves the old row where nothing redraws it.
// The web player draws these cells with the export renderer's glyphs; the
// layout is the one the page reads (three 32-bit words a cell).
#pragma once

#include <cstdint>

#include "platform/backend.h"

inline constexpr int kDrawnCols = 80;
inline constexpr int kDrawnRows = 25;
inline constexpr int kDrawnCells = kDrawnCols * kDrawnRows;

// One cell of the picture: the glyph drawn there, which half of it for a
// double-byte glyph, and its colours as COLORREFs. code is the byte of a
// single-byte glyph or lead << 8 | trail of a double-byte one, as the font
// renders them: a lead byte followed by any byte of the same text call makes
// a double-byte glyph two cells wide.
struct DrawnCell {
    uint16_t code;
    uint8_t half;     // 0 single, 1 left half, 2 right half
    uint8_t changed;  // set when drawn or moved; cleared by the reader
    COLORREF fg;
    COLORREF bg;
};

struct DrawnSurface {
    DrawnCell cells[kDrawnCells];
    int cellWidth;
    int cellHeight;
};

extern DrawnSurface g_drawn;

// The drawing table over g_drawn (the rest of the headless table beside
// it); cellWidth x cellHeight pixels a cell. Cells start black.
const PlatformBackend& DrawnCellsBackend();
void ResetDrawnSurface(int cellWidth, int cellHeight);
