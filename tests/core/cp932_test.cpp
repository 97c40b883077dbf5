// Code page 932 decodes from the program's own table (the web core's C
// library has none): it must agree with the C library's converter on every
// byte and every pair of bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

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

// Texts decode as browsers decode Shift_JIS; the cases are those where
// Qt's converter (ICU) decided otherwise, as the window's captions, boxes
// and menus did before they came here.
TEST(Cp932, TextsOfBytesThatAreNoCharacterShowOneMarkEach) {
    const struct {
        const char* what;
        std::string bytes;
        const char* shown;
    } kCases[] = {
        {"characters", "\x83\x65\x83\x58\x83\x67 \xb1\\~", "テスト ｱ\\~"},
        {"controls stay (ICU moved 1A, 1C and 7F)", "\x1a\x1c\x7f", "\x1a\x1c\x7f"},
        {"a lead byte at the end (ICU dropped it)", "a\x83", "a\uFFFD"},
        {"a bad second byte is read again (ICU gave U+001A)", "\x81\x25x", "\uFFFD%x"},
        {"an unassigned pair with an ASCII second byte (ICU took the byte)", "\x82\x46x",
         "\uFFFDFx"},
        {"an unassigned pair of two high bytes is one mark", "\x83\x9dx", "\uFFFDx"},
        {"a lead byte takes any high byte with it", "\x81\xfdx", "\uFFFDx"},
        {"bytes that are no character", "\x80\xa0\xfd", "\uFFFD\uFFFD\uFFFD"},
        {"the user-defined area as the C library has it", "\xf0\x40", "\uE000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Cp932ToUtf8(c.bytes), c.shown);
    }
}

TEST(Cp932, EveryCharacterEncodesToAPairThatDecodesToIt) {
    for (int first = 0; first < 0x100; ++first) {
        for (int second = -1; second < 0x100; ++second) {
            const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
            const size_t count = second < 0 ? 1 : 2;
            char32_t code;
            if (!DecodeCp932(bytes, count, &code)) continue;
            std::string text;
            AppendUtf8(text, code);
            const std::string encoded = Utf8ToCp932(text);
            ASSERT_EQ(Cp932ToUtf8(encoded), text) << std::hex << first << " " << second;
        }
    }
    // Of a character held twice, the first pair, but not the copies under 0xED and 0xEE.
    EXPECT_EQ(Utf8ToCp932("Ⅰ≒纊"), "\x87\x54\x81\xe0\xfa\x5c");
    EXPECT_EQ(Utf8ToCp932("標準ゴシック"), "\x95\x57\x8F\x80\x83\x53\x83\x56\x83\x62\x83\x4E");
    EXPECT_EQ(Utf8ToCp932("€a"), "?a");
}

}  // namespace
