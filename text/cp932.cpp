#include "text/cp932.h"

#include <cstdint>

#include "text/cp932_table.h"
#include "text/shift_jis.h"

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
    if (!IsLeadByte(first) || second < kCp932FirstTrail || second > 0xFC) return false;
    const uint16_t found = kCp932DoubleByte[Cp932LeadIndex(first)][second - kCp932FirstTrail];
    if (found == 0) return false;
    *code = found;
    return true;
}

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
