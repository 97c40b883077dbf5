// The whole sequence of drawing calls of a repaint and a clear, where only a
// complete comparison shows a missing, doubled or misplaced call.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "playback/player_state.h"
#include "screen/repaint.h"
#include "test_support.h"

namespace {

// What a repaint of the current buffer must log: one context, then per cell
// (a double-byte pair counting as one) its two colours and one TextOut.
std::vector<std::string> ExpectedRepaint() {
    std::vector<std::string> calls = {"GetDC", "SelectObject null"};
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const int place = r * 80 + c;
            const Cell& cell = g_screen.cells[place];
            const int x = c * 8;
            calls.push_back("SetTextColor " + RgbText(cell.fg));
            calls.push_back("SetBkColor " + RgbText(cell.bg));
            std::string bytes(1, static_cast<char>(cell.ch));
            if (IsLeadByte(cell.ch)) {
                // The pair's second byte comes from the next cell in the buffer, not the next
                // column, so a lead byte in column 79 takes column 0 of the row below: with the
                // cells set in the first test, place 319 is logged at x 632, y 48 as \x93\xFA. The
                // last cell, place 1999, has no successor and is paired with a NUL, logged as
                // \x00.
                bytes += place + 1 < kScreenCells ? static_cast<char>(g_screen.cells[place + 1].ch)
                                                  : '\0';
                // Skips the second half of the pair. At column 79 this only ends the row, so the
                // cell borrowed from the next row is still drawn again in its own place.
                ++c;
            }
            std::string quoted;
            for (unsigned char b : bytes) {
                char buffer[8];
                // The loop variable is unsigned so that a byte such as 0x82 prints as \x82; a
                // negative char would be widened to an int and print as FFFFFF82.
                std::snprintf(buffer, sizeof buffer, b >= 0x20 && b <= 0x7E ? "%c" : "\\x%02X", b);
                quoted += buffer;
            }
            calls.push_back("TextOut " + std::to_string(x) + " " + std::to_string(r * 16) + " \"" +
                            quoted + "\"");
        }
    }
    calls.push_back("DeleteObject stock");
    calls.push_back("ReleaseDC");
    return calls;
}

TEST(RepaintScreen, DrawsEveryCellAndRestoresCursorAndColours) {
    FreshScreen();
    // A varied buffer: colours per cell, pairs in the middle, at column 79
    // and in the last cell.
    for (int place = 0; place < kScreenCells; ++place) {
        Cell& cell = g_screen.cells[place];
        cell.ch = static_cast<uint8_t>('a' + place % 26);
        // Red differs between any two neighbouring cells, and blue steps every 8 cells, so a call
        // that used another cell's colours shows up in the comparison.
        cell.fg = Rgb{static_cast<int16_t>(place % 256), 0, 0};
        cell.bg = Rgb{0, 0, static_cast<int16_t>(place / 8 % 256)};
    }
    g_screen.cells[5].ch = 0x82;
    g_screen.cells[6].ch = 0xA0;
    g_screen.cells[3 * 80 + 79].ch = 0x93;
    g_screen.cells[4 * 80].ch = 0xFA;
    g_screen.cells[kScreenCells - 1].ch = 0xE0;
    g_terminal.cursorRow = 7;
    // Lies past the last column, 79, so a repaint that clamped or wrapped the cursor instead of
    // putting back the exact value would fail.
    g_terminal.cursorCol = 91;
    g_terminal.fg = Rgb{1, 2, 3};
    g_terminal.bg = Rgb{4, 5, 6};

    // Built before the call, so it describes the buffer as filled above.
    const auto expected = ExpectedRepaint();
    RepaintScreen(RecordingWindow());
    EXPECT_EQ(RecordedCalls(), expected);
    EXPECT_EQ(g_terminal.cursorRow, 7);
    EXPECT_EQ(g_terminal.cursorCol, 91);
    EXPECT_EQ(g_terminal.fg, (Rgb{1, 2, 3}));
    EXPECT_EQ(g_terminal.bg, (Rgb{4, 5, 6}));
}

TEST(ClearScreen, BlanksThenRepaintsAndHomes) {
    FreshScreen();
    g_screen.cells[100] = Cell{'Q', Rgb{1, 2, 3}, Rgb{4, 5, 6}};
    g_terminal.cursorRow = 9;
    g_terminal.cursorCol = 9;
    g_terminal.fg = Rgb{255, 0, 0};
    g_terminal.bg = Rgb{0, 0, 255};
    g_terminal.fgMode = 7;
    g_terminal.savedRow = 3;
    ClearScreen(RecordingWindow());
    for (const Cell& cell : std::span(g_screen.cells, kScreenCells))
        ASSERT_EQ(cell, BlankCell);
    // Here the expected calls are built after the clear, from cells the loop has just shown to be
    // blank.
    EXPECT_EQ(RecordedCalls(), ExpectedRepaint());
    // 25 rows of 80 cells; no pair shortens the count.
    EXPECT_EQ(RecordedCalls("TextOut").size(), 2000u);
    EXPECT_EQ(g_terminal.cursorRow, 0);
    EXPECT_EQ(g_terminal.cursorCol, 0);
    EXPECT_EQ(g_terminal.fg, (Rgb{255, 0, 0}));
    EXPECT_EQ(g_terminal.bg, (Rgb{0, 0, 255}));
    EXPECT_EQ(g_terminal.fgMode, 7);
    EXPECT_EQ(g_terminal.savedRow, 3);
}

TEST(ResetScreen, StartValuesAndNothingDrawn) {
    UseRecordingPlatform();
    g_screen.cells[0] = Cell{'Q', Rgb{1, 2, 3}, Rgb{4, 5, 6}};
    // None of these numbers is the start value of a field, so a field that the reset leaves out is
    // caught below.
    g_terminal = TerminalState{5, 6, 7, 8, Rgb{1, 1, 1}, Rgb{2, 2, 2}, 7, 7, 3, 4, 7, 7};
    g_player.paused = 1;
    g_player.endless = 1;
    ResetScreen();
    EXPECT_EQ(g_player.paused, 0);
    EXPECT_EQ(g_player.endless, 0);
    for (const Cell& cell : std::span(g_screen.cells, kScreenCells))
        ASSERT_EQ(cell, BlankCell);
    const TerminalState& t = g_terminal;
    EXPECT_EQ(t.cursorCol, 0);
    EXPECT_EQ(t.cursorRow, 0);
    EXPECT_EQ(t.rows, 25);
    EXPECT_EQ(t.cols, 80);
    EXPECT_EQ(t.fg, kWhite);
    EXPECT_EQ(t.bg, kBlack);
    EXPECT_EQ(t.fgMode, 1);
    EXPECT_EQ(t.bgMode, 1);
    EXPECT_EQ(t.savedCol, 0);
    EXPECT_EQ(t.savedRow, 0);
    EXPECT_EQ(t.savedFgMode, 1);
    EXPECT_EQ(t.savedBgMode, 1);
    for (char b : BlankRun)
        ASSERT_EQ(b, ' ');
    EXPECT_TRUE(RecordedCalls().empty());
}

}  // namespace
