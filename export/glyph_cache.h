// The glyph cache: the alpha masks of glyphs as the export's font draws them
// at one cell size, kept in a file so that a later PNG of the same glyphs is
// put together without starting the window system. A glyph's mask is what a
// cell shows of it, white on black (0 the background, 255 the text); a
// double-byte glyph's mask is two cells wide.
//
// The file holds what the masks were made with: the program's version, the
// cell size, the antialiasing, the face, the program that made them and
// every file their pixels depend on (the font, the libraries), each with its
// size and time of change. It is used only while all of that still holds,
// and only when it is whole: a file cut short, changed or of another layout
// is ignored, never trusted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file the masks depend on, as it was when they were made.
struct GlyphStamp {
    std::string path;
    bool exists = false;
    int64_t size = 0;
    int64_t mtimeSeconds = 0;
    int64_t mtimeNanoseconds = 0;
};

struct GlyphCacheFile {
    std::string version;   // the program's
    std::string face;      // the face asked for
    std::string renderer;  // the program that made the masks (its module)
    int width = 0;         // a cell, 1-64 pixels each way
    int height = 0;
    bool antialias = false;
    std::vector<GlyphStamp> stamps;
    std::vector<uint16_t> codes;  // ascending, each once: a byte, or lead << 8 | trail
    std::vector<uint8_t> masks;   // each code's mask in turn, rows top to bottom
};

// The cells a code covers: 2 for a double-byte code, else 1.
inline int GlyphCells(uint16_t code) {
    return code > 0xFF ? 2 : 1;
}

// Where the cache for a cell size and antialiasing lives:
// $XDG_CACHE_HOME/vidro/ (else ~/.cache/vidro/); empty when neither is set.
std::string GlyphCachePath(int width, int height, bool antialias);

// The stamp of path as it is now.
GlyphStamp StampOf(const std::string& path);
// Whether every stamp still describes its file.
bool StampsHold(const std::vector<GlyphStamp>& stamps);

// The file's bytes, ending in a checksum of all before it.
std::vector<uint8_t> GlyphCacheBytes(const GlyphCacheFile& cache);
// Reads bytes that GlyphCacheBytes wrote; false for anything else (cut
// short, a wrong checksum, sizes that do not add up, codes out of order).
bool ParseGlyphCache(const uint8_t* data, size_t size, GlyphCacheFile* cache);
// The same without the checksum: the layout alone (for the fuzzer, which
// could not reach past the checksum).
bool ParseGlyphCacheBody(const uint8_t* data, size_t size, GlyphCacheFile* cache);

// Reads and parses the file at path; false when it is missing or not whole.
bool LoadGlyphCache(const std::string& path, GlyphCacheFile* cache);
// Writes the file at path in one step (a reader sees the old file or the
// new one, whole), making its folder; false when that fails.
bool SaveGlyphCache(const std::string& path, const GlyphCacheFile& cache);

// The index of code in cache.codes, or -1; offsets[i] is where code i's mask
// starts in cache.masks (see MaskOffsets).
int FindGlyph(const GlyphCacheFile& cache, uint16_t code);
std::vector<size_t> MaskOffsets(const GlyphCacheFile& cache);
