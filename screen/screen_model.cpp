#include "screen/screen_model.h"

#include <cstring>

#include "playback/player_state.h"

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
void OpenStore() {
#if defined(VIDRO_GUARD_STORE)
    ASAN_UNPOISON_MEMORY_REGION(g_cellStore, sizeof g_cellStore);
#endif
}

void GuardStore() {
#if defined(VIDRO_GUARD_STORE)
    ASAN_POISON_MEMORY_REGION(g_cellStore, sizeof(Cell) * (g_screen.cells - g_cellStore));
    Cell* const after = g_screen.cells + kScreenCells;
    ASAN_POISON_MEMORY_REGION(after, sizeof(Cell) * (kStoreEnd - after));
#endif
}

}  // namespace

ScreenBuffer g_screen{g_cellStore};
TerminalState g_terminal;
char BlankRun[kBlankRunLength];

void ResetScreen() {
    OpenStore();
    g_screen.cells = g_cellStore;
    GuardStore();
    std::memset(BlankRun, ' ', sizeof BlankRun);
    g_player.endless = 0;
    g_player.paused = 0;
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
    OpenStore();
    // At the end of the store the screen goes back to its start, once every
    // 75 scrolls.
    if (g_screen.cells + kScreenCells + kScreenCols > kStoreEnd) {
        std::memmove(g_cellStore, g_screen.cells, sizeof(Cell) * kScreenCells);
        g_screen.cells = g_cellStore;
    }
    // The row below the screen becomes row 24, a copy of the row 24 it follows.
    std::memcpy(g_screen.cells + kScreenCells, g_screen.cells + kScreenCells - kScreenCols,
                sizeof(Cell) * kScreenCols);
    g_screen.cells += kScreenCols;
    GuardStore();
}
