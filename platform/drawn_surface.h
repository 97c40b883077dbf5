// What a window shows, kept as cells instead of pixels. TextOut draws every
// glyph over whole cells (a single-byte character over one, a double-byte one
// over two), opaque in its background colour, so the picture of a cell is
// the piece of the glyph drawn there last and its two colours; a scroll moves
// cells as it moves pixels. What is drawn can differ from what the screen
// buffer stores: a run passing column 79 is drawn on its own row, a blank
// that mends half a character is drawn in the current background, and a
// scroll leaves the row below the screen and the columns right of it alone.
//
// The grid reaches two columns and one row past the 80 x 25 screen: the
// most a window sized for the screen can show of what lies outside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/backend.h"

inline constexpr int kDrawnCols = 82;
inline constexpr int kDrawnRows = 26;

enum DrawnPiece : uint8_t {
    kDrawnSingle = 0,  // a single-byte glyph (also a lead byte that ended its run)
    kDrawnLeft = 1,    // the left half of a double-byte glyph
    kDrawnRight = 2,   // its right half
};

struct DrawnCell {
    uint8_t ch;     // the byte drawn here
    uint8_t other;  // for a half: the other byte of the pair
    uint8_t piece;  // a DrawnPiece
    uint8_t unused;
    COLORREF text;
    COLORREF back;
};

constexpr bool operator==(const DrawnCell& a, const DrawnCell& b) {
    return a.ch == b.ch && a.other == b.other && a.piece == b.piece && a.text == b.text &&
           a.back == b.back;
}

constexpr std::array<uint8_t, kDrawnRows> DrawnRowsInOrder() {
    std::array<uint8_t, kDrawnRows> order{};
    for (int r = 0; r < kDrawnRows; ++r)
        order[static_cast<size_t>(r)] = static_cast<uint8_t>(r);
    return order;
}

// The rows are kept in any order: a scroll renumbers them instead of moving
// their cells. Read them through DrawnRow.
struct DrawnSurface {
    int16_t cellWidth;  // pixels of a cell, to turn the drawing calls' pixels into cells
    int16_t cellHeight;
    std::array<uint8_t, kDrawnRows> rowAt = DrawnRowsInOrder();  // where row r is kept
    DrawnCell kept[kDrawnRows][kDrawnCols];
};

// The kDrawnCols cells of row r (0 to kDrawnRows - 1), left to right.
inline DrawnCell* DrawnRow(DrawnSurface& surface, int r) {
    return surface.kept[surface.rowAt[static_cast<size_t>(r)]];
}
inline const DrawnCell* DrawnRow(const DrawnSurface& surface, int r) {
    return surface.kept[surface.rowAt[static_cast<size_t>(r)]];
}

// Every cell a space drawn white on black, as an erased window shows it.
void ClearDrawnSurface(DrawnSurface& surface, int16_t cellWidth, int16_t cellHeight);
bool SameDrawnCells(const DrawnSurface& a, const DrawnSurface& b);

// The drawing calls, in the surface's pixels.
void DrawnTextOut(DrawnSurface& surface, int x, int y, const char* bytes, int count, COLORREF text,
                  COLORREF back);
// The same, changing only the cells that lie wholly inside clip.
void DrawnTextOutClipped(DrawnSurface& surface, int x, int y, const RECT& clip, const char* bytes,
                         int count, COLORREF text, COLORREF back);
void DrawnScrollWindow(DrawnSurface& surface, int dy, const RECT& rect);

// A platform implementation that draws into a DrawnSurface: the window
// handle is the surface (DrawnWindow), every other call is the headless one.
const PlatformBackend& DrawnSurfaceBackend();
HWND DrawnWindow(DrawnSurface* surface);

// Its drawing calls, for a platform whose every window is a drawn surface
// (or none: a null window draws nothing) to call without the table.
HDC DrawnGetDC(HWND window);
COLORREF DrawnSetTextColor(HDC context, COLORREF colour);
COLORREF DrawnSetBkColor(HDC context, COLORREF colour);
BOOL DrawnContextTextOut(HDC context, int x, int y, const char* bytes, int count);
BOOL DrawnContextExtTextOut(HDC context, int x, int y, UINT options, const RECT* rect,
                            const char* bytes, int count, const int* dx);
void DrawnWindowScroll(HWND window, int dx, int dy, const RECT* rect, const RECT* clip);

// One line per row: each cell as ch, piece and the two colours, for a test's
// message when two surfaces differ.
std::string DescribeDrawnRow(const DrawnSurface& surface, int row);
