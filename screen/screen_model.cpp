#include "screen/screen_model.h"

#include <cstring>

#include "playback/player_state.h"

ScreenBuffer g_screen;
TerminalState g_terminal;
char BlankRun[kBlankRunLength];

void ResetScreen() {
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
