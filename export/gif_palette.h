// The global palette of a GIF export, built while the frames stream in. It
// starts with the colours text and backgrounds can have (every channel 0, 191
// or 255, and the grey 127), so those always show exactly; any other colour
// (the blended edges of antialiased glyphs) gets the next free entry the first
// time it appears. Past 192 entries a colour within 8 levels of one in the
// palette shares that entry, and once all 255 are taken a new colour is shown
// as the nearest one in the palette. The result depends only on the frames,
// never on timing or memory addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kGifColours = 255;  // entry 255 is transparent
inline constexpr uint8_t kGifTransparent = 255;
inline constexpr int kGifExactColours = 192;

struct GifPalette {
    uint32_t rgb[kGifColours] = {};  // 0xRRGGBB
    int count = 0;
    int stored = 0;                 // colours in entries, quantised ones included
    std::vector<uint64_t> entries;  // open addressing: (rgb + 1) << 8 | index, 0 empty
    uint32_t lastRgb = 0xffffffff;
    uint8_t lastIndex = 0;
};

GifPalette MakeGifPalette();

// The palette index that shows rgb (0xRRGGBB, other bits ignored).
uint8_t PaletteIndex(GifPalette& palette, uint32_t rgb);
