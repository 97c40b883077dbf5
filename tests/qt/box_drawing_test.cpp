// Box-drawing characters are drawn by the surface itself: their lines run
// to the cells' edges, so that they meet across cells at every cell size.
#include <gtest/gtest.h>

#include <set>

#include "tests/qt/qt_test_util.h"

namespace {

constexpr COLORREF kInk = RGB(255, 255, 255);
constexpr COLORREF kPaper = RGB(0, 0, 0);
constexpr char kVertical[] = "\x84\xa0";    // │
constexpr char kHorizontal[] = "\x84\x9f";  // ─
constexpr char kCorner[] = "\x84\xa1";      // ┌
constexpr char kHeavyCross[] = "\x84\xb4";  // ╋

struct Cells {
    int w, h;
};

class BoxDrawing : public testing::TestWithParam<Cells> {
protected:
    const int w = GetParam().w;
    const int h = GetParam().h;
    HWND window = CreateSurfaceWindow(16 * w, 8 * h, nullptr);
    HFONT font = MakeFont(w, h);

    void TearDown() override {
        DeleteObject(font);
        DestroyWindow(window);
    }
    // One double-byte character at (col, row).
    void Draw(int col, int row, const char* pair) {
        HDC dc = GetDC(window);
        SelectObject(dc, font);
        SetTextColor(dc, kInk);
        SetBkColor(dc, kPaper);
        TextOut(dc, col * w, row * h, pair, 2);
        ReleaseDC(window, dc);
    }
    bool Ink(int x, int y) { return PixelAt(window, x, y) != kPaper; }
    // The pixel columns with ink in pixel row y, from x0 to x1.
    std::set<int> InkColumns(int y, int x0, int x1) {
        std::set<int> xs;
        for (int x = x0; x < x1; ++x)
            if (Ink(x, y)) xs.insert(x);
        return xs;
    }
    std::set<int> InkRows(int x, int y0, int y1) {
        std::set<int> ys;
        for (int y = y0; y < y1; ++y)
            if (Ink(x, y)) ys.insert(y);
        return ys;
    }
};

TEST_P(BoxDrawing, AVerticalLineOverRowsHasNoGap) {
    for (int row = 0; row < 4; ++row)
        Draw(0, row, kVertical);
    const std::set<int> columns = InkColumns(0, 0, 2 * w);
    ASSERT_FALSE(columns.empty());
    for (int x : columns)
        EXPECT_EQ(InkRows(x, 0, 4 * h).size(), static_cast<size_t>(4 * h)) << "column " << x;
    // Every row of pixels shows the same line.
    for (int y = 0; y < 4 * h; ++y)
        ASSERT_EQ(InkColumns(y, 0, 2 * w), columns) << "pixel row " << y;
}

TEST_P(BoxDrawing, AHorizontalLineOverColumnsHasNoGap) {
    for (int col = 0; col < 8; col += 2)
        Draw(col, 0, kHorizontal);
    const std::set<int> rows = InkRows(0, 0, h);
    ASSERT_FALSE(rows.empty());
    for (int x = 0; x < 8 * w; ++x)
        ASSERT_EQ(InkRows(x, 0, h), rows) << "pixel column " << x;
}

TEST_P(BoxDrawing, CornersAndCrossesMeetTheLinesBesideThem) {
    // ┌─
    // │╋
    Draw(0, 0, kCorner);
    Draw(2, 0, kHorizontal);
    Draw(0, 1, kVertical);
    Draw(2, 1, kHeavyCross);
    EXPECT_EQ(InkRows(2 * w - 1, 0, h), InkRows(2 * w, 0, h));        // ┌ into ─
    EXPECT_EQ(InkColumns(h - 1, 0, 2 * w), InkColumns(h, 0, 2 * w));  // ┌ into │
    // The heavy cross is wider than the light lines and reaches every edge.
    const std::set<int> heavy = InkColumns(h, 2 * w, 4 * w);
    EXPECT_GT(heavy.size(), InkColumns(h, 0, 2 * w).size());
    EXPECT_FALSE(InkColumns(2 * h - 1, 2 * w, 4 * w).empty());
    EXPECT_FALSE(InkRows(2 * w, h, 2 * h).empty());
    EXPECT_FALSE(InkRows(4 * w - 1, h, 2 * h).empty());
}

INSTANTIATE_TEST_SUITE_P(CellSizes, BoxDrawing,
                         testing::Values(Cells{4, 9}, Cells{7, 13}, Cells{8, 16}, Cells{12, 21},
                                         Cells{16, 33}),
                         [](const testing::TestParamInfo<Cells>& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

}  // namespace
