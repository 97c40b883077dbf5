#include "screen/put_text.h"

#include <algorithm>

#include "screen/colour.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

void PutText(HWND window, const char* bytes, int16_t count) {
    if (count <= 0) return;
    const int16_t c = g_terminal.cursorCol;
    const int16_t r = g_terminal.cursorRow;
    const long p = PlaceOf(r, c);
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;

    HDC context = GetDC(window);
    HGDIOBJ displaced = SelectObject(context, g_fontState.font);
    SetTextColor(context, ToColorRef(g_terminal.fg));
    SetBkColor(context, ToColorRef(g_terminal.bg));
    // The run is drawn in one piece on row r, also where it passes column 79.
    TextOut(context, c * w, r * h, bytes, count);

    // Looked at before the run is stored: did the run end on the first half
    // of a double-byte character?
    const bool orphan = IsLeadByte(CharAt(p + count - 1));

    // Cells are addressed by place, so the part past column 79 goes on in
    // the next row of the buffer; places outside the screen are dropped.
    const long first = std::max(p, 0L);
    const long last = std::min(p + count, static_cast<long>(kScreenCells));
    const Cell pen{0, g_terminal.fg, g_terminal.bg};
    for (long place = first; place < last; ++place) {
        Cell& cell = g_screen.cells[place];
        cell = pen;
        cell.ch = static_cast<uint8_t>(bytes[place - p]);
    }

    if (orphan) {
        // The blank shows the current background now, but is stored white on
        // black, so a repaint shows it black.
        TextOut(context, (c + count) * w, r * h, " ", 1);
        StoreCell(p + count, BlankCell);
    }

    g_terminal.cursorCol = static_cast<int16_t>(c + count);  // wraps as a 16-bit field
    DeleteObject(displaced);
    ReleaseDC(window, context);
}
