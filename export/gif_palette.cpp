#include "export/gif_palette.h"

#include <algorithm>
#include <cmath>

#include "interpreter/attributes.h"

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

int Channel(uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xff);
}

// An antialiased edge pixel is a blend of its cell's two colours. The pair
// of screen colours whose blend line passes nearest is found, and the share
// of the foreground is rounded to one of a few levels: the colour moves
// along its blend line, never off in hue, and the edges of a colour pair take
// only a few entries however the rasteriser rounded them. Of the pairs that
// fit about as well (a dark red lies on the line from black to red as well
// as on the one to dark red) the longest wins, so that blends of one hue
// share their entries.
uint32_t QuantiseBlend(const GifPalette& palette, uint32_t rgb) {
    constexpr double kTolerance = 12.0;  // squared distance: rounding of the rasteriser
    double bestError = 1e30;
    double bestLength = 0;
    uint32_t best = rgb;
    for (int i = 0; i < palette.screenColours; ++i) {
        const uint32_t back = palette.rgb[i];
        for (int j = i + 1; j < palette.screenColours; ++j) {
            const uint32_t fore = palette.rgb[j];
            double along = 0;
            double length = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int d = Channel(fore, shift) - Channel(back, shift);
                along += static_cast<double>(d) * (Channel(rgb, shift) - Channel(back, shift));
                length += static_cast<double>(d) * d;
            }
            const double share = std::clamp(along / length, 0.0, 1.0);
            double error = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const double e = Channel(back, shift) +
                                 share * (Channel(fore, shift) - Channel(back, shift)) -
                                 Channel(rgb, shift);
                error += e * e;
            }
            const bool better = error + kTolerance < bestError ||
                                (error <= bestError + kTolerance && length > bestLength);
            if (!better) continue;
            bestError = std::min(error, bestError);
            bestLength = length;
            const double level = std::round(share * palette.blendLevels) / palette.blendLevels;
            best = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const double shown =
                    Channel(back, shift) + level * (Channel(fore, shift) - Channel(back, shift));
                best |= static_cast<uint32_t>(std::lround(shown)) << shift;
            }
        }
    }
    return best;
}

void Insert(std::vector<uint64_t>& entries, uint64_t entry) {
    const size_t mask = entries.size() - 1;
    size_t i = Hash(static_cast<uint32_t>((entry >> 8) - 1)) & mask;
    while (entries[i] != 0)
        i = (i + 1) & mask;
    entries[i] = entry;
}

}  // namespace

GifPalette MakeGifPalette(int bits, int blendLevels) {
    GifPalette palette;
    palette.bits = bits;
    palette.blendLevels = blendLevels;
    palette.capacity = (1 << bits) - 1;
    for (const Rgb& c : ScreenColours()) {
        palette.rgb[palette.count++] = static_cast<uint32_t>(c.red) << 16 |
                                       static_cast<uint32_t>(c.green) << 8 |
                                       static_cast<uint32_t>(c.blue);
    }
    palette.screenColours = palette.count;
    palette.entries.assign(1024, 0);
    for (int i = 0; i < palette.count; ++i) {
        Insert(palette.entries,
               (static_cast<uint64_t>(palette.rgb[i]) + 1) << 8 | static_cast<uint64_t>(i));
    }
    palette.stored = palette.count;
    return palette;
}

namespace {

bool Find(const GifPalette& palette, uint32_t rgb, uint8_t* index) {
    const uint64_t key = static_cast<uint64_t>(rgb) + 1;
    const size_t mask = palette.entries.size() - 1;
    for (size_t i = Hash(rgb) & mask; palette.entries[i] != 0; i = (i + 1) & mask) {
        if ((palette.entries[i] >> 8) == key) {
            *index = static_cast<uint8_t>(palette.entries[i] & 0xff);
            return true;
        }
    }
    return false;
}

// The entry for a colour not met before: a new one, or the nearest once the
// palette is nearly full.
uint8_t Allocate(GifPalette& palette, uint32_t rgb) {
    if (palette.count < palette.capacity * 3 / 4) {
        palette.rgb[palette.count] = rgb;
        return static_cast<uint8_t>(palette.count++);
    }
    // The last entries are kept for colours unlike any in the palette, so
    // that the blends of a colour pair met late still find a near one.
    const uint8_t index = Nearest(palette, rgb);
    if (palette.count < palette.capacity && MaxChannelDifference(palette.rgb[index], rgb) > 8) {
        palette.rgb[palette.count] = rgb;
        return static_cast<uint8_t>(palette.count++);
    }
    return index;
}

void Remember(GifPalette& palette, uint32_t rgb, uint8_t index) {
    ++palette.stored;
    if (static_cast<size_t>(palette.stored) * 2 > palette.entries.size()) {
        std::vector<uint64_t> old(palette.entries.size() * 2, 0);
        old.swap(palette.entries);
        for (const uint64_t entry : old) {
            if (entry != 0) Insert(palette.entries, entry);
        }
    }
    Insert(palette.entries, (static_cast<uint64_t>(rgb) + 1) << 8 | index);
}

}  // namespace

uint8_t PaletteIndex(GifPalette& palette, uint32_t rgb) {
    rgb &= 0xffffff;
    if (rgb == palette.lastRgb) return palette.lastIndex;
    uint8_t index;
    if (!Find(palette, rgb, &index)) {
        const uint32_t shown = palette.blendLevels > 0 ? QuantiseBlend(palette, rgb) : rgb;
        if (shown == rgb) {
            index = Allocate(palette, rgb);
        } else if (!Find(palette, shown, &index)) {
            index = Allocate(palette, shown);
            Remember(palette, shown, index);
        }
        Remember(palette, rgb, index);
    }
    palette.lastRgb = rgb;
    palette.lastIndex = index;
    return index;
}
