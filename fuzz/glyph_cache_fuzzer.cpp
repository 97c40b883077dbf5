// libFuzzer target: the glyph cache's reader on arbitrary bytes (without
// the checksum, which random bytes would never pass). What it accepts must
// be exactly what the writer makes of the result, and its codes must be
// found where they stand.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "export/glyph_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GlyphCacheFile cache;
    if (!ParseGlyphCacheBody(data, size, &cache)) return 0;
    const std::vector<uint8_t> again = GlyphCacheBytes(cache);
    if (again.size() != size + 8 || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
    GlyphCacheFile back;
    if (!ParseGlyphCache(again.data(), again.size(), &back)) __builtin_trap();
    const std::vector<size_t> offsets = MaskOffsets(back);
    for (size_t i = 0; i < back.codes.size(); ++i) {
        if (FindGlyph(back, back.codes[i]) != static_cast<int>(i)) __builtin_trap();
        const size_t mask =
            static_cast<size_t>(GlyphCells(back.codes[i])) * back.width * back.height;
        if (offsets[i] + mask > back.masks.size()) __builtin_trap();
    }
    return 0;
}
