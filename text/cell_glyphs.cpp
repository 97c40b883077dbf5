/*
 * Turns the screen's bytes into the characters a view shows. RowGlyphs walks a row, taking a lead
 * byte together with its successor and any other byte alone, and RowUtf8 joins the result into
 * text. Both byte lookups end in DecodeCp932, with blank or the geta mark standing in for what has
 * no character.
 */
#include "text/cell_glyphs.h"

#include <array>

#include "text/cp932.h"

namespace {

constexpr bool IsPrivateUse(char32_t code) {
    return code >= 0xE000 && code <= 0xF8FF;
}

char32_t DecodeSingle(uint8_t byte) {
    if (byte < 0x20 || byte == 0x7F || IsLeadByte(byte)) return kBlankGlyph;
    // These two come before the decoder, which would return them as plain ASCII.
    if (byte == 0x5C) return 0xA5;    // YEN SIGN
    if (byte == 0x7E) return 0x203E;  // OVERLINE
    const char single = static_cast<char>(byte);
    char32_t code;
    return DecodeCp932(&single, 1, &code) ? code : kBlankGlyph;  // 80, A0 and FD..FF are none
}

char32_t DecodeDouble(uint8_t lead, uint8_t trail) {
    if (!IsTrailByte(trail) || IsUserDefinedLead(lead)) return kGetaMark;
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char32_t code;
    // The decoder's answer is filtered further: private-use and ASCII results also become the geta
    // mark.
    if (!DecodeCp932(pair, 2, &code) || IsPrivateUse(code) || code < 0x80) return kGetaMark;
    return code;
}

}  // namespace

char32_t SingleByteGlyph(uint8_t byte, TextStyle style) {
    // Built once, on the first call, in the kScreen style; kAscii overrides just its two differing
    // bytes below.
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t;
        for (int b = 0; b < 256; ++b)
            t[b] = DecodeSingle(static_cast<uint8_t>(b));
        return t;
    }();
    if (style == TextStyle::kAscii && (byte == 0x5C || byte == 0x7E)) return byte;
    return table[byte];
}

char32_t DoubleByteGlyph(uint8_t lead, uint8_t trail) {
    if (!IsLeadByte(lead)) return kGetaMark;
    return DecodeDouble(lead, trail);
}

char32_t CodeGlyph(uint32_t code) {
    // For example, 0x8140 splits into lead 0x81 and trail 0x40, while 0x41 goes the single-byte
    // way.
    return code > 0xFF
               ? DoubleByteGlyph(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code))
               : SingleByteGlyph(static_cast<uint8_t>(code));
}

CellGlyph LastCellLeadGlyph(int16_t col, uint8_t lead, uint8_t after, GlyphView view) {
    if (view == GlyphView::kCharacters) return CellGlyph{col, 1, kBlankGlyph, false};
    return CellGlyph{col, 2, DoubleByteGlyph(lead, after), true};
}

int RowGlyphs(const uint8_t* bytes, int count, uint8_t after, CellGlyph* glyphs, GlyphView view,
              TextStyle style) {
    int n = 0;
    for (int c = 0; c < count;) {
        CellGlyph& g = glyphs[n++];
        g.col = static_cast<int16_t>(c);
        // Tested first, because the pair branch below reads bytes[c + 1], which here would lie
        // past the row.
        if (IsLeadByte(bytes[c]) && c + 1 == count) {
            g = LastCellLeadGlyph(g.col, bytes[c], after, view);
            break;
        }
        if (IsLeadByte(bytes[c])) {
            g.cells = 2;
            g.code = DoubleByteGlyph(bytes[c], bytes[c + 1]);
            g.clipped = false;
        } else {
            g.cells = 1;
            g.code = SingleByteGlyph(bytes[c], style);
            g.clipped = false;
        }
        // Skips the trail byte of a pair, so it is never read as a character of its own.
        c += g.cells;
    }
    return n;
}

std::string RowUtf8(const uint8_t* bytes, int count, uint8_t after, TextStyle style) {
    // A glyph covers at least one cell, so kMaxRowCells entries suffice as long as count keeps to
    // that limit.
    CellGlyph glyphs[kMaxRowCells];
    const int n = RowGlyphs(bytes, count, after, glyphs, GlyphView::kCharacters, style);
    std::string out;
    for (int i = 0; i < n; ++i)
        AppendUtf8(out, glyphs[i].code);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
