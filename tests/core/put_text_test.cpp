// PutText's stores, run length by run length: a run stores exactly its own
// cells in the current colours, also across row ends and off either end of
// the screen, and leaves every other cell as it was.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "screen/put_text.h"
#include "test_support.h"

namespace {

constexpr Cell kMarker{'z', {1, 2, 3}, {4, 5, 6}};

TEST(PutText, RunsOfEveryLengthStoreExactlyTheirCells) {
    const std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxy";
    const struct {
        int16_t row, col;
    } kStarts[] = {{0, 0}, {3, 5}, {10, 75}, {24, 70}, {-1, 70}, {24, 79}, {12, -3}};
    const Rgb fg{0x12, 0x34, 0x56};
    const Rgb bg{0xAB, 0xCD, 0xEF};
    for (const auto& start : kStarts) {
        for (int count = 1; count <= static_cast<int>(text.size()); ++count) {
            SCOPED_TRACE("row " + std::to_string(start.row) + " col " + std::to_string(start.col) +
                         " count " + std::to_string(count));
            FreshScreen();
            for (Cell& cell : std::span(g_screen.cells, kScreenCells))
                cell = kMarker;
            g_terminal.cursorRow = start.row;
            g_terminal.cursorCol = start.col;
            g_terminal.fg = fg;
            g_terminal.bg = bg;
            PutText(nullptr, text.data(), static_cast<int16_t>(count));

            const long first = long{start.row} * 80 + start.col;
            for (long place = 0; place < kScreenCells; ++place) {
                const long i = place - first;
                const Cell expected =
                    i >= 0 && i < count ? Cell{static_cast<uint8_t>(text[i]), fg, bg} : kMarker;
                ASSERT_EQ(CellText(g_screen.cells[place]), CellText(expected)) << "place " << place;
            }
            EXPECT_EQ(g_terminal.cursorCol, start.col + count);
        }
    }
}

}  // namespace
