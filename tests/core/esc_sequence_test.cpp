// ParseEscSequence over tables: the count and cursor of every form, the
// overlaps that the order of the forms decides, the pp number fields, the
// 16-bit wrap of the cursor, and the colour sequences.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/esc_sequence.h"
#include "interpreter/interpret_line.h"
#include "test_support.h"

namespace {

struct CursorCase {
    std::string bytes;  // after the ESC; may hold a NUL with bytes behind it
    int16_t row, col;   // cursor before
    int16_t count;
    int16_t wantRow, wantCol;
};

std::string Describe(const std::string& bytes) {
    return "ESC " + Quoted(bytes);
}

void RunCursorCases(const std::vector<CursorCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.bytes) + " from " + std::to_string(c.row) + " " +
                     std::to_string(c.col));
        FreshScreen();
        g_terminal.cursorRow = c.row;
        g_terminal.cursorCol = c.col;
        EXPECT_EQ(ParseEscSequence(RecordingWindow(), c.bytes.c_str()), c.count);
        EXPECT_EQ(g_terminal.cursorRow, c.wantRow);
        EXPECT_EQ(g_terminal.cursorCol, c.wantCol);
        EXPECT_EQ(g_terminal.fgMode, g_terminal.bgMode);
    }
}

using namespace std::string_literals;

TEST(EscSequence, EveryFormCountAndCursor) {
    RunCursorCases({
        // Literal forms.
        {"[m", 10, 10, 2, 10, 10},
        {"[s", 10, 10, 2, 10, 10},
        {"[u", 10, 10, 2, 0, 0},
        {"[H", 10, 10, 2, 0, 0},
        {"[K", 10, 10, 2, 10, 10},
        {"[0K", 10, 10, 3, 10, 10},
        {"[1K", 10, 10, 3, 10, 10},
        {"[2K", 10, 10, 3, 10, 10},
        {"[0J", 10, 10, 3, 10, 10},
        {"[1J", 10, 10, 3, 10, 10},
        {"[2J", 10, 10, 3, 0, 0},
        {"[*", 10, 10, 2, 0, 0},
        {"[6n", 10, 10, 3, 10, 10},
        {"[)0", 10, 10, 3, 10, 10},
        {"[)3", 10, 10, 3, 10, 10},
        {"[>3h", 10, 10, 4, 10, 10},
        {"[>3l", 10, 10, 4, 10, 10},
        {"[>3n", 10, 10, 4, 10, 10},
        {"[>5l", 10, 10, 4, 10, 10},
        {"[>5h", 10, 10, 4, 10, 10},
        {"[>1l", 10, 10, 4, 10, 10},
        {"[>1h", 10, 10, 4, 10, 10},
        // CUU, CUD, CUF, CUB: up, forward and back stop at the edge they
        // move towards; down and the far side of a negative count do not.
        {"[3A", 10, 10, 3, 7, 10},
        {"[0A", 10, 10, 3, 10, 10},
        {"[9A", 3, 10, 3, 0, 10},
        {"[12A", 20, 10, 4, 8, 10},
        {"[12A", 10, 10, 4, 0, 10},
        {"[-3A", 23, 10, 4, 26, 10},
        {"[9B", 20, 10, 3, 29, 10},
        {"[10B", 10, 10, 4, 20, 10},
        {"[-9B", 3, 10, 4, -6, 10},
        {"[5C", 10, 10, 3, 10, 15},
        {"[9C", 10, 75, 3, 10, 79},
        {"[5C", 10, 75, 3, 10, 79},
        {"[99C", 10, 10, 4, 10, 79},
        {"[-3C", 10, 1, 4, 10, -2},
        {"[5D", 10, 3, 3, 10, 0},
        {"[12D", 10, 10, 4, 10, 0},
        {"[-5D", 10, 78, 4, 10, 83},
        {"[0D", 10, 10, 3, 10, 10},
        // IL and DL leave the cursor where it was.
        {"[0L", 10, 10, 3, 10, 10},
        {"[12L", 10, 10, 4, 10, 10},
        {"[0M", 10, 10, 3, 10, 10},
        {"[12M", 10, 10, 4, 10, 10},
        // CUP, counted from 1, without limits.
        {"[5;3H", 10, 10, 5, 4, 2},
        {"[05;03H", 10, 10, 7, 4, 2},
        {"[5;03H", 10, 10, 6, 4, 2},
        {"[05;3H", 10, 10, 6, 4, 2},
        {"[1;1H", 10, 10, 5, 0, 0},
        {"[0;0H", 10, 10, 5, -1, -1},
        {"[25;80H", 0, 0, 7, 24, 79},
        {"[99;99H", 0, 0, 7, 98, 98},
        // SGR forms.
        {"[0m", 10, 10, 3, 10, 10},
        {"[00m", 10, 10, 4, 10, 10},
        {"[1;31m", 10, 10, 6, 10, 10},
        {"[31;1m", 10, 10, 6, 10, 10},
        {"[1;37;44m", 10, 10, 9, 10, 10},
        {"[37;1;44m", 10, 10, 9, 10, 10},
        {"[37;44;1m", 10, 10, 9, 10, 10},
    });
}

TEST(EscSequence, OrderOfFormsDecidesOverlaps) {
    RunCursorCases({
        // A one-digit form whose next byte is the final of an earlier pp form.
        {"[5CAB\n", 10, 3, 4, 5, 3},
        {"[1mMenu\n", 10, 3, 4, 10, 3},
        {"[2MLx", 10, 3, 4, 10, 3},
        {"[3mBx", 10, 3, 4, 13, 3},
        // A colour form that reads as a position.
        {"[37;1mHi\n", 10, 3, 7, 36, 0},
        // The untested positions of a layout take any byte, LF included.
        {"[5\n;3H", 10, 10, 6, 4, 2},
        {"[\n5A", 10, 10, 4, 5, 10},
    });
}

TEST(EscSequence, NotRecognisedReturnsZeroAndChangesNothing) {
    const std::string cases[] = {
        "[A\n",
        "[5H\n",
        "[37;44m\n",
        "[1;37;44;5m\n",
        "[\x81"
        "A\n",
        "[",
        "[\n",
        "",
        "A",
        "[5;3f\n",
        "[5a\n",
        "[123A\n",
        "[>3H\n",
        "[5;3",
        "[1;1\0H"s,
        "[0;1\0m"s,
        "[\x81\x82m",
        "[3\0A"s,
        "\x1b[m",
        "[ 5\0A"s,
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(Describe(bytes));
        FreshScreen();
        g_terminal.cursorRow = 10;
        g_terminal.cursorCol = 10;
        g_terminal.fg = Rgb{255, 0, 0};
        g_terminal.fgMode = 7;
        g_terminal.bgMode = 7;
        EXPECT_EQ(ParseEscSequence(RecordingWindow(), bytes.c_str()), 0);
        EXPECT_EQ(g_terminal.cursorRow, 10);
        EXPECT_EQ(g_terminal.cursorCol, 10);
        EXPECT_EQ(g_terminal.fg, (Rgb{255, 0, 0}));
        EXPECT_EQ(g_terminal.fgMode, 1);
        EXPECT_EQ(g_terminal.bgMode, 1);
        EXPECT_TRUE(RecordedCalls().empty());
    }
}

// A pp field read through CUD from row 0, so the row is the field's value.
TEST(EscSequence, NumberFieldConversion) {
    const struct {
        std::string field;
        int value;
    } cases[] = {
        {"05", 5},
        {"99", 99},
        {" 5", 5},
        {"+5", 5},
        {"-3", -3},
        {"-9", -9},
        {"5C", 5},
        {"1m", 1},
        {"5 ", 5},
        {"x5", 0},
        {"  ", 0},
        {"--", 0},
        {"+-", 0},
        {"-+", 0},
        {" -", 0},
        {"-0", 0},
        {"\t7", 7},
        {"\x0b"
         "7",
         7},
        {"\n7", 7},
        {"\r7", 7},
        {"\x08"
         "7",
         0},
        {"\xb5"
         "5",
         0},
        {"7\xb5", 7},
    };
    for (const auto& c : cases) {
        const std::string bytes = "[" + c.field + "B";
        SCOPED_TRACE(Describe(bytes));
        FreshScreen();
        EXPECT_EQ(ParseEscSequence(RecordingWindow(), bytes.c_str()), 4);
        EXPECT_EQ(g_terminal.cursorRow, c.value);
    }
}

// Stored fields wrap as 16-bit values, and the limits test what is stored.
TEST(EscSequence, CursorMovesWrapAt16Bits) {
    RunCursorCases({
        {"[99B", 32700, 0, 4, -32737, 0},
        {"[-3A", 32767, 0, 4, 0, 0},
        {"[5C", 0, 32767, 3, 0, -32764},
        {"[5D", 0, -32768, 3, 0, 32763},
    });
}

struct ColourCase {
    std::string line;  // played through InterpretLine from white on black
    const char* fg;
    const char* bg;
    int16_t mode;
};

TEST(EscSequence, ColourSequencesApplyCodesInOrder) {
    const ColourCase cases[] = {
        {"\x1b[31m", "FF0000", "000000", 1},
        {"\x1b[1;37;44m", "000000", "0000FF", 1},
        {"\x1b[37;1;44m", "000000", "0000FF", 1},
        {"\x1b[37;44;1m", "000000", "0000FF", 1},
        {"\x1b[7;31m", "000000", "BF0000", 7},
        {"\x1b[31;7m", "000000", "FF0000", 7},
        {"\x1b[7;30m", "000000", "000000", 7},
        {"\x1b[7;41m", "000000", "BF0000", 7},
        {"\x1b[7;33;41m", "000000", "BF0000", 7},
        {"\x1b[31;7;42m", "000000", "00BF00", 7},
        {"\x1b[33;42;7m", "00FF00", "000000", 7},
        {"\x1b[7m\x1b[31m", "FF0000", "000000", 1},
        {"\x1b[7m\x1b[7m", "FFFFFF", "000000", 7},
        {"\x1b[8m", "000000", "000000", 1},
        {"\x1b[44m\x1b[8m", "000000", "0000FF", 1},
        {"\x1b[44m\x1b[0m", "FFFFFF", "000000", 1},
        {"\x1b[44m\x1b[m", "FFFFFF", "000000", 1},
        {"\x1b[44m\x1b[00m", "000000", "0000FF", 1},
        // Untested x and xx positions give codes that nothing maps.
        {"\x1b[a;31m", "FF0000", "000000", 1},
        {"\x1b[\x81;32m", "00FF00", "000000", 1},
        {"\x1b[34;\nm", "0000FF", "000000", 1},
        {"\x1b[1;3\x81m", "FFFFFF", "000000", 1},
        // Bytes are signed: @ is 16 and 0xAF is -129, so @ 0xAF is code 31.
        {"\x1b[1;@\xafm", "FF0000", "000000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Quoted(c.line));
        FreshScreen();
        InterpretLine(RecordingWindow(), c.line.c_str());
        EXPECT_EQ(RgbText(g_terminal.fg), c.fg);
        EXPECT_EQ(RgbText(g_terminal.bg), c.bg);
        EXPECT_EQ(g_terminal.fgMode, c.mode);
        EXPECT_EQ(g_terminal.bgMode, c.mode);
        EXPECT_TRUE(RecordedCalls("TextOut").empty());
    }
}

}  // namespace
