#include "export/gif_palette.h"

#include <algorithm>

namespace {

uint64_t Hash(uint32_t rgb) {
    return (rgb * 0x9E3779B1u) >> 7;
}

int Distance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 0xff) - static_cast<int>((b >> 16) & 0xff);
    const int dg = static_cast<int>((a >> 8) & 0xff) - static_cast<int>((b >> 8) & 0xff);
    const int db = static_cast<int>(a & 0xff) - static_cast<int>(b & 0xff);
    // Weighted as the eye weighs the primaries.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int MaxChannelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

uint8_t Nearest(const GifPalette& palette, uint32_t rgb) {
    int best = 0;
    int bestDistance = Distance(palette.rgb[0], rgb);
    for (int i = 1; i < palette.count; ++i) {
        const int d = Distance(palette.rgb[i], rgb);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

void Insert(std::vector<uint64_t>& entries, uint64_t entry) {
    const size_t mask = entries.size() - 1;
    size_t i = Hash(static_cast<uint32_t>((entry >> 8) - 1)) & mask;
    while (entries[i] != 0)
        i = (i + 1) & mask;
    entries[i] = entry;
}

}  // namespace

GifPalette MakeGifPalette(int bits) {
    GifPalette palette;
    palette.bits = bits;
    palette.capacity = (1 << bits) - 1;
    const uint32_t levels[] = {0, 191, 255};
    for (const uint32_t red : levels) {
        for (const uint32_t green : levels) {
            for (const uint32_t blue : levels)
                palette.rgb[palette.count++] = red << 16 | green << 8 | blue;
        }
    }
    palette.rgb[palette.count++] = 0x7f7f7f;
    palette.entries.assign(1024, 0);
    for (int i = 0; i < palette.count; ++i) {
        Insert(palette.entries,
               (static_cast<uint64_t>(palette.rgb[i]) + 1) << 8 | static_cast<uint64_t>(i));
    }
    palette.stored = palette.count;
    return palette;
}

uint8_t PaletteIndex(GifPalette& palette, uint32_t rgb) {
    rgb &= 0xffffff;
    if (rgb == palette.lastRgb) return palette.lastIndex;
    const uint64_t key = static_cast<uint64_t>(rgb) + 1;
    const size_t mask = palette.entries.size() - 1;
    size_t i = Hash(rgb) & mask;
    while (palette.entries[i] != 0) {
        if ((palette.entries[i] >> 8) == key) {
            palette.lastRgb = rgb;
            palette.lastIndex = static_cast<uint8_t>(palette.entries[i] & 0xff);
            return palette.lastIndex;
        }
        i = (i + 1) & mask;
    }
    uint8_t index;
    if (palette.count < palette.capacity * 3 / 4) {
        index = static_cast<uint8_t>(palette.count);
        palette.rgb[palette.count++] = rgb;
    } else {
        // The last entries are kept for colours unlike any in the palette,
        // so that the blends of a colour pair met late still find a near one.
        index = Nearest(palette, rgb);
        if (palette.count < palette.capacity && MaxChannelDifference(palette.rgb[index], rgb) > 8) {
            index = static_cast<uint8_t>(palette.count);
            palette.rgb[palette.count++] = rgb;
        }
    }
    ++palette.stored;
    if (static_cast<size_t>(palette.stored) * 2 > palette.entries.size()) {
        std::vector<uint64_t> old(palette.entries.size() * 2, 0);
        old.swap(palette.entries);
        for (const uint64_t entry : old) {
            if (entry != 0) Insert(palette.entries, entry);
        }
    }
    Insert(palette.entries, key << 8 | index);
    palette.lastRgb = rgb;
    palette.lastIndex = index;
    return index;
}
