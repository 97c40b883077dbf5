// Code page 932 decodes from the program's own table (the web core's C
// library has none): it must agree with the C library's converter on every
// byte and every pair of bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

#include "text/cp932.h"

namespace {

// The C library's character for bytes, or false.
bool Iconv(iconv_t converter, const char* bytes, size_t count, char32_t* code) {
    char in[2] = {bytes[0], count > 1 ? bytes[1] : '\0'};
    unsigned char out[8];
    char* inAt = in;
    size_t inLeft = count;
    char* outAt = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0 || outLeft != sizeof out - 4) {
        return false;
    }
    *code =
        char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
    return true;
}

TEST(Cp932, TheTableAgreesWithTheCLibraryOnEveryByteAndPair) {
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    int characters = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
            const size_t count = second < 0 ? 1 : 2;
            char32_t expected = 0;
            char32_t got = 0;
            const bool known = Iconv(converter, bytes, count, &expected);
            ASSERT_EQ(DecodeCp932(bytes, count, &got), known) << std::hex << first << " " << second;
            if (!known) continue;
            ++characters;
            ASSERT_EQ(got, expected) << std::hex << first << " " << second;
        }
    }
    iconv_close(converter);
    // 191 single bytes, 9604 pairs (the user-defined area's 1880 among them).
    EXPECT_EQ(characters, 191 + 9604);
}

}  // namespace
