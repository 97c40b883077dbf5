// Names as the caption and the "Open error" box show them, and the full
// path of a command-line text.
#include <gtest/gtest.h>

#include "shell/file_names.h"

namespace {

struct NameCase {
    const char* name;
    const char* upper;
    const char* shown;
};

TEST(FileNames, UpperCasedAndDecodedForDisplay) {
    const NameCase cases[] = {
        {"demo.esc", "DEMO.ESC", "DEMO.ESC"},
        {"a b/c-1.Esc", "A B/C-1.ESC", "A B/C-1.ESC"},
        // UTF-8 stays UTF-8; only "a".."z" change.
        {"\xE3\x81\x82z\xC3\xA9.esc", "\xE3\x81\x82Z\xC3\xA9.ESC", "\xE3\x81\x82Z\xC3\xA9.ESC"},
        // Shift_JIS: the trail byte 0x61 of "\x83\x61" (ヂ) is not upper-cased.
        {"\x83\x61x.esc", "\x83\x61X.ESC", "\xE3\x83\x82X.ESC"},
        // A lead byte before a byte that is no trail byte is a byte alone.
        {"\x83/a", "\x83/A", "\xEF\xBF\xBD/A"},
        // Half-width katakana are single bytes; a lead byte at the end too.
        {"\xB1"
         "a\x83",
         "\xB1"
         "A\x83",
         "\xEF\xBD\xB1"
         "A\xEF\xBF\xBD"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string upper = UpperCaseName(c.name);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(DisplayName(upper), c.shown);
    }
}

TEST(FileNames, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xE6\xA8\x99\xE6\xBA\x96"));
    for (const char* bad :
         {"\x83\x61", "\xC0\xAF", "\xED\xA0\x80", "\xE6\xA8", "\xF5\x80\x80\x80"}) {
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    }
}

TEST(FileNames, FullPathResolvedLexically) {
    struct {
        const char* text;
        const char* path;
    } const cases[] = {
        {"demo.esc", "/home/u/demo.esc"},
        {"a/demo.esc", "/home/u/a/demo.esc"},
        {"./a//b/../demo.esc", "/home/u/a/demo.esc"},
        {"../../../demo.esc", "/demo.esc"},
        {"/abs/./x/../demo.esc", "/abs/demo.esc"},
        {"my file name.esc", "/home/u/my file name.esc"},
        {"a\\demo.esc", "/home/u/a\\demo.esc"},  // a backslash is part of a Linux name
        {"\x95\x5C.esc", "/home/u/\x95\x5C.esc"},
        {"..", "/home"},
        {"/..", "/"},
        {"a/", "/home/u/a"},
        {"//abs//x/.", "/abs/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPathOf(c.text, "/home/u"), c.path) << c.text;
}

}  // namespace
