// Scrolling over and over: the whole screen moving up from an LF on the last
// row, mixed with insertions and deletions further down, against a model of
// the rows, for far more scrolls than the screen's store has room for.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "interpreter/interpret_line.h"
#include "screen/lines.h"
#include "screen/put_text.h"
#include "test_support.h"

namespace {

TEST(Lines, RowsKeepTheirOrderOverManyScrolls) {
    FreshScreen();
    std::deque<std::string> model(kScreenRows);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::string label = "line " + std::to_string(step);
        g_terminal.cursorRow = 24;
        g_terminal.cursorCol = 0;
        PutText(RecordingWindow(), label.data(), static_cast<int16_t>(label.size()));
        model[24] = label;
        InterpretLine(RecordingWindow(), "\n");  // the LF on the last row scrolls
        model.pop_front();
        model.emplace_back();
        if (step % 7 == 0) {
            g_terminal.cursorRow = 3;
            InsertLines(RecordingWindow(), 1);
            model.insert(model.begin() + 3, "");
            model.pop_back();
        }
        if (step % 11 == 0) {
            g_terminal.cursorRow = 10;
            DeleteLines(RecordingWindow(), 2);
            model.erase(model.begin() + 10, model.begin() + 12);
            model.resize(kScreenRows);
        }
        for (int r = 0; r < kScreenRows; ++r)
            ASSERT_EQ(RowBytes(r), model[r]) << "row " << r;
    }
}

// Row 24 is still the old row 24 when the blank row is drawn over it, so a
// lead byte in its last cell is repaired (the blank lands off the screen,
// but is drawn), as when the rows are copied one by one.
TEST(Lines, ScrollFromTheTopRepairsALeadByteInTheLastCell) {
    FreshScreen();
    g_screen.cells[24 * 80 + 79].ch = 0x82;
    g_terminal.cursorRow = 0;
    DeleteLines(RecordingWindow(), 1);
    EXPECT_EQ(g_screen.cells[23 * 80 + 79].ch, 0x82);
    EXPECT_EQ(RowBytes(24), "");
    EXPECT_EQ(RecordedCalls("TextOut 640"), (std::vector<std::string>{"TextOut 640 384 \" \""}));
}

}  // namespace
