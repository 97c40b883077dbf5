/*
 * Chooses how to read a name of unknown encoding: valid UTF-8 is returned unchanged, anything else
 * is converted from code page 932. Bytes valid in both therefore count as UTF-8.
 */
#include "text/display_name.h"

#include "text/cp932.h"

bool IsValidUtf8(const std::string& bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t length;
        unsigned int code;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // The range starts at C2, as C0 and C1 could only begin overlong forms.
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        // Checked before the loop, which would otherwise read past the end of a truncated name.
        if (i + length > n) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = code << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string DisplayName(const std::string& name) {
    return IsValidUtf8(name) ? name : Cp932ToUtf8(name);
}
