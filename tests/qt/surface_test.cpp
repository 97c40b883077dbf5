// Pixels of the drawing surface: glyphs in their cells, opaque backgrounds,
// scrolling and the update region.
#include <gtest/gtest.h>

#include "tests/qt/qt_test_util.h"

namespace {

constexpr int kW = 12;
constexpr int kH = 21;
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct SurfaceFixture : testing::Test {
    HWND window = CreateSurfaceWindow(80 * kW, 25 * kH, nullptr);
    HFONT font = MakeFont(kW, kH);
    void TearDown() override {
        DeleteObject(font);
        DestroyWindow(window);
    }
    void Draw(int col, int row, const char* bytes, int count, COLORREF fg, COLORREF bg) {
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, fg);
        SetBkColor(dc, bg);
        TextOut(dc, col * kW, row * kH, bytes, count);
        DeleteObject(old);  // the stock font, left alone
        ReleaseDC(window, dc);
    }
    // Counts pixels of colour c in the cell rectangle (cols wide).
    int Count(int col, int row, int cols, COLORREF c) {
        int n = 0;
        for (int y = row * kH; y < (row + 1) * kH; ++y)
            for (int x = col * kW; x < (col + cols) * kW; ++x)
                n += PixelAt(window, x, y) == c;
        return n;
    }
    // Columns (pixels) of the cell range that hold any pixel other than bg.
    std::pair<int, int> InkSpan(int col, int row, int cols, COLORREF bg) {
        int first = -1, last = -1;
        for (int x = col * kW; x < (col + cols) * kW; ++x)
            for (int y = row * kH; y < (row + 1) * kH; ++y)
                if (PixelAt(window, x, y) != bg) {
                    if (first < 0) first = x;
                    last = x;
                }
        return {first - col * kW, last - col * kW};
    }
};

TEST_F(SurfaceFixture, SurfaceHasExactlyTheClientSize) {
    EXPECT_EQ(WindowSurface(window)->size(), QSize(960, 525));
    EXPECT_EQ(PixelAt(window, 959, 524), kBlack);
}

TEST_F(SurfaceFixture, GlyphsFillTheirCellsInTheRequestedColours) {
    const COLORREF fg = RGB(255, 255, 0), bg = RGB(0, 0, 255);
    struct Case {
        const char* bytes;
        int count;
        int cells;
        int minInkWidth;  // pixels
    } cases[] = {
        {"W", 1, 1, kW * 3 / 4},
        {"\x81\xA1", 2, 2, kW * 3 / 2},  // the black square of the double-byte set
        {"\x8A\xBF", 2, 2, kW},          // a kanji
        {"\xB1", 1, 1, kW / 3},          // half-width katakana
    };
    int col = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(col);
        Draw(col, 3, c.bytes, c.count, fg, bg);
        const auto [first, last] = InkSpan(col, 3, c.cells, bg);
        ASSERT_GE(first, 0) << "nothing drawn";
        EXPECT_GE(last - first + 1, c.minInkWidth);
        EXPECT_LT(last, c.cells * kW);
        EXPECT_GT(Count(col, 3, c.cells, fg), 0);
        // Every pixel of the cells is the background, the glyph colour or a blend.
        EXPECT_GT(Count(col, 3, c.cells, bg), 0);
        // Nothing outside the cells.
        EXPECT_EQ(Count(col + c.cells, 3, 1, kBlack), kW * kH);
        EXPECT_EQ(Count(col, 4, c.cells, kBlack), c.cells * kW * kH);
        col += c.cells + 1;
    }
    // The black square fills most of its two cells, top to bottom.
    int rows = 0;
    for (int y = 3 * kH; y < 4 * kH; ++y)
        rows += PixelAt(window, 4 * kW + kW, y) == fg;
    EXPECT_GE(rows, kH / 2);
}

TEST_F(SurfaceFixture, BackgroundIsOpaqueOverOldPixels) {
    Draw(0, 0, "\x81\xA1\x81\xA1", 4, RGB(255, 255, 255), RGB(255, 255, 255));
    Draw(0, 0, "   ", 3, RGB(255, 255, 255), RGB(128, 0, 0));
    EXPECT_EQ(Count(0, 0, 3, RGB(128, 0, 0)), 3 * kW * kH);
    EXPECT_EQ(Count(3, 0, 1, RGB(255, 255, 255)) > 0, true);  // the fourth cell keeps its square
}

TEST_F(SurfaceFixture, ARunPastTheRightEdgeIsClipped) {
    Draw(79, 0, "AB", 2, RGB(255, 255, 255), RGB(0, 128, 0));
    EXPECT_EQ(Count(79, 0, 1, RGB(0, 128, 0)) > kW * kH / 2, true);
    EXPECT_EQ(Count(0, 1, 1, kBlack), kW * kH);  // nothing wraps to the next row
}

// A double-byte glyph clipped to one of its cells: that cell shows exactly
// its half of the whole glyph, the other cell keeps what it showed.
TEST_F(SurfaceFixture, AClippedGlyphChangesOnlyTheCellsOfTheClip) {
    const COLORREF fg = RGB(255, 255, 255), bg = RGB(0, 0, 128);
    Draw(10, 3, "\x82\xA0", 2, fg, bg);  // the whole glyph, for reference
    const QImage whole = WindowSurface(window)->copy(10 * kW, 3 * kH, 2 * kW, kH);
    Draw(10, 3, "  ", 2, fg, kBlack);
    Draw(10, 4, "  ", 2, fg, kBlack);
    for (int half = 0; half < 2; ++half) {
        const int row = 3 + half;
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, fg);
        SetBkColor(dc, bg);
        RECT clip;
        SetRect(&clip, (10 + half) * kW, row * kH, (11 + half) * kW, (row + 1) * kH);
        ExtTextOut(dc, 10 * kW, row * kH, ETO_CLIPPED, &clip, "\x82\xA0", 2, nullptr);
        DeleteObject(old);
        ReleaseDC(window, dc);
        EXPECT_EQ(WindowSurface(window)->copy((10 + half) * kW, row * kH, kW, kH),
                  whole.copy(half * kW, 0, kW, kH))
            << "half " << half;
        EXPECT_EQ(Count(11 - half, row, 1, kBlack), kW * kH) << "half " << half;
    }
}

TEST_F(SurfaceFixture, TextMetricsAreTheCellSize) {
    HDC dc = GetDC(window);
    SelectObject(dc, font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmAveCharWidth, kW);
    EXPECT_EQ(tm.tmHeight, kH);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, kH);
    // No width asked for: the face's own half-width advance at that height.
    HFONT natural = MakeFont(0, 20);
    SelectObject(dc, natural);
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_GE(tm.tmAveCharWidth, 8);
    EXPECT_LE(tm.tmAveCharWidth, 11);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(natural);
    ReleaseDC(window, dc);
}

TEST_F(SurfaceFixture, ScrollMovesPixelsAndInvalidatesTheUncoveredStrip) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    Draw(0, 1, " ", 1, red, red);
    Draw(0, 2, " ", 1, green, green);
    ValidateRect(window, nullptr);
    // Rows 1 to 25 (one below the screen) up by a row, as a line deletion does.
    RECT rect;
    SetRect(&rect, 0, kH, 80 * kW, 26 * kH);
    ScrollWindow(window, 0, -kH, &rect, nullptr);
    EXPECT_EQ(Count(0, 0, 1, red), kW * kH);  // landed outside the rectangle
    EXPECT_EQ(Count(0, 1, 1, green), kW * kH);
    EXPECT_EQ(Count(0, 2, 1, kBlack), kW * kH);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.top, 24 * kH);  // the bottom row, uncovered
    EXPECT_EQ(update.bottom, 25 * kH);

    // Down again by a row: row 0 is outside the rectangle and stays.
    ValidateRect(window, nullptr);
    SetRect(&rect, 0, kH, 80 * kW, 26 * kH);
    ScrollWindow(window, 0, kH, &rect, nullptr);
    EXPECT_EQ(Count(0, 0, 1, red), kW * kH);
    EXPECT_EQ(Count(0, 2, 1, green), kW * kH);
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.top, kH);
    EXPECT_EQ(update.bottom, 2 * kH);
}

TEST_F(SurfaceFixture, ValidateDropsAPendingRepaintAndBeginPaintErases) {
    Draw(0, 0, "X", 1, RGB(255, 255, 255), RGB(0, 0, 255));
    RECT r;
    SetRect(&r, 0, 0, kW, kH);
    InvalidateRect(window, &r, TRUE);
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    ValidateRect(window, nullptr);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));

    InvalidateRect(window, &r, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    EXPECT_EQ(Count(0, 0, 1, kBlack), kW * kH);  // erased with the class brush
    EXPECT_EQ(ps.rcPaint.right, kW);
}

TEST_F(SurfaceFixture, AntialiasingCanBeTurnedOff) {
    SetQtAntialiasing(false);
    HFONT hard = MakeFont(kW, kH);
    SetQtAntialiasing(true);
    std::swap(font, hard);
    Draw(0, 0, "\x8A\xBF", 2, RGB(255, 255, 255), kBlack);
    std::swap(font, hard);
    DeleteObject(hard);
    const int ink = Count(0, 0, 2, RGB(255, 255, 255));
    EXPECT_GT(ink, 0);
    EXPECT_EQ(ink + Count(0, 0, 2, kBlack), 2 * kW * kH);  // no blended pixels
}

}  // namespace

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(ShownSurface, TheWidgetShowsTheSurface) {
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "ShownSurface";
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window = CreateWindow("ShownSurface", "shown", WS_OVERLAPPEDWINDOW, 0, 0, 80 * 8 + 8,
                               25 * 16 + 28, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    ProcessUntil([window] { return !GetUpdateRect(window, nullptr, FALSE); });
    HFONT font = MakeFont(8, 16);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 255));
    TextOut(dc, 8, 16, "VIDRO \x8A\xBF\x8E\x9A", 10);
    DeleteObject(old);
    ReleaseDC(window, dc);
    ProcessQtEventsOnce();
    const QImage shown =
        WindowWidget(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, WindowSurface(window)->convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(shown.pixel(8, 16), qRgb(0, 0, 255));
    DestroyWindow(window);
    DeleteObject(font);
}

}  // namespace
