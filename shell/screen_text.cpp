#include "shell/screen_text.h"

#include <cstdio>

#include "screen/screen_model.h"
#include "text/cp932.h"

namespace {

// One cell's text: controls shown as their control pictures so that no byte
// of the file reaches the terminal as a control; undecodable bytes as U+FFFD.
// Returns the number of cells used (2 for a double-byte character).
int AppendCellText(std::string& out, long place) {
    const uint8_t b = CharAt(place);
    if (b < 0x20) {
        AppendUtf8(out, 0x2400 + b);
        return 1;
    }
    if (b == 0x7F) {
        AppendUtf8(out, 0x2421);
        return 1;
    }
    if (b < 0x80) {
        out += static_cast<char>(b);
        return 1;
    }
    if (IsLeadByte(b)) {
        const char pair[2] = {static_cast<char>(b), static_cast<char>(CharAt(place + 1))};
        if (!AppendCp932(out, pair, 2)) AppendUtf8(out, kReplacementCharacter);
        return 2;
    }
    const char single = static_cast<char>(b);
    if (!AppendCp932(out, &single, 1)) AppendUtf8(out, kReplacementCharacter);
    return 1;
}

bool IsBlankCell(const Cell& cell, bool colour) {
    return cell.ch == ' ' && (!colour || cell.bg == kBlack);
}

std::string FormatRow(int row, bool colour) {
    int end = kScreenCols;
    while (end > 0 && IsBlankCell(g_screen.cells[row * kScreenCols + end - 1], colour))
        --end;
    std::string out;
    Rgb fg{-1, -1, -1};
    Rgb bg{-1, -1, -1};
    for (int c = 0; c < end;) {
        const long place = PlaceOf(static_cast<int16_t>(row), static_cast<int16_t>(c));
        const Cell& cell = g_screen.cells[place];
        if (colour && !(cell.fg == fg && cell.bg == bg)) {
            fg = cell.fg;
            bg = cell.bg;
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.red & 0xFF,
                          fg.green & 0xFF, fg.blue & 0xFF, bg.red & 0xFF, bg.green & 0xFF,
                          bg.blue & 0xFF);
            out += buffer;
        }
        c += AppendCellText(out, place);
    }
    if (colour && end > 0) out += "\x1b[0m";
    return out;
}

}  // namespace

std::string FormatScreenText(bool colour) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r)
        out += FormatRow(r, colour) + "\n";
    return out;
}

std::string RowText(int row) {
    return FormatRow(row, false);
}
