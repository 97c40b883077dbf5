#include "tty/cell_glyphs.h"

#include <array>
#include <vector>

#include "text/cp932.h"

namespace {

constexpr uint32_t kReplacement = kReplacementCharacter;
constexpr uint32_t kGeta =
    0x3013;  // the customary mark for a double-byte character without a glyph
constexpr uint32_t kUnknown = 0xFFFFFFFF;

// Decodes with code page 932; kReplacement when the bytes are no character.
uint32_t Decode(const char* bytes, size_t count) {
    char32_t code;
    return DecodeCp932(bytes, count, &code) ? code : kReplacement;
}

bool IsPrivateUse(uint32_t code) {
    return code >= 0xE000 && code <= 0xF8FF;
}

// Characters that every terminal draws one cell wide: ASCII, the yen sign, half-width
// katakana, and the control pictures this program shows controls as.
bool SurelyNarrow(uint32_t code) {
    return (code >= 0x20 && code <= 0x7E) || code == 0xA5 || (code >= 0xFF61 && code <= 0xFF9F) ||
           (code >= 0x2400 && code <= 0x2426);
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

uint32_t DecodeSingleByte(uint8_t byte) {
    if (byte < 0x20) return 0x2400 + byte;  // control pictures
    if (byte == 0x7F) return 0x2421;
    // The Japanese fonts of the old platform drew 5C as the yen sign, and so
    // does the window.
    if (byte == 0x5C) return 0xA5;
    if (byte < 0x7F) return byte;
    static std::array<uint32_t, 256> cache = [] {
        std::array<uint32_t, 256> a;
        a.fill(kUnknown);
        return a;
    }();
    uint32_t& code = cache[byte];
    if (code == kUnknown) {
        const char single = static_cast<char>(byte);
        code = Decode(&single, 1);
        if (IsPrivateUse(code)) code = kReplacement;
    }
    return code;
}

uint32_t DecodeDoubleByte(uint8_t lead, uint8_t trail) {
    static std::vector<uint32_t> cache(65536, kUnknown);
    uint32_t& code = cache[size_t{lead} << 8 | trail];
    if (code == kUnknown) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        code = Decode(pair, 2);
        if (code == kReplacement || IsPrivateUse(code)) code = kGeta;
    }
    return code;
}

int RowGlyphs(int row, Glyph* glyphs) {
    int count = 0;
    const Cell* cells = &g_screen.cells[row * kScreenCols];
    for (int c = 0; c < kScreenCols;) {
        const Cell& cell = cells[c];
        Glyph& g = glyphs[count++];
        g.col = static_cast<int16_t>(c);
        g.fg = cell.fg;
        g.bg = cell.bg;
        if (IsLeadByte(cell.ch) && c + 1 < kScreenCols) {
            g.width = 2;
            g.code = DecodeDoubleByte(cell.ch, cells[c + 1].ch);
            g.exactWidth = SurelyWide(g.code);
        } else {
            g.width = 1;
            g.code = IsLeadByte(cell.ch) ? kReplacement : DecodeSingleByte(cell.ch);
            g.exactWidth = SurelyNarrow(g.code);
        }
        c += g.width;
    }
    return count;
}
