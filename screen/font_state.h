// The cell size and the current font. The shell's font code sets both; every
// drawing operation places cell (column, row) at pixel (column * width,
// row * height) and selects the current font into its context.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The face the window asks for: "標準ゴシック" in Shift_JIS.
inline constexpr char kDefaultFaceName[] = "\x95\x57\x8F\x80\x83\x53\x83\x56\x83\x62\x83\x4E";

struct CellSize {
    int16_t width;
    int16_t height;
};

struct FontState {
    LOGFONT logFont;  // lfHeight and lfWidth follow the cell size
    HFONT font;       // the current font
    int16_t skipNextResize;
};

extern CellSize g_cellSize;
extern FontState g_fontState;
