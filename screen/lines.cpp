#include "screen/lines.h"

#include <algorithm>
#include <cstring>

#include "screen/font_state.h"
#include "screen/put_text.h"
#include "screen/screen_model.h"

namespace {

// Rows above the screen take part in no copy, so loops start at row 0.
bool OnScreen(int row) {
    return row >= 0 && row < kScreenRows;
}

void CopyRow(int from, int to) {
    // A copy is skipped when either row lies outside the screen.
    if (!OnScreen(from) || !OnScreen(to) || g_terminal.cols <= 0) return;
    // One block move: a scroll copies 24 rows, and cell by cell that was most
    // of the cost of playing a file that scrolls.
    std::memmove(&g_screen.cells[to * kScreenCols], &g_screen.cells[from * kScreenCols],
                 sizeof(Cell) * static_cast<size_t>(g_terminal.cols));
}

void DrawBlankRow(HWND window, int16_t row) {
    g_terminal.cursorRow = row;
    g_terminal.cursorCol = 0;
    SetForeground(255, 255, 255);
    SetBackground(0, 0, 0);
    PutText(window, BlankRun, g_terminal.cols);
}

}  // namespace

// DL (ECMA-48 8.3.32).
void DeleteLines(HWND window, int16_t n) {
    const int16_t r0 = g_terminal.cursorRow;
    const int16_t c0 = g_terminal.cursorCol;
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;
    // From the row below the cursor row down to one row below the screen.
    RECT rect;
    SetRect(&rect, 0, (r0 + 1) * h, g_terminal.cols * w, g_terminal.rows * h + h);
    for (int16_t i = 0; i < n; ++i) {
        ScrollWindow(window, 0, -h, &rect, nullptr);
        if (r0 <= 0 && g_terminal.rows == kScreenRows && g_terminal.cols == kScreenCols) {
            // The whole screen moves up: the scroll of every LF on the last row.
            ScrollScreenCellsUp();
        } else {
            for (int r = std::max<int>(r0, 0); r <= g_terminal.rows - 2; ++r)
                CopyRow(r + 1, r);
        }
        DrawBlankRow(window, static_cast<int16_t>(g_terminal.rows - 1));
    }
    // The uncovered strips are drawn already; a pending repaint is dropped too.
    ValidateRect(window, nullptr);
    g_terminal.cursorCol = c0;
    g_terminal.cursorRow = r0;
}

// IL (ECMA-48 8.3.67).
void InsertLines(HWND window, int16_t n) {
    const int16_t r0 = g_terminal.cursorRow;
    const int16_t c0 = g_terminal.cursorCol;
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;
    RECT rect;
    SetRect(&rect, 0, r0 * h, g_terminal.cols * w, g_terminal.rows * h + h);
    for (int16_t i = 0; i < n; ++i) {
        ScrollWindow(window, 0, h, &rect, nullptr);
        for (int r = g_terminal.rows - 2; r >= std::max<int>(r0, 0); --r)
            CopyRow(r, r + 1);
        DrawBlankRow(window, r0);
    }
    ValidateRect(window, nullptr);
    g_terminal.cursorCol = c0;
    g_terminal.cursorRow = r0;
}
