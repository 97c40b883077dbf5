#include "text/cp932.h"

#include <iconv.h>

#include <cstdint>

bool DecodeCp932(const char* bytes, size_t count, char32_t* code) {
    static iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1) || count == 0 || count > 2) return false;
    char in[2] = {bytes[0], count > 1 ? bytes[1] : '\0'};
    unsigned char result[8];
    char* inAt = in;
    size_t inLeft = count;
    char* outAt = reinterpret_cast<char*>(result);
    size_t outLeft = sizeof result;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Exactly one character out, from all the bytes in.
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0 || outLeft != sizeof result - 4) {
        return false;
    }
    *code = char32_t{result[0]} | char32_t{result[1]} << 8 | char32_t{result[2]} << 16 |
            char32_t{result[3]} << 24;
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
