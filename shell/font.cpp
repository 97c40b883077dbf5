#include "shell/font.h"

#include <cstring>

#include "screen/font_state.h"
#include "screen/screen_model.h"

namespace {

void StoreCellSize(int width, int height) {
    g_cellSize.width = static_cast<int16_t>(width);
    g_cellSize.height = static_cast<int16_t>(height);
    g_fontState.logFont.lfWidth = g_cellSize.width;
    g_fontState.logFont.lfHeight = g_cellSize.height;
}

// No context holds the old font now: every drawing operation releases its
// context before it returns.
void ReplaceFont() {
    HFONT replaced = g_fontState.font;
    g_fontState.font = CreateFontIndirect(&g_fontState.logFont);
    if (replaced != nullptr) DeleteObject(replaced);
}

}  // namespace

void InitFont() {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int16_t width =
        static_cast<int16_t>((screenWidth / 2 - GetSystemMetrics(SM_CXFRAME) + 79) / 80);
    const int16_t height = static_cast<int16_t>(
        (screenHeight / 2 - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) + 24) /
        25);
    std::memset(&g_fontState.logFont, 0, sizeof g_fontState.logFont);
    StoreCellSize(width, height);
    g_fontState.logFont.lfCharSet = DEFAULT_CHARSET;
    g_fontState.logFont.lfPitchAndFamily = FIXED_PITCH;
    std::memcpy(g_fontState.logFont.lfFaceName, kDefaultFaceName, sizeof kDefaultFaceName);
    g_fontState.font = nullptr;
    g_fontState.skipNextResize = 0;
    ReplaceFont();
}

void ResizeFont(HWND, WPARAM kind, WORD clientWidth, WORD clientHeight) {
    if (kind == SIZE_RESTORED) {
        if (g_fontState.skipNextResize != 0) {
            g_fontState.skipNextResize = 0;
            return;
        }
        // The frame and caption are subtracted from a client size that
        // already excludes them; the cell size these figures give is the one
        // the files were made for, so the quirk stays.
        const int width = (clientWidth - GetSystemMetrics(SM_CXFRAME) + 79) / 80;
        int heightNumerator =
            clientHeight - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) + 24;
        // Only a client lower than frame plus caption less 24 pixels gets
        // here; such a window gets the font mapper's default height.
        if (heightNumerator < 0) heightNumerator = 0;
        StoreCellSize(width, heightNumerator / 25);
        ReplaceFont();
    } else if (kind == SIZE_MAXIMIZED) {
        const int16_t width = static_cast<int16_t>((GetSystemMetrics(SM_CXSCREEN) + 79) / 80);
        const int16_t height = static_cast<int16_t>(
            (GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION) + 24) / 25);
        StoreCellSize(width, height);
        ReplaceFont();
        g_fontState.skipNextResize = 0;
    }
    // Minimised, and the notifications about other windows: nothing changes.
}

void ChangeFont(HWND window) {
    CHOOSEFONT record;
    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = window;
    record.lpLogFont = &g_fontState.logFont;
    record.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST;
    // On Cancel logFont is unchanged and the steps below run all the same.
    ChooseFont(&record);
    ReplaceFont();

    TEXTMETRIC metrics;
    std::memset(&metrics, 0, sizeof metrics);
    HDC context = GetDC(window);
    SelectObject(context, g_fontState.font);
    GetTextMetrics(context, &metrics);
    ReleaseDC(window, context);

    const int width = metrics.tmAveCharWidth;
    const int height = metrics.tmHeight + metrics.tmExternalLeading;
    StoreCellSize(width, height);
    g_fontState.skipNextResize = 1;
    // The grid plus two frame widths wide and exactly 25 cell heights high,
    // with no allowance for the caption: the bottom rows stay hidden until
    // the next resize.
    SetWindowPos(window, nullptr, 0, 0, width * g_terminal.cols + 2 * GetSystemMetrics(SM_CXFRAME),
                 height * g_terminal.rows,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DRAWFRAME);
    ShowWindow(window, SW_SHOWNORMAL);
}
