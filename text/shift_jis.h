// The byte classes of Shift_JIS as code page 932 has them.
#pragma once

#include <cstdint>

// Lead bytes: 0x81..0x9F and 0xE0..0xFC.
constexpr bool IsLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Second bytes of a double-byte character: 0x40..0x7E and 0x80..0xFC.
constexpr bool IsTrailByte(uint8_t byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The half-width katakana and their punctuation, 0xA1..0xDF.
constexpr bool IsHalfWidthKatakana(uint8_t byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

// The area left for characters a user defines, lead bytes 0xF0..0xF9.
constexpr bool IsUserDefinedLead(uint8_t byte) {
    return byte >= 0xF0 && byte <= 0xF9;
}
