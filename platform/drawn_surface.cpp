#include "platform/drawn_surface.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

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

constexpr uint64_t ColoursOf(COLORREF text, COLORREF back) {
    return DrawnColours(text, back);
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
    if (k == n) return leads;
    if (n >= 16) {
        // The last few as part of the last sixteen.
        return leads | uint64_t{LeadBits(b + n - 16)} << (n - 16);
    }
    if (n >= 8) {
        // Eight and the last eight, side by side.
        uint8_t both[16];
        std::memcpy(both, b, 8);
        std::memcpy(both + 8, b + n - 8, 8);
        const uint32_t bits = LeadBits(both);
        return (bits & 0xFF) | uint64_t{bits >> 8} << (n - 8);
    }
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
inline uint64_t LeftHalves(const uint8_t* b, int n, bool more) {
    uint64_t leads = LeadMask(b, n);
    // A lead byte with nothing behind it is a glyph of its own.
    if (!more) leads &= ~(uint64_t{1} << (n - 1));
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t starts = leads & ~(leads << 1);
    const uint64_t evenRows = leads & ~(leads + (starts & kEven));
    return (evenRows & kEven) | (leads & ~evenRows & ~kEven);
}

inline bool StoreGlyphs(DrawnCell* cells, const uint8_t* b, int n, bool more, uint64_t colours) {
    const uint64_t lefts = LeftHalves(b, n, more);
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

// The bytes of a run that lie left of the allowed columns are decoded
// without being drawn: returns the index of the first byte on an allowed
// column, negated when the byte before it began a pair whose right half
// lands there (it is drawn, as the right half of that pair).
inline int SkipToAllowed(int start, Columns allowed, const uint8_t* b, int count) {
    if (start >= allowed.first) return 0;
    const int skip = std::min(allowed.first - start, count);
    int i = 0;
    while (i < skip)
        i += (kLeads.lead[b[i]] && i + 1 < count) ? 2 : 1;
    if (i > skip && allowed.first - start < count && allowed.first < allowed.last) return -i;
    return i;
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
    const int i0 = SkipToAllowed(start, allowed, b, count);
    int i = i0 < 0 ? -i0 : i0;
    if (i0 < 0) {
        // The pair begun before the clip: its right half is allowed.
        Store(&cells[start + i - 1], Head(b[i - 1], b[i - 2], kDrawnRight), colours);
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

// The model's planes, a run at a time: runs are a few cells to a row, so
// the moves are of 16 and 8 bytes, the last one overlapping the one before
// when the count is not a multiple.
// Returns whether any byte copied has its top bit set.
inline bool CopyBytes(uint8_t* to, const uint8_t* from, int n) {
    uint64_t high = 0;
    auto move8 = [&](int k) {
        uint64_t word;
        std::memcpy(&word, from + k, 8);
        std::memcpy(to + k, &word, 8);
        high |= word;
    };
    if (n >= 16) {
        for (int k = 0; k + 16 < n; k += 16) {
            move8(k);
            move8(k + 8);
        }
        move8(n - 16);
        move8(n - 8);
    } else if (n >= 8) {
        move8(0);
        move8(n - 8);
    } else {
        for (int k = 0; k < n; ++k) {
            to[k] = from[k];
            high |= from[k];
        }
    }
    return (high & 0x8080808080808080ull) != 0;
}

// n words, four to a 16-byte store.
inline void FillLooks(uint32_t* to, uint32_t look, int n) {
    const uint32_t four[4] = {look, look, look, look};
    if (n >= 4) {
        for (int k = 0; k + 8 < n; k += 8) {
            std::memcpy(to + k, four, 16);
            std::memcpy(to + k + 4, four, 16);
        }
        // The last one to eight: one store, or two.
        if (n % 8 > 4 || n % 8 == 0) std::memcpy(to + (n >= 8 ? n - 8 : 0), four, 16);
        std::memcpy(to + n - 4, four, 16);
    } else {
        for (int k = 0; k < n; ++k)
            to[k] = look;
    }
}

constexpr uint32_t LookOf(uint32_t number, uint8_t other, DrawnPiece piece) {
    return number | uint32_t{other} << 16 | uint32_t{piece} << 24;
}

// Draw, into the model's planes: every cell of the run takes its byte and
// the colours numbered number, and is a single cell unless it is a half of
// a pair.
void ModelDraw(DrawnModelRow& row, int start, Columns allowed, const uint8_t* b, int count,
               uint32_t number) {
    if (count == 1) {
        if (start >= allowed.first && start < allowed.last) {
            row.ch[start] = b[0];
            row.look[start] = number;
        }
        return;
    }
    const int i0 = SkipToAllowed(start, allowed, b, count);
    int i = i0 < 0 ? -i0 : i0;
    if (i0 < 0) {
        row.ch[start + i - 1] = b[i - 1];
        row.look[start + i - 1] = LookOf(number, b[i - 2], kDrawnRight);
    }
    const int end = std::min(count, allowed.last - start);
    if (i >= end) return;
    // From here the bytes, their count and the cells are taken from the
    // first allowed cell on (start may lie left of the row).
    const int first = start + i;
    const int stop = end - i;
    b += i;
    count -= i;
    FillLooks(row.look + first, number, stop);
    // Without a lead byte among them every cell is a single one.
    if (!CopyBytes(row.ch + first, b, stop)) return;
    // The pairs, sixty-four bytes at a time, each part beginning on a whole
    // glyph; a pair that ends a part has its right half first in the next.
    uint32_t* const look = row.look + first;
    const uint32_t left = LookOf(number, 0, kDrawnLeft);
    const uint32_t right = LookOf(number, 0, kDrawnRight);
    i = 0;
    while (i < stop) {
        const int m = std::min(stop - i, 64);
        uint64_t lefts = LeftHalves(b + i, m, i + m < count);
        const bool endsOnLeft = ((lefts >> (m - 1)) & 1) != 0;
        if (endsOnLeft) {
            // The right half, when allowed, is the cell after the part.
            look[i + m - 1] = left | uint32_t{b[i + m]} << 16;
            if (i + m < stop) look[i + m] = right | uint32_t{b[i + m - 1]} << 16;
            lefts &= ~(uint64_t{1} << (m - 1));
        }
        for (; lefts != 0; lefts &= lefts - 1) {
            const int k = i + std::countr_zero(lefts);
            look[k] = left | uint32_t{b[k + 1]} << 16;
            look[k + 1] = right | uint32_t{b[k]} << 16;
        }
        i += endsOnLeft ? m + 1 : m;
    }
}

void DrawAt(DrawnSurface& surface, int row, int start, Columns allowed, const uint8_t* b, int count,
            uint64_t colours) {
    Draw(DrawnRow(surface, row), start, allowed, b, count, colours);
}

// Whether the last of the first n bytes of a run (which has more) begins a
// pair, as Draw decodes the run: a part of 64 at a time.
bool EndsOnLeftHalf(const uint8_t* b, int n) {
    int i = 0;
    for (;;) {
        const int m = std::min(n - i, 64);
        const bool onLeft = (LeftHalves(b + i, m, true) >> (m - 1) & 1) != 0;
        if (i + m == n) return onLeft;
        // A pair that ends the part has its right half first in the next.
        i += onLeft ? m + 1 : m;
        if (i >= n) return false;
    }
}

// The columns of the screen, which a row keeps runs on for later.
constexpr int kLaterCols = kDrawnCols - 2;

// Bits a to b - 1 of a word; none when b <= a.
constexpr uint64_t SpanBits(int a, int b) {
    return a >= b ? 0 : (~uint64_t{0} >> (64 - (b - a))) << a;
}

// Writes the runs kept row k keeps for later: from the last back, a run is
// written when it covers a cell that no run after it covers, and those are
// written in their order, as they were drawn.
void SettleKeptRow(DrawnModel& model, int k) {
    if (model.later.pending == 0) return;
    DrawnModelLater& later = (*model.later.rows)[static_cast<size_t>(k)];
    const int n = later.runs;
    if (n == 0) return;
    uint64_t live = 0;
    uint64_t covered[2] = {0, 0};  // columns 0-63, 64-79
    for (int i = n - 1; i >= 0; --i) {
        const DrawnModelRun& run = later.run[i];
        const int end = run.col + run.cells;
        const uint64_t low = SpanBits(run.col, std::min(end, 64));
        const uint64_t high = SpanBits(std::max<int>(run.col, 64) - 64, std::max(end, 64) - 64);
        if (((low & ~covered[0]) | (high & ~covered[1])) == 0) continue;
        live |= uint64_t{1} << i;
        covered[0] |= low;
        covered[1] |= high;
        if (covered[0] == ~uint64_t{0} && covered[1] == SpanBits(0, kLaterCols - 64)) break;
    }
    DrawnModelRow& row = model.kept[k];
    for (; live != 0; live &= live - 1) {
        const DrawnModelRun& run = later.run[std::countr_zero(live)];
        ModelDraw(row, run.col, Columns{0, kLaterCols}, later.bytes + run.offset, run.length,
                  run.number);
    }
    model.later.pending -= n;
    later.runs = later.used = 0;
}

// Forgets the runs kept row k keeps for later (its cells are written over).
void DropLater(DrawnModel& model, int k) {
    if (model.later.pending == 0) return;
    DrawnModelLater& later = (*model.later.rows)[static_cast<size_t>(k)];
    model.later.pending -= later.runs;
    later.runs = later.used = 0;
}

void SettleAll(DrawnModel& model) {
    for (int k = 0; k < kDrawnRows && model.later.pending != 0; ++k)
        SettleKeptRow(model, k);
}

// The part of a run on the screen's columns of kept row k, kept for later.
void KeepForLater(DrawnModel& model, int k, int start, const uint8_t* b, int count,
                  uint32_t number) {
    if (!model.later.rows) {
        // Not zeroed: a row's counts say what it holds.
        model.later.rows.reset(new std::array<DrawnModelLater, kDrawnRows>);
        for (DrawnModelLater& later : *model.later.rows)
            later.runs = later.used = 0;
    }
    DrawnModelLater& later = (*model.later.rows)[static_cast<size_t>(k)];
    if (later.runs == kDrawnModelRunsLater) SettleKeptRow(model, k);
    const int cells = std::min(count, kLaterCols - start);
    // The byte after column 79 decides whether the byte there begins a pair.
    const int length = count > cells ? cells + 1 : cells;
    later.run[later.runs++] =
        DrawnModelRun{static_cast<int16_t>(start), static_cast<uint8_t>(cells),
                      static_cast<uint8_t>(length), later.used, number};
    std::memcpy(later.bytes + later.used, b, static_cast<size_t>(length));
    later.used = static_cast<uint16_t>(later.used + length);
    ++model.later.pending;
}

void DrawAt(DrawnModel& model, int row, int start, Columns allowed, const uint8_t* b, int count,
            uint64_t colours) {
    const uint32_t number = DrawnModelColours(model, colours);
    const int k = model.rowAt[static_cast<size_t>(row)];
    if (allowed.first == 0 && allowed.last == kDrawnCols && start >= 0) {
        // The part on the screen later, the columns right of it now.
        if (start >= kLaterCols) {
            ModelDraw(model.kept[k], start, allowed, b, count, number);
            return;
        }
        KeepForLater(model, k, start, b, count, number);
        if (start + count > kLaterCols) {
            // From the glyph the run has in column 80: the right half of a
            // pair begun in column 79, or one of its own.
            const int n = kLaterCols - start;  // the bytes on the screen
            const int from = EndsOnLeftHalf(b, n) ? n - 1 : n;
            ModelDraw(model.kept[k], start + from, Columns{kLaterCols, kDrawnCols}, b + from,
                      count - from, number);
        }
        return;
    }
    SettleKeptRow(model, k);
    ModelDraw(model.kept[k], start, allowed, b, count, number);
}

template <class Surface>
void DrawOnRow(Surface& surface, int x, int y, const char* bytes, int count, uint64_t colours) {
    const int row = FloorDiv(y, surface.cellHeight);
    if (row < 0 || row >= kDrawnRows || bytes == nullptr || count <= 0) return;
    DrawAt(surface, row, FloorDiv(x, surface.cellWidth), Columns{0, kDrawnCols},
           reinterpret_cast<const uint8_t*>(bytes), count, colours);
}

template <class Surface>
void DrawOnRowClipped(Surface& surface, int x, int y, const RECT& clip, const char* bytes,
                      int count, uint64_t colours) {
    const int w = surface.cellWidth;
    const int h = surface.cellHeight;
    const int row = FloorDiv(y, h);
    if (row < 0 || row >= kDrawnRows || bytes == nullptr || count <= 0) return;
    if (clip.top > row * h || clip.bottom < (row + 1) * h) return;
    const Columns allowed{std::max(CeilDiv(clip.left, w), 0),
                          std::min(FloorDiv(clip.right, w), kDrawnCols)};
    DrawAt(surface, row, FloorDiv(x, w), allowed, reinterpret_cast<const uint8_t*>(bytes), count,
           colours);
}

}  // namespace

namespace {

// The columns first to last (one past) of a row, from another row.
inline void MoveColumns(DrawnCell* to, const DrawnCell* from, int first, int last) {
    for (int k = first; k < last; ++k)
        to[k] = from[k];
}

inline void MoveColumns(DrawnModelRow& to, const DrawnModelRow& from, int first, int last) {
    if (last - first == 2) {
        // Mostly the two columns right of the screen: kept out of a call to memcpy.
        std::memcpy(to.ch + first, from.ch + first, 2);
        std::memcpy(to.look + first, from.look + first, 8);
        return;
    }
    if (last - first < 2) {
        if (last > first) {
            to.ch[first] = from.ch[first];
            to.look[first] = from.look[first];
        }
        return;
    }
    std::memcpy(to.ch + first, from.ch + first, static_cast<size_t>(last - first));
    std::memcpy(to.look + first, from.look + first,
                sizeof(uint32_t) * static_cast<size_t>(last - first));
}

DrawnCell* Shown(DrawnSurface& surface, int r) {
    return DrawnRow(surface, r);
}

DrawnModelRow& Shown(DrawnModel& model, int r) {
    return DrawnModelRowAt(model, r);
}

// The two columns right of the screen, as words.
struct Beside {
    uint16_t ch;
    uint64_t look;
};

inline Beside BesideOf(const DrawnModelRow& row) {
    Beside b;
    std::memcpy(&b.ch, row.ch + kDrawnCols - 2, 2);
    std::memcpy(&b.look, row.look + kDrawnCols - 2, 8);
    return b;
}

inline void PutBeside(DrawnModelRow& row, const Beside& b) {
    std::memcpy(row.ch + kDrawnCols - 2, &b.ch, 2);
    std::memcpy(row.look + kDrawnCols - 2, &b.look, 8);
}

// The wide scroll below, for the scroll of every line end and line insertion
// or deletion: a rectangle of all columns but the two right of the screen,
// down to the last row, moved one row. Every row keeps its two columns
// beside, so they move against the rows, one row along. False for any other.
bool ScrollScreenRows(DrawnModel& model, int top, int bottom, int rows, int first, int last) {
    if (bottom != kDrawnRows || (rows == -1 ? last != kDrawnRows - 1 : rows != 1)) return false;
    const std::array<uint8_t, kDrawnRows> before = model.rowAt;
    auto kept = [&](int r) -> DrawnModelRow& { return model.kept[before[static_cast<size_t>(r)]]; };
    constexpr int kLast = kDrawnRows - 1;
    if (rows < 0) {
        // Rows first to 24 take the rows below them; row 25 keeps what it
        // showed, in the kept row of first, which nothing shows any more.
        const Beside saved = BesideOf(kept(first));
        SettleKeptRow(model, before[kLast]);
        DropLater(model, before[static_cast<size_t>(first)]);
        kept(first) = kept(kLast);
        for (int to = kLast - 1; to > first; --to)
            PutBeside(kept(to + 1), BesideOf(kept(to)));
        PutBeside(kept(first + 1), saved);
        std::memmove(model.rowAt.data() + first, before.data() + first + 1,
                     static_cast<size_t>(kLast - first));
        model.rowAt[kLast] = before[static_cast<size_t>(first)];
        return true;
    }
    // Rows top + 1 to 25 take the rows above them; row top keeps what it
    // showed, in the kept row of 25.
    const Beside saved = BesideOf(kept(kLast));
    SettleKeptRow(model, before[static_cast<size_t>(top)]);
    DropLater(model, before[kLast]);
    kept(kLast) = kept(top);
    for (int to = top + 1; to < kLast; ++to)
        PutBeside(kept(to - 1), BesideOf(kept(to)));
    PutBeside(kept(kLast - 1), saved);
    std::memmove(model.rowAt.data() + top + 1, before.data() + top,
                 static_cast<size_t>(kLast - top));
    model.rowAt[static_cast<size_t>(top)] = before[kLast];
    return true;
}

// ScrollWindow on a surface or a model.
template <class Surface>
void ScrollRows(Surface& surface, int dy, const RECT& rect) {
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
    if constexpr (std::is_same_v<Surface, DrawnModel>) {
        if (2 * (right - left) <= kDrawnCols) SettleAll(surface);
    }
    if (2 * (right - left) <= kDrawnCols) {
        // A narrow rectangle: its cells are fewer than the rest of the rows'.
        auto move = [&](int to) {
            MoveColumns(Shown(surface, to), Shown(surface, to - rows), left, right);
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
    if constexpr (std::is_same_v<Surface, DrawnModel>) {
        if (left == 0 && right == kDrawnCols - 2 &&
            ScrollScreenRows(surface, top, bottom, rows, first, last))
            return;
        SettleAll(surface);
    }
    const std::array<uint8_t, kDrawnRows> before = surface.rowAt;
    std::remove_cvref_t<decltype(surface.kept[0])> beside[kDrawnRows];
    for (int to = first; to < last; ++to) {
        const auto& row = surface.kept[before[static_cast<size_t>(to)]];
        if (left > 0) MoveColumns(beside[to], row, 0, left);
        if (right < kDrawnCols) MoveColumns(beside[to], row, right, kDrawnCols);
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
        std::memcpy(&surface.kept[spare], &surface.kept[before[static_cast<size_t>(from)]],
                    sizeof surface.kept[spare]);
        surface.rowAt[static_cast<size_t>(from)] = static_cast<uint8_t>(spare);
    }
    for (int to = first; to < last; ++to) {
        if (left > 0) MoveColumns(Shown(surface, to), beside[to], 0, left);
        if (right < kDrawnCols) MoveColumns(Shown(surface, to), beside[to], right, kDrawnCols);
    }
}

// The colours are kept as a cell stores them, and set by writing the whole
// word: a drawing call reads them as one word, which a store of half of it
// just before would make wait.
template <class Surface>
struct DrawnContext {
    Surface* surface;
    uint64_t colours;
};

template <class Surface>
DrawnContext<Surface> g_context;

constexpr bool kTextLow = std::endian::native == std::endian::little;

COLORREF TextOf(uint64_t colours) {
    return static_cast<COLORREF>(kTextLow ? colours : colours >> 32);
}
COLORREF BackOf(uint64_t colours) {
    return static_cast<COLORREF>(kTextLow ? colours >> 32 : colours);
}

// The drawing calls onto a window that is a Surface (a DrawnSurface or a
// DrawnModel).
template <class Surface>
HDC GetDCOf(HWND window) {
    g_context<Surface> =
        DrawnContext<Surface>{reinterpret_cast<Surface*>(window), ColoursOf(0, RGB(255, 255, 255))};
    return reinterpret_cast<HDC>(&g_context<Surface>);
}

template <class Surface>
COLORREF SetTextColorOf(COLORREF colour) {
    const uint64_t colours = g_context<Surface>.colours;
    g_context<Surface>.colours = ColoursOf(colour, BackOf(colours));
    return TextOf(colours);
}

template <class Surface>
COLORREF SetBkColorOf(COLORREF colour) {
    const uint64_t colours = g_context<Surface>.colours;
    g_context<Surface>.colours = ColoursOf(TextOf(colours), colour);
    return BackOf(colours);
}

template <class Surface>
BOOL TextOutOf(int x, int y, const char* bytes, int count) {
    const DrawnContext<Surface>& context = g_context<Surface>;
    if (context.surface != nullptr)
        DrawOnRow(*context.surface, x, y, bytes, count, context.colours);
    return TRUE;
}

template <class Surface>
BOOL ExtTextOutOf(int x, int y, UINT options, const RECT* rect, const char* bytes, int count) {
    const DrawnContext<Surface>& context = g_context<Surface>;
    if (context.surface == nullptr) return TRUE;
    if ((options & ETO_CLIPPED) != 0 && rect != nullptr) {
        DrawOnRowClipped(*context.surface, x, y, *rect, bytes, count, context.colours);
    } else {
        DrawOnRow(*context.surface, x, y, bytes, count, context.colours);
    }
    return TRUE;
}

template <class Surface>
void ScrollOf(HWND window, int dy, const RECT* rect) {
    auto* surface = reinterpret_cast<Surface*>(window);
    if (surface == nullptr) return;
    const RECT whole{0, 0, kDrawnCols * surface->cellWidth, kDrawnRows * surface->cellHeight};
    ScrollRows(*surface, dy, rect != nullptr ? *rect : whole);
}

bool IsModelContext(HDC context) {
    return reinterpret_cast<void*>(context) == &g_context<DrawnModel>;
}

}  // namespace

// A window is a surface, or a model while the model's implementation is
// installed (the timeline's indexing).
HDC DrawnGetDC(HWND window) {
    return DrawnModelOf(window) != nullptr ? GetDCOf<DrawnModel>(window)
                                           : GetDCOf<DrawnSurface>(window);
}

COLORREF DrawnSetTextColor(HDC context, COLORREF colour) {
    return IsModelContext(context) ? SetTextColorOf<DrawnModel>(colour)
                                   : SetTextColorOf<DrawnSurface>(colour);
}

COLORREF DrawnSetBkColor(HDC context, COLORREF colour) {
    return IsModelContext(context) ? SetBkColorOf<DrawnModel>(colour)
                                   : SetBkColorOf<DrawnSurface>(colour);
}

BOOL DrawnContextTextOut(HDC context, int x, int y, const char* bytes, int count) {
    return IsModelContext(context) ? TextOutOf<DrawnModel>(x, y, bytes, count)
                                   : TextOutOf<DrawnSurface>(x, y, bytes, count);
}

BOOL DrawnContextExtTextOut(HDC context, int x, int y, UINT options, const RECT* rect,
                            const char* bytes, int count, const int*) {
    return IsModelContext(context) ? ExtTextOutOf<DrawnModel>(x, y, options, rect, bytes, count)
                                   : ExtTextOutOf<DrawnSurface>(x, y, options, rect, bytes, count);
}

void DrawnWindowScroll(HWND window, int, int dy, const RECT* rect, const RECT*) {
    if (DrawnModelOf(window) != nullptr) {
        ScrollOf<DrawnModel>(window, dy, rect);
    } else {
        ScrollOf<DrawnSurface>(window, dy, rect);
    }
}

namespace {

template <class Surface>
PlatformBackend MakeDrawnBackend() {
    PlatformBackend b = HeadlessPlatformBackend();
    b.getDC = GetDCOf<Surface>;
    b.setTextColor = [](HDC, COLORREF colour) { return SetTextColorOf<Surface>(colour); };
    b.setBkColor = [](HDC, COLORREF colour) { return SetBkColorOf<Surface>(colour); };
    b.textOut = [](HDC, int x, int y, const char* bytes, int count) {
        return TextOutOf<Surface>(x, y, bytes, count);
    };
    b.extTextOut = [](HDC, int x, int y, UINT options, const RECT* rect, const char* bytes,
                      int count, const int*) {
        return ExtTextOutOf<Surface>(x, y, options, rect, bytes, count);
    };
    b.scrollWindow = [](HWND window, int, int dy, const RECT* rect, const RECT*) {
        ScrollOf<Surface>(window, dy, rect);
    };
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

namespace {

// FNV-1a over each cell's head and colours, row by row, in four lanes (a
// cell's column modulo 4) so that neighbouring cells' multiplications do not
// wait for each other; the lanes are folded at the end.
//
// The two digests read only the fixed arrays of a surface or a model, at
// rows they check and, for a model, palette numbers they check, so
// AddressSanitizer's check of every byte, most of a fuzzing run's time, is
// left out of them and of what they call.
#define VIDRO_DIGEST_CODE __attribute__((no_sanitize("address")))

constexpr uint64_t kDigestPrime = 0x100000001B3ull;
constexpr uint64_t kDigestBasis = 0xCBF29CE484222325ull;

struct Lanes {
    uint64_t a = kDigestBasis, b = kDigestBasis ^ 1, c = kDigestBasis ^ 2, d = kDigestBasis ^ 3;
};

VIDRO_DIGEST_CODE inline uint64_t Mix(uint64_t value, uint32_t head, uint64_t colours) {
    return ((value ^ head) * kDigestPrime ^ colours) * kDigestPrime;
}

VIDRO_DIGEST_CODE inline uint64_t Fold(const Lanes& lanes) {
    uint64_t value = kDigestBasis;
    for (uint64_t lane : {lanes.a, lanes.b, lanes.c, lanes.d})
        value = (value ^ lane) * kDigestPrime;
    return value;
}

// A surface's cell as Store wrote it; its unused byte is not part of it.
VIDRO_DIGEST_CODE inline uint64_t MixCell(uint64_t value, const DrawnCell& cell) {
    uint32_t head;
    uint64_t colours;
    std::memcpy(&head, &cell, 4);
    std::memcpy(&colours, reinterpret_cast<const unsigned char*>(&cell) + 4, 8);
    return Mix(value, head & 0xFFFFFFu, colours);
}

}  // namespace

VIDRO_DIGEST_CODE uint64_t DrawnCellsDigest(const DrawnSurface& surface) {
    static_assert(kDrawnCols % 4 == 2);
    Lanes lanes;
    for (int r = 0; r < kDrawnRows; ++r) {
        const size_t k = surface.rowAt[static_cast<size_t>(r)];
        if (k >= kDrawnRows) __builtin_trap();
        const DrawnCell* row = surface.kept[k];
        int c = 0;
        for (; c + 4 <= kDrawnCols; c += 4) {
            lanes.a = MixCell(lanes.a, row[c]);
            lanes.b = MixCell(lanes.b, row[c + 1]);
            lanes.c = MixCell(lanes.c, row[c + 2]);
            lanes.d = MixCell(lanes.d, row[c + 3]);
        }
        lanes.a = MixCell(lanes.a, row[c]);
        lanes.b = MixCell(lanes.b, row[c + 1]);
    }
    return Fold(lanes);
}

void DrawnTextOut(DrawnSurface& surface, int x, int y, const char* bytes, int count, COLORREF text,
                  COLORREF back) {
    DrawOnRow(surface, x, y, bytes, count, ColoursOf(text, back));
}

void DrawnTextOutClipped(DrawnSurface& surface, int x, int y, const RECT& clip, const char* bytes,
                         int count, COLORREF text, COLORREF back) {
    DrawOnRowClipped(surface, x, y, clip, bytes, count, ColoursOf(text, back));
}

void DrawnScrollWindow(DrawnSurface& surface, int dy, const RECT& rect) {
    ScrollRows(surface, dy, rect);
}

const PlatformBackend& DrawnSurfaceBackend() {
    static const PlatformBackend table = MakeDrawnBackend<DrawnSurface>();
    return table;
}

uint32_t AddDrawnModelColours(DrawnModel& model, uint64_t colours) {
    auto known = std::find(model.palette.begin(), model.palette.end(), colours);
    if (known == model.palette.end()) {
        if (model.palette.size() > 0xFFFF) {
            // Full: only the colours that show are kept, renumbered.
            SettleAll(model);
            std::vector<uint64_t> kept;
            std::vector<uint32_t> renumbered(model.palette.size(), UINT32_MAX);
            for (uint8_t k : model.rowAt) {
                for (uint32_t& look : model.kept[k].look) {
                    uint32_t& number = renumbered[look & 0xFFFF];
                    if (number == UINT32_MAX) {
                        number = static_cast<uint32_t>(kept.size());
                        kept.push_back(model.palette[look & 0xFFFF]);
                    }
                    look = (look & 0xFFFF0000u) | number;
                }
            }
            model.palette = std::move(kept);
            model.recentNumber.fill(UINT32_MAX);
        }
        model.palette.push_back(colours);
        known = model.palette.end() - 1;
    }
    const uint32_t number = static_cast<uint32_t>(known - model.palette.begin());
    const size_t slot = DrawnModelSlot(colours);
    model.recent[slot] = colours;
    model.recentNumber[slot] = number;
    return number;
}

void ClearDrawnModel(DrawnModel& model, int16_t cellWidth, int16_t cellHeight) {
    model.cellWidth = cellWidth > 0 ? cellWidth : 1;
    model.cellHeight = cellHeight > 0 ? cellHeight : 1;
    model.rowAt = DrawnRowsInOrder();
    model.palette.clear();
    model.recentNumber.fill(UINT32_MAX);
    for (int k = 0; k < kDrawnRows; ++k)
        DropLater(model, k);
    const uint32_t blank = AddDrawnModelColours(model, ColoursOf(RGB(255, 255, 255), RGB(0, 0, 0)));
    for (DrawnModelRow& row : model.kept) {
        std::memset(row.ch, ' ', sizeof row.ch);
        FillLooks(row.look, blank, kDrawnCols);
    }
}

void FillDrawnModel(DrawnModel& model, int rows, int cols, uint8_t ch, uint64_t colours) {
    rows = std::min(rows, kDrawnRows);
    cols = std::min(cols, kDrawnCols);
    if (cols <= 0) return;
    const uint32_t number = DrawnModelColours(model, colours);
    for (int r = 0; r < rows; ++r) {
        // Runs kept for later that the fill covers whole are dropped.
        const int k = model.rowAt[static_cast<size_t>(r)];
        if (cols >= kLaterCols) {
            DropLater(model, k);
        } else {
            SettleKeptRow(model, k);
        }
        DrawnModelRow& row = DrawnModelRowAt(model, r);
        std::memset(row.ch, ch, static_cast<size_t>(cols));
        FillLooks(row.look, number, cols);
    }
}

void SettleDrawnModelRow(DrawnModel& model, int r) {
    SettleKeptRow(model, model.rowAt[static_cast<size_t>(r)]);
}

void SettleDrawnModel(DrawnModel& model) {
    SettleAll(model);
}

void CopyDrawnModel(DrawnModel& model, DrawnSurface& surface) {
    SettleAll(model);
    surface.cellWidth = model.cellWidth;
    surface.cellHeight = model.cellHeight;
    surface.rowAt = DrawnRowsInOrder();
    for (int r = 0; r < kDrawnRows; ++r) {
        const DrawnModelRow& from = model.kept[model.rowAt[static_cast<size_t>(r)]];
        DrawnCell* to = surface.kept[r];
        for (int c = 0; c < kDrawnCols; ++c) {
            const uint32_t look = from.look[c];
            Store(to + c, from.ch[c] | (look >> 8 & 0xFFFF00u), model.palette[look & 0xFFFF]);
        }
    }
}

void ModelOfDrawnSurface(const DrawnSurface& surface, DrawnModel& model) {
    ClearDrawnModel(model, surface.cellWidth, surface.cellHeight);
    for (int r = 0; r < kDrawnRows; ++r) {
        const DrawnCell* from = DrawnRow(surface, r);
        DrawnModelRow& to = model.kept[r];
        for (int c = 0; c < kDrawnCols; ++c) {
            const DrawnCell& cell = from[c];
            to.ch[c] = cell.ch;
            to.look[c] = LookOf(DrawnModelColours(model, ColoursOf(cell.text, cell.back)),
                                cell.other, static_cast<DrawnPiece>(cell.piece));
        }
    }
}

VIDRO_DIGEST_CODE uint64_t DrawnModelDigest(DrawnModel& model) {
    SettleAll(model);
    const uint64_t* palette = model.palette.data();
    const size_t colours = model.palette.size();
    // A model's cell as CopyDrawnModel makes it.
    const auto mix = [palette, colours](uint64_t value, const DrawnModelRow& row,
                                        int c) VIDRO_DIGEST_CODE {
        const uint32_t look = row.look[c];
        if ((look & 0xFFFF) >= colours) __builtin_trap();
        return Mix(value, row.ch[c] | (look >> 8 & 0xFFFF00u), palette[look & 0xFFFF]);
    };
    Lanes lanes;
    for (int r = 0; r < kDrawnRows; ++r) {
        const size_t k = model.rowAt[static_cast<size_t>(r)];
        if (k >= kDrawnRows) __builtin_trap();
        const DrawnModelRow& row = model.kept[k];
        int c = 0;
        for (; c + 4 <= kDrawnCols; c += 4) {
            lanes.a = mix(lanes.a, row, c);
            lanes.b = mix(lanes.b, row, c + 1);
            lanes.c = mix(lanes.c, row, c + 2);
            lanes.d = mix(lanes.d, row, c + 3);
        }
        lanes.a = mix(lanes.a, row, c);
        lanes.b = mix(lanes.b, row, c + 1);
    }
    return Fold(lanes);
}

void DrawModelText(DrawnModel& model, int row, int col, const char* bytes, int count,
                   uint64_t colours) {
    if (row < 0 || row >= kDrawnRows || bytes == nullptr || count <= 0) return;
    DrawAt(model, row, col, Columns{0, kDrawnCols}, reinterpret_cast<const uint8_t*>(bytes), count,
           colours);
}

namespace {
// Not a function's static: DrawnModelOf compares its address on every run.
const PlatformBackend g_modelBackend = MakeDrawnBackend<DrawnModel>();
}  // namespace

const PlatformBackend& DrawnModelBackend() {
    return g_modelBackend;
}

HWND DrawnModelWindow(DrawnModel* model) {
    return reinterpret_cast<HWND>(model);
}

DrawnModel* DrawnModelOf(HWND window) {
    return &CurrentPlatformBackend() == &g_modelBackend ? reinterpret_cast<DrawnModel*>(window)
                                                        : nullptr;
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
