#include "screen/put_text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
#include <emmintrin.h>
#endif

#include "platform/drawn_surface.h"
#include "screen/colour.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

namespace {

// The run in one piece on its row, also where it passes column 79, in the
// current colours; then, for a repair, the blank at blankX.
void DrawRun(HWND window, int x, int y, const char* bytes, int count, bool repair, int blankX) {
    HDC context = GetDC(window);
    HGDIOBJ displaced = SelectObject(context, g_fontState.font);
    SetTextColor(context, ToColorRef(g_terminal.fg));
    SetBkColor(context, ToColorRef(g_terminal.bg));
    TextOut(context, x, y, bytes, count);
    if (repair) TextOut(context, blankX, y, " ", 1);
    DeleteObject(displaced);
    ReleaseDC(window, context);
}

// Storing the cells of the runs is most of what playing a file costs, and
// the number of stores decides it: one store a member would be seven.
//
// On a little-endian machine a cell is two overlapping 8-byte words: the
// character with the foreground (bytes 0-7), then the foreground's blue with
// the background (bytes 6-13).
constexpr bool kWordStores = std::endian::native == std::endian::little;
static_assert(!kWordStores ||
              (sizeof(Cell) == 14 && offsetof(Cell, fg) == 2 && offsetof(Cell, bg) == 8));

struct CellWords {
    uint64_t head;  // the padding byte 0 and no character yet
    uint64_t tail;
};

uint64_t Half(int16_t value, int shift) {
    return uint64_t{static_cast<uint16_t>(value)} << shift;
}

CellWords WordsOf(const Rgb& fg, const Rgb& bg) {
    return CellWords{Half(fg.red, 16) | Half(fg.green, 32) | Half(fg.blue, 48),
                     Half(fg.blue, 0) | Half(bg.red, 16) | Half(bg.green, 32) | Half(bg.blue, 48)};
}

void StoreByWords(Cell* cell, const uint8_t* text, long count, const Rgb& fg, const Rgb& bg) {
    const CellWords words = WordsOf(fg, bg);
    for (; count > 0; --count, ++cell, ++text) {
        const uint64_t head = words.head | *text;
        auto* bytes = reinterpret_cast<unsigned char*>(cell);
        std::memcpy(bytes, &head, 8);
        std::memcpy(bytes + 6, &words.tail, 8);
    }
}

#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
// With SSE2 (every x86-64 has it) eight cells, 112 bytes, are seven 16-byte
// stores. A cell is seven 16-bit halves (the character with the padding
// byte, three of foreground, three of background), so eight cells are that
// pattern repeated, and each of the seven vectors is the one before it moved
// along by a half.
struct EightCells {
    __m128i v[7];
};

// Built in registers from the two words: a vector put together through
// memory would wait on the stores of its halves.
EightCells EightCellsOf(const CellWords& words) {
    // Halves 0-3 are the head (the character half is 0), 4-6 the background.
    const __m128i v0 =
        _mm_set_epi64x(static_cast<int64_t>(words.tail >> 16), static_cast<int64_t>(words.head));
    // Vector i starts at half i of the pattern: v0 moved down by i halves,
    // with its halves 1..i moved up behind. Half 0 is 0 in both, so the two
    // parts can be put together with an or.
    EightCells e;
    e.v[0] = v0;
    e.v[1] = _mm_or_si128(_mm_srli_si128(v0, 2), _mm_slli_si128(v0, 12));
    e.v[2] = _mm_or_si128(_mm_srli_si128(v0, 4), _mm_slli_si128(v0, 10));
    e.v[3] = _mm_or_si128(_mm_srli_si128(v0, 6), _mm_slli_si128(v0, 8));
    e.v[4] = _mm_or_si128(_mm_srli_si128(v0, 8), _mm_slli_si128(v0, 6));
    e.v[5] = _mm_or_si128(_mm_srli_si128(v0, 10), _mm_slli_si128(v0, 4));
    e.v[6] = _mm_or_si128(_mm_srli_si128(v0, 12), _mm_slli_si128(v0, 2));
    return e;
}

// Cell j begins at half 7j: in vector 7j / 8, at half 7j % 8.
void StoreEight(Cell* at, const uint8_t* text, const EightCells& e) {
    auto* out = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(out + 0, _mm_insert_epi16(_mm_insert_epi16(e.v[0], text[0], 0), text[1], 7));
    _mm_storeu_si128(out + 1, _mm_insert_epi16(e.v[1], text[2], 6));
    _mm_storeu_si128(out + 2, _mm_insert_epi16(e.v[2], text[3], 5));
    _mm_storeu_si128(out + 3, _mm_insert_epi16(e.v[3], text[4], 4));
    _mm_storeu_si128(out + 4, _mm_insert_epi16(e.v[4], text[5], 3));
    _mm_storeu_si128(out + 5, _mm_insert_epi16(e.v[5], text[6], 2));
    _mm_storeu_si128(out + 6, _mm_insert_epi16(e.v[6], text[7], 1));
}
#endif

void StoreCells(Cell* cell, const uint8_t* text, long count, const Rgb& fg, const Rgb& bg) {
#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
    if (count >= 8) {
        // The last eight are stored from the end, over cells already stored
        // with the same bytes, so that no loop runs over the odd cells.
        const EightCells e = EightCellsOf(WordsOf(fg, bg));
        Cell* const lastEight = cell + count - 8;
        for (; cell < lastEight; cell += 8, text += 8)
            StoreEight(cell, text, e);
        StoreEight(lastEight, text - (cell - lastEight), e);
        return;
    }
#endif
    if constexpr (kWordStores) {
        StoreByWords(cell, text, count, fg, bg);
    } else {
        for (; count > 0; --count, ++cell, ++text)
            *cell = Cell{*text, fg, bg};
    }
}

}  // namespace

void PutText(HWND window, const char* bytes, int16_t count) {
    if (count <= 0) return;
    const int16_t c = g_terminal.cursorCol;
    const int16_t r = g_terminal.cursorRow;
    const long p = PlaceOf(r, c);
    const int w = g_cellSize.width;
    const int h = g_cellSize.height;

    // Looked at before the run is stored: did the run end on the first half
    // of a double-byte character?
    const bool orphan = IsLeadByte(CharAt(p + count - 1));

    // Cells are addressed by place, so the part past column 79 goes on in
    // the next row of the buffer; places outside the screen are dropped.
    const long first = std::max(p, 0L);
    const long last = std::min(p + count, static_cast<long>(kScreenCells));
    const long left = std::max(last - first, 0L);
    // A run wholly outside the screen forms no pointer into the cells.
    if (left > 0) {
        StoreCells(g_screen.cells + first, reinterpret_cast<const uint8_t*>(bytes) + (first - p),
                   left, g_terminal.fg, g_terminal.bg);
    }

    // The blank that repairs an orphaned second half is stored white on
    // black, so a repaint shows it black, but drawn in the current colours.
    if (orphan) StoreCell(p + count, BlankCell);
    if (window != nullptr) {
        if (DrawnModel* model = DrawnModelAt(window, w, h)) {
            // No window: the cells DrawRun would draw, written directly.
            const uint64_t colours =
                DrawnColours(ToColorRef(g_terminal.fg), ToColorRef(g_terminal.bg));
            DrawModelText(*model, r, c, bytes, count, colours);
            if (orphan) DrawModelText(*model, r, c + count, " ", 1, colours);
        } else {
            DrawRun(window, c * w, r * h, bytes, count, orphan, (c + count) * w);
        }
    }

    g_terminal.cursorCol = static_cast<int16_t>(c + count);  // wraps as a 16-bit field
}
