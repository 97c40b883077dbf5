// Code page 932's double-byte characters, as one table that every build of
// the program decodes from (scripts/cp932_table_gen.cpp writes it from the C
// library's converter; the web core's C library has no code page 932).
#pragma once

#include <cstdint>

inline constexpr int kCp932Leads = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);
inline constexpr int kCp932FirstTrail = 0x40;
inline constexpr int kCp932Trails = 0xFC - kCp932FirstTrail + 1;

// The lead bytes 0x81..0x9F and 0xE0..0xFC numbered 0 to kCp932Leads - 1.
constexpr int Cp932LeadIndex(uint8_t lead) {
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
}

// The character of a lead byte
// (by its Cp932LeadIndex) and trail (0x40..0xFC); 0 where the pair is no character.
extern const uint16_t kCp932DoubleByte[kCp932Leads][kCp932Trails];
