/*
 * Keeps text drawing as a grid of character cells instead of pixels. The backend table starts as
 * the headless one, with its context, colour, text and scroll entries replaced by functions that
 * work on g_drawn and the one shared g_context. Colours set first are stamped into the cells by
 * later text output, and scrolling moves cells with their colours. Written or moved cells are
 * marked changed, and ResetDrawnSurface sets the cell size that turns pixels into cells.
 */
#include "web/core/drawn_cells.h"

#include <algorithm>

#include <cstring>

DrawnSurface g_drawn;

namespace {

// The one context: the colours of the last SetTextColor and SetBkColor.
struct DrawnContext {
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
} g_context;

HDC__* ContextHandle() {
    return reinterpret_cast<HDC__*>(&g_context);
}

// The lead byte ranges of Shift-JIS; 0xA0 to 0xDF between them take one cell each.
bool IsLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Floor division, so that a glyph left of column 0 stays left of it.
int CellOf(int pixel, int size) {
    // With size 8, pixel -1 gives -(8 / 8) = -1, where plain division would give 0.
    return pixel >= 0 ? pixel / size : -((-pixel + size - 1) / size);
}

// Only the column is checked, so a double-width glyph at an edge keeps its visible half; the
// caller must pass a valid row.
void Put(int col, int row, uint16_t code, uint8_t half) {
    if (col < 0 || col >= kDrawnCols) return;
    DrawnCell& cell = g_drawn.cells[row * kDrawnCols + col];
    cell = DrawnCell{code, half, 1, g_context.text, g_context.back};
}

BOOL DrawnTextOut(HDC, int x, int y, const char* bytes, int count) {
    if (bytes == nullptr || count <= 0) return FALSE;
    const int row = CellOf(y, g_drawn.cellHeight);
    if (row < 0 || row >= kDrawnRows) return TRUE;
    int col = CellOf(x, g_drawn.cellWidth);
    for (int i = 0; i < count && col < kDrawnCols;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte that ends the text has no partner to read, so it is stored as a single cell.
        if (IsLead(b) && i + 1 < count) {
            const auto code =
                static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(bytes[i + 1]));
            Put(col, row, code, 1);
            Put(col + 1, row, code, 2);
            col += 2;
            i += 2;
        } else {
            Put(col, row, b, 0);
            col += 1;
            i += 1;
        }
    }
    return TRUE;
}

// Moves the cells of rect by (dx, dy), both whole cells; what lands outside
// the 80 x 25 cells is lost and what the move uncovers keeps its old cells.
void DrawnScrollWindow(HWND, int dx, int dy, const RECT* rect, const RECT*) {
    const int w = g_drawn.cellWidth, h = g_drawn.cellHeight;
    int left = 0, top = 0, right = kDrawnCols, bottom = kDrawnRows;
    if (rect != nullptr) {
        left = std::max(0, CellOf(rect->left, w));
        top = std::max(0, CellOf(rect->top, h));
        // Rounded up to take in a partly covered column: with w = 8, a right edge of 17 gives 24 /
        // 8 = 3.
        right = std::min(kDrawnCols, CellOf(rect->right + w - 1, w));
        bottom = std::min(kDrawnRows, CellOf(rect->bottom + h - 1, h));
    }
    const int dc = CellOf(dx, w), dr = CellOf(dy, h);
    if (left >= right || top >= bottom) return;
    static DrawnCell moved[kDrawnCells];
    // Source and target can overlap: without the copy, a move down by one row would repeat the top
    // row all the way down.
    std::memcpy(moved, g_drawn.cells, sizeof moved);
    for (int r = top; r < bottom; ++r) {
        const int to = r + dr;
        if (to < 0 || to >= kDrawnRows) continue;
        for (int c = left; c < right; ++c) {
            const int toCol = c + dc;
            if (toCol < 0 || toCol >= kDrawnCols) continue;
            DrawnCell& cell = g_drawn.cells[to * kDrawnCols + toCol];
            cell = moved[r * kDrawnCols + c];
            // The copied cell brought its source's flag along, which may be 0.
            cell.changed = 1;
        }
    }
}

PlatformBackend MakeDrawnCells() {
    PlatformBackend b = HeadlessPlatformBackend();
    b.getDC = [](HWND) -> HDC { return ContextHandle(); };
    b.setTextColor = [](HDC, COLORREF colour) -> COLORREF {
        const COLORREF previous = g_context.text;
        g_context.text = colour & 0xFFFFFF;
        return previous;
    };
    b.setBkColor = [](HDC, COLORREF colour) -> COLORREF {
        const COLORREF previous = g_context.back;
        g_context.back = colour & 0xFFFFFF;
        return previous;
    };
    b.textOut = DrawnTextOut;
    b.scrollWindow = DrawnScrollWindow;
    return b;
}

}  // namespace

const PlatformBackend& DrawnCellsBackend() {
    static const PlatformBackend table = MakeDrawnCells();
    return table;
}

void ResetDrawnSurface(int cellWidth, int cellHeight) {
    for (DrawnCell& cell : g_drawn.cells)
        cell = DrawnCell{0x20, 0, 1, RGB(0, 0, 0), RGB(0, 0, 0)};
    // CellOf divides by these sizes, so they must not be 0.
    g_drawn.cellWidth = cellWidth > 0 ? cellWidth : 1;
    g_drawn.cellHeight = cellHeight > 0 ? cellHeight : 1;
    g_context = DrawnContext{};
}
