// The global palette of a GIF export, built while the frames stream in. It
// has 128 entries, or 32 for hard-edged text, which has no other colours
// (smaller codes make smaller frames); the last entry is transparent. It
// starts with the colours text and backgrounds can have (black, the seven
// colours at 191 and at 255, and the grey 127), so those always show
// exactly. With antialiasing, any other colour (the blended edge of a glyph)
// is rounded to one of a few steps on the line between the two screen
// colours it blends, and that step gets the next free entry the first time
// it appears. Past three quarters of the entries a colour within 8 levels of
// one in the palette shares that entry, and once all are taken a new colour
// is shown as the nearest one in the palette. The result depends only on the
// frames, never on timing or memory addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kGifMaxColours = 255;

struct GifPalette {
    uint32_t rgb[kGifMaxColours] = {};  // 0xRRGGBB
    int bits = 8;                       // 2^bits entries
    int capacity = kGifMaxColours;      // colours; the next index is transparent
    int count = 0;
    int screenColours = 0;  // the first entries: the colours of text and backgrounds
    int blendLevels = 0;
    int stored = 0;                 // colours in entries, quantised ones included
    std::vector<uint64_t> entries;  // open addressing: (rgb + 1) << 8 | index, 0 empty
    uint32_t lastRgb = 0xffffffff;
    uint8_t lastIndex = 0;
};

// blendLevels: into how many steps the colours between two screen colours
// are rounded; 0 keeps every colour as it is while there is room.
GifPalette MakeGifPalette(int bits, int blendLevels);
inline uint8_t TransparentIndex(const GifPalette& palette) {
    return static_cast<uint8_t>(palette.capacity);
}

// The palette index that shows rgb (0xRRGGBB, other bits ignored).
uint8_t PaletteIndex(GifPalette& palette, uint32_t rgb);
