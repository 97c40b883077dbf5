/*
 * Turns the global screen model into UTF-8 text, one line for each row. A plain row goes from its
 * cell bytes straight through RowUtf8; a coloured row goes through RowGlyphs, so that each glyph
 * can be matched with the colours of its own cell. Both ways gather the row's bytes together with
 * the byte that follows the row. g_screen is only read.
 */
#include "shell/screen_text.h"

#include <cstdio>

#include "screen/screen_model.h"
#include "text/cp932.h"

namespace {

bool IsBlankCell(const Cell& cell) {
    return cell.ch == ' ' && cell.bg == kBlack;
}

// The row's bytes, and the byte after the row that a lead byte in its last
// column pairs with.
uint8_t RowBytes(int row, uint8_t* bytes) {
    for (int c = 0; c < kScreenCols; ++c)
        bytes[c] = g_screen.cells[row * kScreenCols + c].ch;
    return CharAt(PlaceOf(static_cast<int16_t>(row), kScreenCols));
}

std::string ColouredRow(int row, TextStyle style) {
    const Cell* cells = &g_screen.cells[row * kScreenCols];
    int end = kScreenCols;
    // Only blanks on black are cut: a space on a blue background stops the trimming, since its
    // colour is visible.
    while (end > 0 && IsBlankCell(cells[end - 1]))
        --end;
    uint8_t bytes[kScreenCols];
    const uint8_t after = RowBytes(row, bytes);
    CellGlyph glyphs[kScreenCols];
    const int count = RowGlyphs(bytes, kScreenCols, after, glyphs, GlyphView::kCharacters, style);
    std::string out;
    Rgb fg{-1, -1, -1};
    Rgb bg{-1, -1, -1};
    // The glyph's col, not i, indexes the cells and is tested against the trimmed end.
    for (int i = 0; i < count && glyphs[i].col < end; ++i) {
        const Cell& cell = cells[glyphs[i].col];
        if (!(cell.fg == fg && cell.bg == bg)) {
            fg = cell.fg;
            bg = cell.bg;
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.red & 0xFF,
                          fg.green & 0xFF, fg.blue & 0xFF, bg.red & 0xFF, bg.green & 0xFF,
                          bg.blue & 0xFF);
            out += buffer;
        }
        AppendUtf8(out, glyphs[i].code);
    }
    // The reset keeps the last colours from running into the newline and the next row; a wholly
    // blank row has end 0 and stays an empty string.
    if (end > 0) out += "\x1b[0m";
    return out;
}

}  // namespace

std::string FormatScreenText(bool colour, TextStyle style) {
    std::string out;
    uint8_t bytes[kScreenCols];
    for (int r = 0; r < kScreenRows; ++r) {
        if (colour) {
            out += ColouredRow(r, style);
        } else {
            const uint8_t after = RowBytes(r, bytes);
            out += RowUtf8(bytes, kScreenCols, after, style);
        }
        out += '\n';
    }
    return out;
}
