// On a screen of device pixel ratio 2 the surface holds twice the pixels in
// each direction and glyphs are drawn at that resolution.
#include <gtest/gtest.h>

#include "tests/qt/qt_test_util.h"

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(HighDpi, SurfaceAndGlyphsUseThePhysicalPixels) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "HiDpi";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND window = CreateWindow("HiDpi", "hidpi", WS_OVERLAPPEDWINDOW, 0, 0, 80 * 8 + 8,
                               25 * 16 + 28, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    ProcessUntil([] { return false; }, 10);
    const QImage& surface = *WindowSurface(window);
    ASSERT_EQ(surface.devicePixelRatio(), 2.0);
    EXPECT_EQ(surface.size(), QSize(1280, 800));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);  // positions stay in logical pixels

    HFONT font = MakeFont(8, 16);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 255));
    TextOut(dc, 8, 16, "\x81\xA1", 2);  // the black square over cells (1, 1) and (2, 1)
    DeleteObject(old);
    ReleaseDC(window, dc);
    // The two cells cover physical pixels 16..47 x 32..63, and nothing beyond them.
    int ink = 0;
    for (int y = 32; y < 64; ++y)
        for (int x = 16; x < 48; ++x)
            ink += surface.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(ink, 32 * 32 / 3);
    EXPECT_EQ(surface.pixel(15, 40), qRgb(0, 0, 0));
    EXPECT_EQ(surface.pixel(48, 40), qRgb(0, 0, 0));
    EXPECT_NE(surface.pixel(47, 63), qRgb(0, 0, 0));
    DestroyWindow(window);
    DeleteObject(font);
}

}  // namespace
