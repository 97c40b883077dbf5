#include "screen/screen_model.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VIDRO_GUARD_STORE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIDRO_GUARD_STORE 1
#endif
#endif
#if defined(VIDRO_GUARD_STORE)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Room for the screen to move down 75 rows before it is moved back.
constexpr int kStoreRows = 4 * kScreenRows;
alignas(16) Cell g_cellStore[kStoreRows * kScreenCols];
Cell* const kStoreEnd = g_cellStore + kStoreRows * kScreenCols;

// Under AddressSanitizer the store outside the screen is poisoned, so that a
// cell addressed past either end of the screen is still reported.
void Poison([[maybe_unused]] const Cell* from, [[maybe_unused]] const Cell* to,
            [[maybe_unused]] bool poisoned) {
#if defined(VIDRO_GUARD_STORE)
    const size_t bytes = sizeof(Cell) * static_cast<size_t>(to - from);
    if (poisoned) {
        ASAN_POISON_MEMORY_REGION(from, bytes);
    } else {
        ASAN_UNPOISON_MEMORY_REGION(from, bytes);
    }
#endif
}

// The screen at the start of the store, the rest of the store poisoned;
// with keepCells the cells move along, otherwise they are left to be set.
void PlaceAtStoreStart(bool keepCells) {
    Poison(g_cellStore, kStoreEnd, false);
    if (keepCells && g_screen.cells != g_cellStore)
        std::memmove(g_cellStore, g_screen.cells, sizeof(Cell) * kScreenCells);
    g_screen.cells = g_cellStore;
    Poison(g_cellStore + kScreenCells, kStoreEnd, true);
}

}  // namespace

ScreenBuffer g_screen{g_cellStore};
TerminalState g_terminal;
char BlankRun[kBlankRunLength];

void ResetScreenModel() {
    PlaceAtStoreStart(false);  // every cell is blanked below
    std::memset(BlankRun, ' ', sizeof BlankRun);
    g_terminal.fg = kWhite;
    g_terminal.bg = kBlack;
    g_terminal.fgMode = 1;
    g_terminal.bgMode = 1;
    g_terminal.savedFgMode = g_terminal.fgMode;
    g_terminal.savedBgMode = g_terminal.bgMode;
    g_terminal.cols = kScreenCols;
    g_terminal.rows = kScreenRows;
    g_terminal.cursorCol = 0;
    g_terminal.cursorRow = 0;
    g_terminal.savedCol = g_terminal.cursorCol;
    g_terminal.savedRow = g_terminal.cursorRow;
    for (int r = 0; r < g_terminal.rows; ++r) {
        for (int c = 0; c < g_terminal.cols; ++c)
            g_screen.cells[r * kScreenCols + c] = BlankCell;
    }
}

void SetForeground(int16_t red, int16_t green, int16_t blue) {
    g_terminal.fg = {red, green, blue};
}

void SetBackground(int16_t red, int16_t green, int16_t blue) {
    g_terminal.bg = {red, green, blue};
}

void ScrollScreenCellsUp() {
    // At the end of the store the screen goes back to its start, once every
    // 75 scrolls.
    if (g_screen.cells + kScreenCells + kScreenCols > kStoreEnd) PlaceAtStoreStart(true);
    Cell* const below = g_screen.cells + kScreenCells;
    // The row below the screen becomes row 24, a copy of the row 24 it follows.
    Poison(below, below + kScreenCols, false);
    std::memcpy(below, below - kScreenCols, sizeof(Cell) * kScreenCols);
    Poison(g_screen.cells, g_screen.cells + kScreenCols, true);
    g_screen.cells += kScreenCols;
}
