#include "screen/put_text.h"

#include <algorithm>

#include "screen/colour.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

namespace {

// The run in one piece on its row, also where it passes column 79, in the
// current colours; then, for a repair, the blank at blankX.
void DrawRun(HWND window, int x, int y, const char* bytes, int count, bool repair, int blankX) {
    HDC context = GetDC(window);
    HGDIOBJ displaced = SelectObject(context, g_fontState.font);
    SetTextColor(context, ToColorRef(g_terminal.fg));
    SetBkColor(context, ToColorRef(g_terminal.bg));
    TextOut(context, x, y, bytes, count);
    if (repair) TextOut(context, blankX, y, " ", 1);
    DeleteObject(displaced);
    ReleaseDC(window, context);
}

}  // namespace

void PutText(HWND window, const char* bytes, int16_t count) {
    if (count <= 0) return;
    const int16_t c = g_terminal.cursorCol;
    const int16_t r = g_terminal.cursorRow;
    const long p = PlaceOf(r, c);
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;

    // Looked at before the run is stored: did the run end on the first half
    // of a double-byte character?
    const bool orphan = IsLeadByte(CharAt(p + count - 1));

    // Cells are addressed by place, so the part past column 79 goes on in
    // the next row of the buffer; places outside the screen are dropped.
    const long first = std::max(p, 0L);
    const long last = std::min(p + count, static_cast<long>(kScreenCells));
    const Rgb fg = g_terminal.fg;
    const Rgb bg = g_terminal.bg;
    long left = std::max(last - first, 0L);
    // A run wholly outside the screen forms no pointer into the cells.
    Cell* cell = left > 0 ? g_screen.cells + first : g_screen.cells;
    const auto* text = reinterpret_cast<const uint8_t*>(bytes) + (left > 0 ? first - p : 0);
    // Four cells a step: this loop stores most of what a file draws.
    for (; left >= 4; left -= 4, cell += 4, text += 4) {
        cell[0] = Cell{text[0], fg, bg};
        cell[1] = Cell{text[1], fg, bg};
        cell[2] = Cell{text[2], fg, bg};
        cell[3] = Cell{text[3], fg, bg};
    }
    for (; left > 0; --left, ++cell, ++text)
        *cell = Cell{*text, fg, bg};

    // The blank that repairs an orphaned second half is stored white on
    // black, so a repaint shows it black, but drawn in the current colours.
    if (orphan) StoreCell(p + count, BlankCell);
    if (window != nullptr) DrawRun(window, c * w, r * h, bytes, count, orphan, (c + count) * w);

    g_terminal.cursorCol = static_cast<int16_t>(c + count);  // wraps as a 16-bit field
}
