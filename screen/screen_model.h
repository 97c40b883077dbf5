// The memory image of the 80 x 25 character screen and the state of the
// terminal that writes on it: cells, cursor, current colours and colour
// modes, the saved cursor, and the run of blanks every erasure draws from.
#pragma once

#include <cstdint>

#include "text/shift_jis.h"

struct Rgb {
    int16_t red;
    int16_t green;
    int16_t blue;
};

constexpr bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

struct Cell {
    uint8_t ch;  // a single-byte character or one half of a double-byte one
    Rgb fg;
    Rgb bg;
};

constexpr bool operator==(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg;
}

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;  // also the row stride of the buffer
inline constexpr int kScreenCells = kScreenRows * kScreenCols;

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Cell BlankCell{0x20, kWhite, kBlack};

// Cells are addressed by place, row * 80 + column, so a column past 79
// reaches into the next row. Only places 0..1999 exist. The 2000 cells lie
// end to end from cells, inside a store of more rows: scrolling the whole
// screen up moves where they start instead of moving 24 rows
// (ScrollScreenCellsUp).
struct ScreenBuffer {
    Cell* cells;
};

struct TerminalState {
    int16_t cursorCol;  // grows without limit as text is drawn
    int16_t cursorRow;
    int16_t rows;
    int16_t cols;
    Rgb fg;
    Rgb bg;
    int16_t fgMode;  // 1 bright, 7 reverse
    int16_t bgMode;
    int16_t savedCol;
    int16_t savedRow;
    int16_t savedFgMode;
    int16_t savedBgMode;
};

inline constexpr int kBlankRunLength = 400;

extern ScreenBuffer g_screen;
extern TerminalState g_terminal;
// 400 spaces, without a terminating NUL; the text of every erasure.
extern char BlankRun[kBlankRunLength];

// The character byte at place, 0 for a place outside the screen.
inline uint8_t CharAt(long place) {
    return place >= 0 && place < kScreenCells ? g_screen.cells[place].ch : 0;
}

// Stores cell at place; a place outside the screen stores nothing.
inline void StoreCell(long place, const Cell& cell) {
    if (place >= 0 && place < kScreenCells) g_screen.cells[place] = cell;
}

// The exact place of (row, col), without 16-bit wrap-around.
constexpr long PlaceOf(int16_t row, int16_t col) {
    return long{row} * kScreenCols + col;
}

// Blank cells, the cursor at the top left, the default colours. The
// player's flags are reset with it by ResetScreen (playback/player_state.h).
void ResetScreenModel();
// Rows 1..24 become rows 0..23; row 24 stays as it was.
void ScrollScreenCellsUp();
void SetForeground(int16_t red, int16_t green, int16_t blue);
void SetBackground(int16_t red, int16_t green, int16_t blue);
