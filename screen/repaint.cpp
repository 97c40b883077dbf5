#include "screen/repaint.h"

#include "platform/drawn_surface.h"
#include "screen/colour.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "text/cell_glyphs.h"

namespace {

// Whether the repaint draws the cell at place, in column c, as a pair with
// the byte of the next place (column 0 of the next row for a lead byte in
// the last column, 0 past the last cell), in the colours of the lead byte's
// cell; what the last column shows is the one rule of every view.
bool RepaintedAsPair(int16_t c, uint8_t ch, long place) {
    return IsLeadByte(ch) &&
           (c + 1 < g_terminal.cols ||
            LastCellLeadGlyph(c, ch, CharAt(place + 1), GlyphView::kPixels).cells == 2);
}

// The glyphs RepaintScreen draws, written into a model directly.
void RepaintModel(DrawnModel& model) {
    for (int16_t r = 0; r < g_terminal.rows; ++r) {
        for (int16_t c = 0; c < g_terminal.cols; ++c) {
            const long place = PlaceOf(r, c);
            const Cell& cell = g_screen.cells[place];
            const uint64_t colours = DrawnColours(ToColorRef(cell.fg), ToColorRef(cell.bg));
            if (RepaintedAsPair(c, cell.ch, place)) {
                DrawModelPair(model, r, c, cell.ch, CharAt(place + 1), colours);
                ++c;
            } else {
                DrawModelSingle(model, r, c, cell.ch, colours);
            }
        }
    }
}

}  // namespace

void RepaintScreen(HWND window) {
    // Without a window there is nothing to redraw, and the working cursor
    // and colours would be put back anyway.
    if (window == nullptr) return;
    if (DrawnModel* model = DrawnModelAt(window, g_cellSize.width, g_cellSize.height)) {
        RepaintModel(*model);
        return;
    }
    const int16_t keptCol = g_terminal.cursorCol;
    const int16_t keptRow = g_terminal.cursorRow;
    const Rgb keptFg = g_terminal.fg;
    const Rgb keptBg = g_terminal.bg;
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;

    HDC context = GetDC(window);
    HGDIOBJ displaced = SelectObject(context, g_fontState.font);
    for (int16_t r = 0; r < g_terminal.rows; ++r) {
        for (int16_t c = 0; c < g_terminal.cols; ++c) {
            const long place = PlaceOf(r, c);
            const Cell& cell = g_screen.cells[place];
            g_terminal.cursorRow = r;
            g_terminal.cursorCol = c;
            SetForeground(cell.fg.red, cell.fg.green, cell.fg.blue);
            SetBackground(cell.bg.red, cell.bg.green, cell.bg.blue);
            SetTextColor(context, ToColorRef(g_terminal.fg));
            SetBkColor(context, ToColorRef(g_terminal.bg));
            if (RepaintedAsPair(c, cell.ch, place)) {
                const char pair[2] = {static_cast<char>(cell.ch),
                                      static_cast<char>(CharAt(place + 1))};
                TextOut(context, c * w, r * h, pair, 2);
                ++c;
            } else {
                const char single = static_cast<char>(cell.ch);
                TextOut(context, c * w, r * h, &single, 1);
            }
        }
    }
    g_terminal.cursorCol = keptCol;
    g_terminal.cursorRow = keptRow;
    g_terminal.fg = keptFg;
    g_terminal.bg = keptBg;
    DeleteObject(displaced);
    ReleaseDC(window, context);
}

void ClearScreen(HWND window) {
    for (int r = 0; r < g_terminal.rows; ++r) {
        for (int c = 0; c < g_terminal.cols; ++c)
            g_screen.cells[r * kScreenCols + c] = BlankCell;
    }
    if (DrawnModel* model = DrawnModelAt(window, g_cellSize.width, g_cellSize.height)) {
        // What the repaint draws of a blank screen.
        FillDrawnModel(*model, g_terminal.rows, g_terminal.cols, BlankCell.ch,
                       DrawnColours(ToColorRef(BlankCell.fg), ToColorRef(BlankCell.bg)));
    } else {
        RepaintScreen(window);
    }
    g_terminal.cursorCol = 0;
    g_terminal.cursorRow = 0;
}

namespace {

bool Matched(const DrawnCell& left, const DrawnCell& right) {
    return left.piece == kDrawnLeft && right.piece == kDrawnRight && left.ch == right.other &&
           left.other == right.ch && left.text == right.text && left.back == right.back;
}

}  // namespace

void PaintDrawnSurface(HWND window, const DrawnSurface& surface) {
    if (window == nullptr) return;
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;
    HDC context = GetDC(window);
    HGDIOBJ displaced = SelectObject(context, g_fontState.font);
    for (int r = 0; r < kDrawnRows; ++r) {
        const DrawnCell* row = DrawnRow(surface, r);
        for (int c = 0; c < kDrawnCols; ++c) {
            const DrawnCell& cell = row[c];
            SetTextColor(context, cell.text);
            SetBkColor(context, cell.back);
            if (cell.piece == kDrawnSingle) {
                const char single = static_cast<char>(cell.ch);
                TextOut(context, c * w, r * h, &single, 1);
            } else if (cell.piece == kDrawnLeft && c + 1 < kDrawnCols &&
                       Matched(cell, row[c + 1])) {
                const char pair[2] = {static_cast<char>(cell.ch), static_cast<char>(cell.other)};
                TextOut(context, c * w, r * h, pair, 2);
                ++c;
            } else {
                // Half of a glyph whose other half was drawn over: the whole
                // glyph, clipped to this cell.
                const bool left = cell.piece == kDrawnLeft;
                const char pair[2] = {static_cast<char>(left ? cell.ch : cell.other),
                                      static_cast<char>(left ? cell.other : cell.ch)};
                RECT clip;
                SetRect(&clip, c * w, r * h, (c + 1) * w, (r + 1) * h);
                ExtTextOut(context, (left ? c : c - 1) * w, r * h, ETO_CLIPPED, &clip, pair, 2,
                           nullptr);
            }
        }
    }
    DeleteObject(displaced);
    ReleaseDC(window, context);
}
