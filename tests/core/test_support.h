// Helpers shared by the core tests: a fresh screen on the recording
// platform, and the text forms in which cells and rows are compared.
#pragma once

#include <cstdio>
#include <string>

#include "platform/recording.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

// Cells are 8 x 16 pixels in every test, so cell (row, col) is drawn at
// pixel (col * 8, row * 16).
inline void FreshScreen() {
    UseRecordingPlatform();
    g_cellSize = CellSize{8, 16};
    g_fontState.font = nullptr;
    ResetScreenModel();
}

inline std::string RgbText(const Rgb& c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c.red & 0xFF, c.green & 0xFF,
                  c.blue & 0xFF);
    return buffer;
}

// "HH/RRGGBB/RRGGBB", as the cell dump of the command line writes a cell.
inline std::string CellText(const Cell& cell) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X", cell.ch);
    return std::string(buffer) + "/" + RgbText(cell.fg) + "/" + RgbText(cell.bg);
}

// Bytes as a C-style quoted string, as the recording layer quotes them.
inline std::string Quoted(const std::string& bytes) {
    return QuoteBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// The character bytes of a row with the trailing spaces dropped.
inline std::string RowBytes(int row) {
    std::string out;
    for (int c = 0; c < kScreenCols; ++c)
        out += static_cast<char>(g_screen.cells[row * 80 + c].ch);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Fills rows 0..24 with the letters a..y in column 0 (and spaces behind), so
// that moved rows can be told apart.
inline void LetterRows() {
    for (int r = 0; r < kScreenRows; ++r)
        g_screen.cells[r * 80].ch = static_cast<uint8_t>('a' + r);
}
