#include "tty/cell_glyphs.h"

#include "text/cell_glyphs.h"

namespace {

// Characters that every terminal draws one cell wide: ASCII, the yen sign, half-width
// katakana, and the overline.
bool SurelyNarrow(uint32_t code) {
    return (code >= 0x20 && code <= 0x7E) || code == 0xA5 || code == 0x203E ||
           (code >= 0xFF61 && code <= 0xFF9F);
}

// Characters that every terminal draws two cells wide. Greek, Cyrillic, box
// drawing and many symbols of code page 932 are "ambiguous" instead: a
// Western terminal draws them one cell wide.
bool SurelyWide(uint32_t code) {
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E) ||
           (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF) ||
           (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF01 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6);
}

}  // namespace

int RowGlyphs(int row, Glyph* glyphs) {
    const Cell* cells = &g_screen.cells[row * kScreenCols];
    uint8_t bytes[kScreenCols];
    for (int c = 0; c < kScreenCols; ++c)
        bytes[c] = cells[c].ch;
    CellGlyph shown[kScreenCols];
    const int count = RowGlyphs(bytes, kScreenCols, CharAt(PlaceOf(row, kScreenCols)), shown,
                                GlyphView::kCharacters);
    for (int i = 0; i < count; ++i) {
        const CellGlyph& s = shown[i];
        Glyph& g = glyphs[i];
        g.col = s.col;
        g.width = s.cells;
        g.code = s.code;
        g.exactWidth = g.width == 2 ? SurelyWide(g.code) : SurelyNarrow(g.code);
        g.fg = cells[s.col].fg;
        g.bg = cells[s.col].bg;
    }
    return count;
}
