#include "platform/drawn_surface.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
#include <emmintrin.h>
#endif

#include "text/shift_jis.h"

namespace {

// Rounds towards minus infinity, for cells left of or above the surface.
// Cell sizes are mostly powers of two, which need no division.
int FloorDiv(int value, int by) {
    if (by > 0 && (by & (by - 1)) == 0) return value >> std::countr_zero(static_cast<unsigned>(by));
    const int q = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? q - 1 : q;
}

int CeilDiv(int value, int by) {
    return -FloorDiv(-value, by);
}

// The columns a drawing may change: all of the surface, or those of a clip.
struct Columns {
    int first;
    int last;  // one past
};

struct LeadTable {
    bool lead[256];
};
constexpr LeadTable MakeLeadTable() {
    LeadTable t{};
    for (int b = 0; b < 256; ++b)
        t.lead[b] = IsLeadByte(static_cast<uint8_t>(b));
    return t;
}
constexpr LeadTable kLeads = MakeLeadTable();

// A cell is written as its first four bytes and the two colours, which are
// the same for the whole run.
static_assert(sizeof(DrawnCell) == 12 && offsetof(DrawnCell, text) == 4);

uint64_t ColoursOf(COLORREF text, COLORREF back) {
    return std::endian::native == std::endian::little ? uint64_t{text} | uint64_t{back} << 32
                                                      : uint64_t{text} << 32 | uint64_t{back};
}

inline void Store(DrawnCell* cell, uint32_t head, uint64_t colours) {
    auto* bytes = reinterpret_cast<unsigned char*>(cell);
    std::memcpy(bytes, &head, 4);
    std::memcpy(bytes + 4, &colours, 8);
}

inline uint32_t Head(uint32_t ch, uint32_t other, uint32_t piece) {
    return ch | other << 8 | piece << 16;
}

// Does any of the n bytes at b have its top bit set?
inline bool AnyHigh(const uint8_t* b, int n) {
    uint64_t high = 0;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t word;
        std::memcpy(&word, b + k, 8);
        high |= word;
    }
    if (k + 4 <= n) {
        uint32_t word;
        std::memcpy(&word, b + k, 4);
        high |= word;
        k += 4;
    }
    for (; k < n; ++k)
        high |= b[k];
    return (high & 0x8080808080808080ull) != 0;
}

#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
// With SSE2 (every x86-64 has it) four single cells, 48 bytes, are three
// 16-byte stores. A cell is three 32-bit words (head, text, back), so four
// cells are the colours in a fixed pattern with the four heads put in.
struct FourCells {
    __m128i colours[3];
};

FourCells FourCellsOf(uint64_t colours) {
    const auto text = static_cast<int>(colours);
    const auto back = static_cast<int>(colours >> 32);
    // _mm_set_epi32 takes the words from the last to the first.
    return FourCells{{_mm_set_epi32(0, back, text, 0), _mm_set_epi32(text, 0, back, text),
                      _mm_set_epi32(back, text, 0, back)}};
}

// heads holds the four heads as 32-bit words.
inline void StoreFour(DrawnCell* cells, __m128i heads, const FourCells& f) {
    const __m128i first = _mm_set_epi32(-1, 0, 0, -1);
    const __m128i second = _mm_set_epi32(0, -1, 0, 0);
    const __m128i third = _mm_set_epi32(0, 0, -1, 0);
    auto* out = reinterpret_cast<__m128i*>(cells);
    const __m128i v0 = _mm_shuffle_epi32(heads, _MM_SHUFFLE(1, 0, 0, 0));
    _mm_storeu_si128(out, _mm_or_si128(f.colours[0], _mm_and_si128(v0, first)));
    _mm_storeu_si128(out + 1, _mm_or_si128(f.colours[1], _mm_and_si128(heads, second)));
    _mm_storeu_si128(out + 2,
                     _mm_or_si128(f.colours[2], _mm_and_si128(_mm_srli_si128(heads, 8), third)));
}

inline void StoreSingles(DrawnCell* cells, const uint8_t* b, int from, int to, uint64_t colours) {
    int k = from;
    if (to - k >= 4) {
        static_assert(std::endian::native == std::endian::little);
        const FourCells f = FourCellsOf(colours);
        const __m128i zero = _mm_setzero_si128();
        for (; to - k >= 16; k += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            const __m128i low = _mm_unpacklo_epi8(bytes, zero);
            const __m128i high = _mm_unpackhi_epi8(bytes, zero);
            StoreFour(cells + k, _mm_unpacklo_epi16(low, zero), f);
            StoreFour(cells + k + 4, _mm_unpackhi_epi16(low, zero), f);
            StoreFour(cells + k + 8, _mm_unpacklo_epi16(high, zero), f);
            StoreFour(cells + k + 12, _mm_unpackhi_epi16(high, zero), f);
        }
        for (; to - k >= 4; k += 4) {
            int word;
            std::memcpy(&word, b + k, 4);
            const __m128i bytes = _mm_cvtsi32_si128(word);
            StoreFour(cells + k, _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero), f);
        }
    }
    for (; k < to; ++k)
        Store(cells + k, b[k], colours);
}

// Sixteen cells of eight pairs. As 16-bit words the bytes are the heads of
// the left halves without their piece (the byte, then the other); the right
// halves' are the same words with their bytes swapped.
inline void StoreEightPairs(DrawnCell* cells, const uint8_t* b, const FourCells& f) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i right = _mm_or_si128(_mm_srli_epi16(left, 8), _mm_slli_epi16(left, 8));
    const __m128i pieces = _mm_set1_epi32(kDrawnLeft | kDrawnRight << 16);
    const __m128i low = _mm_unpacklo_epi16(left, right);
    const __m128i high = _mm_unpackhi_epi16(left, right);
    StoreFour(cells, _mm_unpacklo_epi16(low, pieces), f);
    StoreFour(cells + 4, _mm_unpackhi_epi16(low, pieces), f);
    StoreFour(cells + 8, _mm_unpacklo_epi16(high, pieces), f);
    StoreFour(cells + 12, _mm_unpackhi_epi16(high, pieces), f);
}

// The lead bytes among 16, as bits. Compared as signed bytes once the top
// bit is flipped: 0x81-0x9F become 1-31, 0xE0-0xFC become 96-124.
inline uint32_t LeadBits(const uint8_t* b) {
    const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)),
                                    _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i first =
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0)), _mm_cmplt_epi8(x, _mm_set1_epi8(32)));
    const __m128i second =
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(95)), _mm_cmplt_epi8(x, _mm_set1_epi8(125)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(first, second)));
}
#else
inline void StoreSingles(DrawnCell* cells, const uint8_t* b, int from, int to, uint64_t colours) {
    for (int k = from; k < to; ++k)
        Store(cells + k, b[k], colours);
}
#endif

// The lead bytes among the n at b (at most 64), as bits.
inline uint64_t LeadMask(const uint8_t* b, int n) {
    uint64_t leads = 0;
    int k = 0;
#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
    for (; k + 16 <= n; k += 16)
        leads |= uint64_t{LeadBits(b + k)} << k;
#endif
    for (; k < n; ++k)
        leads |= uint64_t{kLeads.lead[b[k]]} << k;
    return leads;
}

// The n cells (at most 64) of text that begins on a whole glyph; more says
// whether a byte follows the last one. Returns whether the last cell began
// a pair, whose right half is then the next cell. The halves come from a
// mask of the lead bytes: in a row of lead bytes, the first begins a pair,
// the second ends it, and so on, so the left halves are the lead bytes at
// an even distance from the start of their row. Adding a row's first bit
// carries through the row and clears it, which picks out the rows that
// start on an even bit. The cells are then stored a stretch at a time:
// single cells up to the next pair, eight pairs at once, or one pair, so
// that text which stays single or double-byte for a while branches little.
inline bool StoreGlyphs(DrawnCell* cells, const uint8_t* b, int n, bool more, uint64_t colours) {
    uint64_t leads = LeadMask(b, n);
    // A lead byte with nothing behind it is a glyph of its own.
    if (!more) leads &= ~(uint64_t{1} << (n - 1));
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t starts = leads & ~(leads << 1);
    const uint64_t evenRows = leads & ~(leads + (starts & kEven));
    const uint64_t lefts = (evenRows & kEven) | (leads & ~evenRows & ~kEven);
    int k = 0;
#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
    const FourCells f = FourCellsOf(colours);
#endif
    while (k < n) {
        const uint64_t ahead = lefts >> k;
        if ((ahead & 1) == 0) {
            // Single cells up to the next pair.
            const int next = ahead == 0 ? n : k + std::countr_zero(ahead);
            StoreSingles(cells, b, k, next, colours);
            k = next;
            continue;
        }
#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
        if (k + 16 <= n && (ahead & 0xFFFF) == 0x5555) {
            StoreEightPairs(cells + k, b + k, f);
            k += 16;
            continue;
        }
#endif
        Store(cells + k, Head(b[k], b[k + 1], kDrawnLeft), colours);
        if (k + 1 == n) return true;
        Store(cells + k + 1, Head(b[k + 1], b[k], kDrawnRight), colours);
        k += 2;
    }
    return false;
}

// The run of count bytes whose first byte lands on cell start of the row,
// stored over the allowed columns. Callers hand over the colours as one
// word and the columns by value, so that every argument is in a register:
// a run is mostly a few cells, and the call is much of its cost.
inline void Draw(DrawnCell* cells, int start, Columns allowed, const uint8_t* b, int count,
                 uint64_t colours) {
    // A byte alone is a glyph of its own, whatever it is; most runs are one.
    if (count == 1) {
        if (start >= allowed.first && start < allowed.last) Store(cells + start, b[0], colours);
        return;
    }
    // As TextOut decodes its bytes: a lead byte with a byte behind it in the
    // run makes a pair, whatever that byte is; a lead byte that ends the run
    // is a glyph of its own. Bytes stand for cells one to one, so the run is
    // walked only over the allowed columns (and the byte before them, which
    // may begin a pair whose right half is the first allowed cell).
    int i = 0;
    if (start < allowed.first) {
        // Decode up to the first allowed column without storing.
        const int skip = std::min(allowed.first - start, count);
        while (i < skip)
            i += (kLeads.lead[b[i]] && i + 1 < count) ? 2 : 1;
        if (i > skip && allowed.first - start < count && allowed.first < allowed.last) {
            // The pair begun before the clip: its right half is allowed.
            Store(&cells[start + i - 1], Head(b[i - 1], b[i - 2], kDrawnRight), colours);
        }
    }
    const int end = std::min(count, allowed.last - start);
    if (i >= end) return;
    cells += start;
    // Most runs (blanks, ASCII) hold no byte from 0x80 on: single cells only.
    // The byte after the last stored one decides whether that one begins a
    // pair, so it is looked at too.
    if (!AnyHigh(b + i, std::min(end + 1, count) - i)) {
        StoreSingles(cells, b, i, end, colours);
        return;
    }
    // Sixty-four cells at a time, each part beginning on a whole glyph.
    while (i < end) {
        const int n = std::min(end - i, 64);
        const bool more = i + n < count;
        if (!StoreGlyphs(cells + i, b + i, n, more, colours)) {
            i += n;
        } else {
            i += n;
            // The right half of the pair that ended the part, if allowed.
            if (i < end) Store(cells + i, Head(b[i], b[i - 1], kDrawnRight), colours);
            ++i;
        }
    }
}

void DrawOnRow(DrawnSurface& surface, int x, int y, const char* bytes, int count,
               uint64_t colours) {
    const int row = FloorDiv(y, surface.cellHeight);
    if (row < 0 || row >= kDrawnRows || bytes == nullptr || count <= 0) return;
    Draw(DrawnRow(surface, row), FloorDiv(x, surface.cellWidth), Columns{0, kDrawnCols},
         reinterpret_cast<const uint8_t*>(bytes), count, colours);
}

void DrawOnRowClipped(DrawnSurface& surface, int x, int y, const RECT& clip, const char* bytes,
                      int count, uint64_t colours) {
    const int w = surface.cellWidth;
    const int h = surface.cellHeight;
    const int row = FloorDiv(y, h);
    if (row < 0 || row >= kDrawnRows || bytes == nullptr || count <= 0) return;
    if (clip.top > row * h || clip.bottom < (row + 1) * h) return;
    const Columns allowed{std::max(CeilDiv(clip.left, w), 0),
                          std::min(FloorDiv(clip.right, w), kDrawnCols)};
    Draw(DrawnRow(surface, row), FloorDiv(x, w), allowed, reinterpret_cast<const uint8_t*>(bytes),
         count, colours);
}

}  // namespace

namespace {

// The colours are kept as a cell stores them, and set by writing the whole
// word: a drawing call reads them as one word, which a store of half of it
// just before would make wait.
struct DrawnContext {
    DrawnSurface* surface;
    uint64_t colours;
};

DrawnContext g_context;

constexpr bool kTextLow = std::endian::native == std::endian::little;

COLORREF TextOf(uint64_t colours) {
    return static_cast<COLORREF>(kTextLow ? colours : colours >> 32);
}
COLORREF BackOf(uint64_t colours) {
    return static_cast<COLORREF>(kTextLow ? colours >> 32 : colours);
}

DrawnSurface* SurfaceOf(HWND window) {
    return reinterpret_cast<DrawnSurface*>(window);
}

}  // namespace

HDC DrawnGetDC(HWND window) {
    g_context = DrawnContext{SurfaceOf(window), ColoursOf(0, RGB(255, 255, 255))};
    return reinterpret_cast<HDC>(&g_context);
}

COLORREF DrawnSetTextColor(HDC, COLORREF colour) {
    const uint64_t colours = g_context.colours;
    g_context.colours = ColoursOf(colour, BackOf(colours));
    return TextOf(colours);
}

COLORREF DrawnSetBkColor(HDC, COLORREF colour) {
    const uint64_t colours = g_context.colours;
    g_context.colours = ColoursOf(TextOf(colours), colour);
    return BackOf(colours);
}

BOOL DrawnContextTextOut(HDC, int x, int y, const char* bytes, int count) {
    if (g_context.surface != nullptr)
        DrawOnRow(*g_context.surface, x, y, bytes, count, g_context.colours);
    return TRUE;
}

BOOL DrawnContextExtTextOut(HDC, int x, int y, UINT options, const RECT* rect, const char* bytes,
                            int count, const int*) {
    if (g_context.surface == nullptr) return TRUE;
    if ((options & ETO_CLIPPED) != 0 && rect != nullptr) {
        DrawOnRowClipped(*g_context.surface, x, y, *rect, bytes, count, g_context.colours);
    } else {
        DrawOnRow(*g_context.surface, x, y, bytes, count, g_context.colours);
    }
    return TRUE;
}

void DrawnWindowScroll(HWND window, int, int dy, const RECT* rect, const RECT*) {
    DrawnSurface* surface = SurfaceOf(window);
    if (surface == nullptr) return;
    const RECT whole{0, 0, kDrawnCols * surface->cellWidth, kDrawnRows * surface->cellHeight};
    DrawnScrollWindow(*surface, dy, rect != nullptr ? *rect : whole);
}

namespace {

PlatformBackend MakeDrawnBackend() {
    PlatformBackend b = HeadlessPlatformBackend();
    b.getDC = DrawnGetDC;
    b.setTextColor = DrawnSetTextColor;
    b.setBkColor = DrawnSetBkColor;
    b.textOut = DrawnContextTextOut;
    b.extTextOut = DrawnContextExtTextOut;
    b.scrollWindow = DrawnWindowScroll;
    return b;
}

}  // namespace

void ClearDrawnSurface(DrawnSurface& surface, int16_t cellWidth, int16_t cellHeight) {
    surface.cellWidth = cellWidth > 0 ? cellWidth : 1;
    surface.cellHeight = cellHeight > 0 ? cellHeight : 1;
    const DrawnCell blank{' ', 0, kDrawnSingle, 0, RGB(255, 255, 255), RGB(0, 0, 0)};
    surface.rowAt = DrawnRowsInOrder();
    for (auto& row : surface.kept) {
        for (DrawnCell& cell : row)
            cell = blank;
    }
}

bool SameDrawnCells(const DrawnSurface& a, const DrawnSurface& b) {
    for (int r = 0; r < kDrawnRows; ++r) {
        for (int c = 0; c < kDrawnCols; ++c) {
            if (!(DrawnRow(a, r)[c] == DrawnRow(b, r)[c])) return false;
        }
    }
    return true;
}

void DrawnTextOut(DrawnSurface& surface, int x, int y, const char* bytes, int count, COLORREF text,
                  COLORREF back) {
    DrawOnRow(surface, x, y, bytes, count, ColoursOf(text, back));
}

void DrawnTextOutClipped(DrawnSurface& surface, int x, int y, const RECT& clip, const char* bytes,
                         int count, COLORREF text, COLORREF back) {
    DrawOnRowClipped(surface, x, y, clip, bytes, count, ColoursOf(text, back));
}

namespace {

// A few cells: the columns beside a scroll's rectangle.
void CopyCells(DrawnCell* to, const DrawnCell* from, int n) {
    for (int k = 0; k < n; ++k)
        to[k] = from[k];
}

}  // namespace

void DrawnScrollWindow(DrawnSurface& surface, int dy, const RECT& rect) {
    const int w = surface.cellWidth;
    const int h = surface.cellHeight;
    const int left = std::max(FloorDiv(rect.left, w), 0);
    const int right = std::min(CeilDiv(rect.right, w), kDrawnCols);
    const int top = std::max(FloorDiv(rect.top, h), 0);
    const int bottom = std::min(CeilDiv(rect.bottom, h), kDrawnRows);
    const int rows = FloorDiv(dy, h);
    if (left >= right || top >= bottom || rows == 0) return;
    // The pixels land outside the rectangle too, as far as the surface
    // reaches; what they uncover keeps what it showed. The rows that receive:
    const int first = std::max(top + rows, 0);
    const int last = std::min(bottom + rows, kDrawnRows);  // one past
    if (first >= last) return;
    if (2 * (right - left) <= kDrawnCols) {
        // A narrow rectangle: its cells are fewer than the rest of the rows'.
        const size_t bytes = sizeof(DrawnCell) * static_cast<size_t>(right - left);
        auto move = [&](int to) {
            std::memmove(&DrawnRow(surface, to)[left], &DrawnRow(surface, to - rows)[left], bytes);
        };
        if (rows > 0) {
            for (int to = last - 1; to >= first; --to)
                move(to);
        } else {
            for (int to = first; to < last; ++to)
                move(to);
        }
        return;
    }
    // A wide one (the scroll of a line end): the rows that receive take the
    // kept rows of those that give, and the cells beside the rectangle are
    // put back. A row that gives and receives nothing (what the scroll
    // uncovers) shares its kept row with the one that received it, so it
    // gets a copy, in a kept row that nothing shows any more.
    const std::array<uint8_t, kDrawnRows> before = surface.rowAt;
    DrawnCell beside[kDrawnRows][kDrawnCols];
    for (int to = first; to < last; ++to) {
        const DrawnCell* row = surface.kept[before[static_cast<size_t>(to)]];
        CopyCells(beside[to], row, left);
        CopyCells(beside[to] + right, row + right, kDrawnCols - right);
        surface.rowAt[static_cast<size_t>(to)] = before[static_cast<size_t>(to - rows)];
    }
    bool shown[kDrawnRows] = {};
    for (uint8_t k : surface.rowAt)
        shown[k] = true;
    int spare = 0;
    for (int from = std::max(top, first - rows); from < std::min(bottom, last - rows); ++from) {
        if (from >= first && from < last) continue;  // it received a row too
        while (shown[spare])
            ++spare;
        shown[spare] = true;
        std::memcpy(surface.kept[spare], surface.kept[before[static_cast<size_t>(from)]],
                    sizeof surface.kept[spare]);
        surface.rowAt[static_cast<size_t>(from)] = static_cast<uint8_t>(spare);
    }
    for (int to = first; to < last; ++to) {
        DrawnCell* row = DrawnRow(surface, to);
        CopyCells(row, beside[to], left);
        CopyCells(row + right, beside[to] + right, kDrawnCols - right);
    }
}

const PlatformBackend& DrawnSurfaceBackend() {
    static const PlatformBackend table = MakeDrawnBackend();
    return table;
}

HWND DrawnWindow(DrawnSurface* surface) {
    return reinterpret_cast<HWND>(surface);
}

std::string DescribeDrawnRow(const DrawnSurface& surface, int row) {
    std::string out;
    if (row < 0 || row >= kDrawnRows) return out;
    const DrawnCell* cells = DrawnRow(surface, row);
    for (int c = 0; c < kDrawnCols; ++c) {
        const DrawnCell& cell = cells[c];
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%02X%c/%06X/%06X ", cell.ch, "slr"[cell.piece % 3],
                      static_cast<unsigned>(cell.text & 0xFFFFFF),
                      static_cast<unsigned>(cell.back & 0xFFFFFF));
        out += buffer;
    }
    return out;
}
