#include "platform/drawn_surface.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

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

constexpr bool IsLead(uint8_t ch) {
    return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC);
}

struct LeadTable {
    bool lead[256];
};
constexpr LeadTable MakeLeadTable() {
    LeadTable t{};
    for (int b = 0; b < 256; ++b)
        t.lead[b] = IsLead(static_cast<uint8_t>(b));
    return t;
}
constexpr LeadTable kLeads = MakeLeadTable();

// A cell is written as its first four bytes and the two colours, which are
// the same for the whole run.
static_assert(sizeof(DrawnCell) == 12 && offsetof(DrawnCell, text) == 4);

inline void Store(DrawnCell* cell, uint8_t ch, uint8_t other, uint8_t piece, uint64_t colours) {
    const uint32_t head = uint32_t{ch} | uint32_t{other} << 8 | uint32_t{piece} << 16;
    auto* bytes = reinterpret_cast<unsigned char*>(cell);
    std::memcpy(bytes, &head, 4);
    std::memcpy(bytes + 4, &colours, 8);
}

void Draw(DrawnSurface& surface, int x, int y, const Columns& allowed, const char* bytes, int count,
          COLORREF text, COLORREF back) {
    const int row = FloorDiv(y, surface.cellHeight);
    if (row < 0 || row >= kDrawnRows || bytes == nullptr || count <= 0) return;
    DrawnCell* const cells = surface.cells[row];
    const int start = FloorDiv(x, surface.cellWidth);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    const uint64_t colours = std::endian::native == std::endian::little
                                 ? uint64_t{text} | uint64_t{back} << 32
                                 : uint64_t{text} << 32 | uint64_t{back};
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
            Store(&cells[start + i - 1], b[i - 1], b[i - 2], kDrawnRight, colours);
        }
    }
    const int end = std::min(count, allowed.last - start);
    // Without branches on the bytes, which mix single and double-byte
    // characters unpredictably: a cell is the right half when the one before
    // it began a pair, else the left half when it holds a lead byte with a
    // byte behind it.
    if (i >= end) return;
    // Most runs (blanks, ASCII) hold no byte from 0x80 on: single cells only.
    const int scanned = std::min(end + 1, count);
    uint64_t high = 0;
    int k = i;
    for (; k + 8 <= scanned; k += 8) {
        uint64_t word;
        std::memcpy(&word, b + k, 8);
        high |= word;
    }
    for (; k < scanned; ++k)
        high |= b[k];
    if ((high & 0x8080808080808080ull) == 0) {
        for (; i < end; ++i)
            Store(&cells[start + i], b[i], 0, kDrawnSingle, colours);
        return;
    }
    uint32_t wasLeft = 0;  // the skip above ended on a whole glyph
    for (; i < end; ++i) {
        const uint32_t ch = b[i];
        const uint32_t next = i + 1 < count ? b[i + 1] : 0;
        const uint32_t previous = i > 0 ? b[i - 1] : 0;
        const uint32_t right = wasLeft;
        const uint32_t left = (right ^ 1u) & kLeads.lead[ch] & (i + 1 < count ? 1u : 0u);
        const uint32_t other = (next & (0u - left)) | (previous & (0u - right));
        Store(&cells[start + i], static_cast<uint8_t>(ch), static_cast<uint8_t>(other),
              static_cast<uint8_t>(left | right << 1), colours);
        wasLeft = left;
    }
}

}  // namespace

namespace {

struct DrawnContext {
    DrawnSurface* surface;
    COLORREF text;
    COLORREF back;
};

DrawnContext g_context;

DrawnSurface* SurfaceOf(HWND window) {
    return reinterpret_cast<DrawnSurface*>(window);
}

PlatformBackend MakeDrawnBackend() {
    PlatformBackend b = HeadlessPlatformBackend();
    b.getDC = [](HWND window) -> HDC {
        g_context = DrawnContext{SurfaceOf(window), 0, RGB(255, 255, 255)};
        return reinterpret_cast<HDC>(&g_context);
    };
    b.setTextColor = [](HDC, COLORREF colour) -> COLORREF {
        const COLORREF previous = g_context.text;
        g_context.text = colour;
        return previous;
    };
    b.setBkColor = [](HDC, COLORREF colour) -> COLORREF {
        const COLORREF previous = g_context.back;
        g_context.back = colour;
        return previous;
    };
    b.textOut = [](HDC, int x, int y, const char* bytes, int count) -> BOOL {
        if (g_context.surface != nullptr)
            DrawnTextOut(*g_context.surface, x, y, bytes, count, g_context.text, g_context.back);
        return TRUE;
    };
    b.extTextOut = [](HDC, int x, int y, UINT options, const RECT* rect, const char* bytes,
                      int count, const int*) -> BOOL {
        if (g_context.surface == nullptr) return TRUE;
        if ((options & ETO_CLIPPED) != 0 && rect != nullptr) {
            DrawnTextOutClipped(*g_context.surface, x, y, *rect, bytes, count, g_context.text,
                                g_context.back);
        } else {
            DrawnTextOut(*g_context.surface, x, y, bytes, count, g_context.text, g_context.back);
        }
        return TRUE;
    };
    b.scrollWindow = [](HWND window, int, int dy, const RECT* rect, const RECT*) {
        DrawnSurface* surface = SurfaceOf(window);
        if (surface == nullptr) return;
        const RECT whole{0, 0, kDrawnCols * surface->cellWidth, kDrawnRows * surface->cellHeight};
        DrawnScrollWindow(*surface, dy, rect != nullptr ? *rect : whole);
    };
    return b;
}

}  // namespace

void ClearDrawnSurface(DrawnSurface& surface, int16_t cellWidth, int16_t cellHeight) {
    surface.cellWidth = cellWidth > 0 ? cellWidth : 1;
    surface.cellHeight = cellHeight > 0 ? cellHeight : 1;
    const DrawnCell blank{' ', 0, kDrawnSingle, 0, RGB(255, 255, 255), RGB(0, 0, 0)};
    for (auto& row : surface.cells) {
        for (DrawnCell& cell : row)
            cell = blank;
    }
}

bool SameDrawnCells(const DrawnSurface& a, const DrawnSurface& b) {
    for (int r = 0; r < kDrawnRows; ++r) {
        for (int c = 0; c < kDrawnCols; ++c) {
            if (!(a.cells[r][c] == b.cells[r][c])) return false;
        }
    }
    return true;
}

void DrawnTextOut(DrawnSurface& surface, int x, int y, const char* bytes, int count, COLORREF text,
                  COLORREF back) {
    Draw(surface, x, y, Columns{0, kDrawnCols}, bytes, count, text, back);
}

void DrawnTextOutClipped(DrawnSurface& surface, int x, int y, const RECT& clip, const char* bytes,
                         int count, COLORREF text, COLORREF back) {
    const int w = surface.cellWidth;
    const int h = surface.cellHeight;
    const int row = FloorDiv(y, h);
    if (clip.top > row * h || clip.bottom < (row + 1) * h) return;
    const Columns allowed{std::max(CeilDiv(clip.left, w), 0),
                          std::min(FloorDiv(clip.right, w), kDrawnCols)};
    Draw(surface, x, y, allowed, bytes, count, text, back);
}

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
    // reaches; what they uncover keeps what it showed.
    const size_t bytes = sizeof(DrawnCell) * static_cast<size_t>(right - left);
    auto move = [&](int from) {
        const int to = from + rows;
        if (to >= 0 && to < kDrawnRows)
            std::memmove(&surface.cells[to][left], &surface.cells[from][left], bytes);
    };
    if (rows > 0) {
        for (int r = bottom - 1; r >= top; --r)
            move(r);
    } else {
        for (int r = top; r < bottom; ++r)
            move(r);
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
    for (const DrawnCell& cell : surface.cells[row]) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%02X%c/%06X/%06X ", cell.ch, "slr"[cell.piece % 3],
                      static_cast<unsigned>(cell.text & 0xFFFFFF),
                      static_cast<unsigned>(cell.back & 0xFFFFFF));
        out += buffer;
    }
    return out;
}
