/*
 * Converts between code page 932 and UTF-8, with single code points as the step between.
 * DecodeCp932 maps one or two bytes to a code point, by arithmetic for single bytes and through
 * kCp932DoubleByte for pairs, and PutUtf8 writes it out. The way back reads code points with
 * NextUtf8 and looks them up in a map inverted from the same table.
 */
#include "text/cp932.h"

#include <cstdint>
#include <unordered_map>

#include "text/cp932_table.h"
#include "text/shift_jis.h"

// On failure *code is left as it was. The half-width katakana run in the same order in both codes:
// 0xB1 gives 0xFF61 + 0x10 = U+FF71.
bool DecodeCp932(const char* bytes, size_t count, char32_t* code) {
    if (count == 0 || count > 2) return false;
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (count == 1) {
        if (first < 0x80) {
            *code = first;
        } else if (IsHalfWidthKatakana(first)) {
            *code = 0xFF61 + (first - 0xA1);
        } else {
            return false;
        }
        return true;
    }
    const auto second = static_cast<uint8_t>(bytes[1]);
    // These range checks keep both table indexes in bounds, so they must precede the lookup.
    if (!IsLeadByte(first) || second < kCp932FirstTrail || second > 0xFC) return false;
    const uint16_t found = kCp932DoubleByte[Cp932LeadIndex(first)][second - kCp932FirstTrail];
    if (found == 0) return false;
    *code = found;
    return true;
}

// The first byte carries the length mark and the top bits, each later byte six more. U+3013
// becomes E3 80 93.
int PutUtf8(char* out, char32_t code) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | code >> 12);
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | code >> 18);
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

void AppendUtf8(std::string& out, char32_t code) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(PutUtf8(bytes, code)));
}

bool AppendCp932(std::string& out, const char* bytes, size_t count) {
    char32_t code;
    if (!DecodeCp932(bytes, count, &code)) return false;
    AppendUtf8(out, code);
    return true;
}

// A lead byte at the very end fails the pair test and goes to the single-byte path, which marks
// it.
std::string Cp932ToUtf8(const std::string& bytes) {
    std::string out;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (IsLeadByte(b) && i + 1 < n) {
            const auto second = static_cast<uint8_t>(bytes[i + 1]);
            if (AppendCp932(out, bytes.data() + i, 2)) {
                i += 2;
                continue;
            }
            AppendUtf8(out, kReplacementCharacter);
            // With 81 20, the mark stands for 81 alone and the next round reads 20 as a space;
            // with 81 FF, one mark covers both.
            i += second >= 0x80 ? 2 : 1;
            continue;
        }
        if (!AppendCp932(out, bytes.data() + i, 1)) AppendUtf8(out, kReplacementCharacter);
        ++i;
    }
    return out;
}

namespace {

// The next character of UTF-8 text at i (moved past it); U+FFFD for a byte
// that starts none.
char32_t NextUtf8(const std::string& text, size_t* i) {
    const auto b = static_cast<uint8_t>(text[*i]);
    const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    // A sequence cut off by the end of the text gives up just its first byte, so the caller still
    // advances.
    if (length == 0 || *i + length > text.size()) {
        ++*i;
        return kReplacementCharacter;
    }
    // The shift yields the mask for the first byte's payload: for length 3, 0x7F >> 3 = 0x0F, so
    // E3 80 93 gives 3, then 0xC0, then 0x3013.
    char32_t code = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        code = code << 6 | (static_cast<uint8_t>(text[*i + k]) & 0x3F);
    *i += length;
    return code;
}

}  // namespace

std::string Utf8ToCp932(const std::string& text) {
    static const std::unordered_map<char32_t, uint16_t> pairs = [] {
        std::unordered_map<char32_t, uint16_t> found;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            // Cp932LeadIndex is meaningful for lead bytes only, so the gap between the two lead
            // ranges must be skipped.
            if (!IsLeadByte(static_cast<uint8_t>(lead)) || lead == 0xED || lead == 0xEE) continue;
            for (int trail = kCp932FirstTrail; trail <= 0xFC; ++trail) {
                const uint16_t code = kCp932DoubleByte[Cp932LeadIndex(static_cast<uint8_t>(lead))]
                                                      [trail - kCp932FirstTrail];
                // emplace keeps an existing entry, so with leads and trails ascending the lowest
                // pair wins.
                if (code != 0) found.emplace(code, static_cast<uint16_t>(lead << 8 | trail));
            }
        }
        return found;
    }();
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char32_t code = NextUtf8(text, &i);
        // ASCII and half-width katakana are settled before the map, so they always come out as one
        // byte: U+FF71 gives 0xA1 + 0x10 = 0xB1.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code >= 0xFF61 && code <= 0xFF9F) {
            out += static_cast<char>(0xA1 + (code - 0xFF61));
        } else if (const auto it = pairs.find(code); it != pairs.end()) {
            out += static_cast<char>(it->second >> 8);
            out += static_cast<char>(it->second & 0xFF);
        } else {
            out += '?';
        }
    }
    return out;
}
