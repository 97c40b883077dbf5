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
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// A digest of the cells, the same for surfaces SameDrawnCells finds the
// same: to compare many pictures without keeping them.
uint64_t DrawnCellsDigest(const DrawnSurface& surface);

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
// (or none: a null window draws nothing) to call without the table. While
// DrawnModelBackend is installed they draw on the window as a DrawnModel.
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

// The two colours of a cell as one word, as the drawing code passes them.
constexpr uint64_t DrawnColours(COLORREF text, COLORREF back) {
    return std::endian::native == std::endian::little ? uint64_t{text} | uint64_t{back} << 32
                                                      : uint64_t{text} << 32 | uint64_t{back};
}

// The same cells kept in planes, for drawing without a window at the speed
// of storing the screen: a run is then a copy of its bytes, a fill of one
// word a cell (its colours, as a number in the model's palette, and that it
// is a single cell), and the pairs among its bytes. The timeline draws into
// one while it indexes and keeps copies of it.
struct DrawnModelRow {
    uint8_t ch[kDrawnCols];
    // The colours' number in the palette | (a half's other byte | its
    // piece << 8) << 16; a single cell has no half.
    uint32_t look[kDrawnCols];
};

// A run drawn on the first 80 columns of a kept row and not written yet:
// most are drawn over by others before anything reads the cells, so a row
// keeps up to kDrawnModelRunsLater of them and writes only those whose cells
// are not all drawn over later, when its cells are next read or changed
// otherwise.
struct DrawnModelRun {
    int16_t col;      // its first cell, 0 to 79
    uint8_t cells;    // the cells it covers, up to column 79
    uint8_t length;   // its bytes kept: the cells', and the byte after column 79
    uint16_t offset;  // where they are kept
    uint32_t number;  // its colours
};

inline constexpr int kDrawnModelRunsLater = 32;

struct DrawnModelLater {
    uint16_t runs;  // in run
    uint16_t used;  // of bytes
    DrawnModelRun run[kDrawnModelRunsLater];
    uint8_t bytes[kDrawnModelRunsLater * (kDrawnCols - 1)];
};

// The rows' runs kept for later, made when the first is kept; a copy of a
// model copies those not written yet.
struct DrawnModelLaterRows {
    std::unique_ptr<std::array<DrawnModelLater, kDrawnRows>> rows;
    int pending = 0;  // runs kept in all rows

    DrawnModelLaterRows() = default;
    DrawnModelLaterRows(const DrawnModelLaterRows& other) { *this = other; }
    DrawnModelLaterRows& operator=(const DrawnModelLaterRows& other) {
        if (this == &other) return *this;
        pending = other.pending;
        if (other.pending == 0) {
            if (rows)
                for (DrawnModelLater& later : *rows)
                    later.runs = later.used = 0;
        } else {
            rows = std::make_unique<std::array<DrawnModelLater, kDrawnRows>>(*other.rows);
        }
        return *this;
    }
    DrawnModelLaterRows(DrawnModelLaterRows&&) = default;
    DrawnModelLaterRows& operator=(DrawnModelLaterRows&&) = default;
};

struct DrawnModel {
    int16_t cellWidth;
    int16_t cellHeight;
    std::array<uint8_t, kDrawnRows> rowAt = DrawnRowsInOrder();
    DrawnModelRow kept[kDrawnRows];
    DrawnModelLaterRows later;      // by kept row
    std::vector<uint64_t> palette;  // DrawnColours(text, back) by number
    // Colours looked up lately and their numbers, by DrawnModelSlot; a
    // number of UINT32_MAX is no entry.
    std::array<uint64_t, 64> recent;
    std::array<uint32_t, 64> recentNumber;
};

constexpr size_t DrawnModelSlot(uint64_t colours) {
    return static_cast<size_t>((colours * 0x9E3779B97F4A7C15ull) >> 58);
}

inline DrawnModelRow& DrawnModelRowAt(DrawnModel& model, int r) {
    return model.kept[model.rowAt[static_cast<size_t>(r)]];
}

// The number of colours in model's palette, added if new.
uint32_t AddDrawnModelColours(DrawnModel& model, uint64_t colours);
inline uint32_t DrawnModelColours(DrawnModel& model, uint64_t colours) {
    const size_t slot = DrawnModelSlot(colours);
    if (model.recent[slot] == colours && model.recentNumber[slot] != UINT32_MAX)
        return model.recentNumber[slot];
    return AddDrawnModelColours(model, colours);
}

// As ClearDrawnSurface leaves a surface.
void ClearDrawnModel(DrawnModel& model, int16_t cellWidth, int16_t cellHeight);
// Writes the runs row r (a row of the surface) keeps for later; every row's.
void SettleDrawnModelRow(DrawnModel& model, int r);
void SettleDrawnModel(DrawnModel& model);
// The model's cells as a surface of the same cell size, and back.
void CopyDrawnModel(DrawnModel& model, DrawnSurface& surface);
void ModelOfDrawnSurface(const DrawnSurface& surface, DrawnModel& model);
// DrawnCellsDigest of the surface CopyDrawnModel would make.
uint64_t DrawnModelDigest(DrawnModel& model);

// What TextOut of count bytes at the pixels of cell (row, col) draws.
void DrawModelText(DrawnModel& model, int row, int col, const char* bytes, int count,
                   uint64_t colours);
// One glyph drawn alone, as a repaint draws them: a single-byte one, or a
// pair whose halves land on col and col + 1.
inline void DrawModelSingle(DrawnModel& model, int row, int col, uint8_t ch, uint64_t colours) {
    if (row < 0 || row >= kDrawnRows || col < 0 || col >= kDrawnCols) return;
    SettleDrawnModelRow(model, row);
    DrawnModelRow& cells = DrawnModelRowAt(model, row);
    cells.ch[col] = ch;
    cells.look[col] = DrawnModelColours(model, colours);
}
inline void DrawModelPair(DrawnModel& model, int row, int col, uint8_t lead, uint8_t trail,
                          uint64_t colours) {
    if (row < 0 || row >= kDrawnRows || col < 0 || col >= kDrawnCols) return;
    SettleDrawnModelRow(model, row);
    DrawnModelRow& cells = DrawnModelRowAt(model, row);
    const uint32_t number = DrawnModelColours(model, colours);
    cells.ch[col] = lead;
    cells.look[col] = number | uint32_t{trail} << 16 | uint32_t{kDrawnLeft} << 24;
    if (col + 1 == kDrawnCols) return;
    cells.ch[col + 1] = trail;
    cells.look[col + 1] = number | uint32_t{lead} << 16 | uint32_t{kDrawnRight} << 24;
}
// The same single-byte glyph over rows 0 to rows - 1, columns 0 to cols - 1
// (a repaint of a cleared screen).
void FillDrawnModel(DrawnModel& model, int rows, int cols, uint8_t ch, uint64_t colours);

// A platform implementation that draws into a DrawnModel, as
// DrawnSurfaceBackend does into a surface.
const PlatformBackend& DrawnModelBackend();
HWND DrawnModelWindow(DrawnModel* model);
// The model that window stands for while DrawnModelBackend is installed,
// for drawing code that writes its cells directly; otherwise nullptr (draw
// through the calls).
DrawnModel* DrawnModelOf(HWND window);
// The same, when the model draws at the cell size given (the one in force):
// the drawing code's test for writing the cells directly.
inline DrawnModel* DrawnModelAt(HWND window, int cellWidth, int cellHeight) {
    DrawnModel* model = window != nullptr ? DrawnModelOf(window) : nullptr;
    return model != nullptr && model->cellWidth == cellWidth && model->cellHeight == cellHeight
               ? model
               : nullptr;
}
