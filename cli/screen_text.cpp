/*
 * Writes the global terminal and screen state as text, either as a full dump of the cells or as
 * one trace line that folds the same cells into a 64-bit hash. Both forms read g_terminal and
 * g_screen as they stand at the call and change neither. The line number is only printed, so the
 * caller must already have brought the state to that line.
 */
#include "cli/screen_text.h"

#include <cstdio>

namespace {

// Two uppercase hex digits of the low 8 bits at out; returns what follows.
char* PutByte(char* out, int value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out[0] = kDigits[(value >> 4) & 0xF];
    out[1] = kDigits[value & 0xF];
    return out + 2;
}

char* PutHex(char* out, const Rgb& c) {
    return PutByte(PutByte(PutByte(out, c.red), c.green), c.blue);
}

// The buffer has no terminating NUL, so its length is passed to the string.
std::string Hex(const Rgb& c) {
    char buffer[6];
    PutHex(buffer, c);
    return std::string(buffer, sizeof buffer);
}

// A cell as "HH/RRGGBB/RRGGBB", 16 characters.
constexpr size_t kCellText = 16;

}  // namespace

std::string FormatCellDump(long line) {
    const TerminalState& t = g_terminal;
    std::string out;
    out.reserve(kScreenCells * (kCellText + 1) + 256);
    out += "vidro-cells 1\n";
    out += "line " + std::to_string(line) + "\n";
    out += "cursor " + std::to_string(t.cursorRow) + " " + std::to_string(t.cursorCol) + "\n";
    out += "colours " + Hex(t.fg) + " " + Hex(t.bg) + "\n";
    out += "modes " + std::to_string(t.fgMode) + " " + std::to_string(t.bgMode) + "\n";
    out += "saved " + std::to_string(t.savedRow) + " " + std::to_string(t.savedCol) + " " +
           std::to_string(t.savedFgMode) + " " + std::to_string(t.savedBgMode) + "\n";
    // Each row is 80 cells, each followed by a space but the last by the
    // line's end.
    const size_t head = out.size();
    // The size is exact, because the loop below writes through a bare pointer with no bounds
    // check: 2 + 1 + 6 + 1 + 6 = 16 characters and a separator for each cell.
    out.resize(head + kScreenCells * (kCellText + 1));
    char* at = out.data() + head;
    // Cells lie row after row: with 80 columns, place 79 ends the first row and place 80 starts
    // the second.
    for (int place = 0; place < kScreenCells; ++place) {
        const Cell& cell = g_screen.cells[place];
        at = PutByte(at, cell.ch);
        *at++ = '/';
        at = PutHex(at, cell.fg);
        *at++ = '/';
        at = PutHex(at, cell.bg);
        *at++ = place % kScreenCols == kScreenCols - 1 ? '\n' : ' ';
    }
    return out;
}

uint64_t ScreenHash() {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Only the low 8 bits of a value count. The exclusive or must come before the multiplication,
    // and the order of the calls below is part of the hash.
    auto mix = [&h](int v) {
        h ^= static_cast<uint8_t>(v);
        h *= 0x100000001b3ULL;
    };
    for (int place = 0; place < kScreenCells; ++place) {
        const Cell& cell = g_screen.cells[place];
        mix(cell.ch);
        mix(cell.fg.red);
        mix(cell.fg.green);
        mix(cell.fg.blue);
        mix(cell.bg.red);
        mix(cell.bg.green);
        mix(cell.bg.blue);
    }
    return h;
}

std::string FormatTraceLine(long line) {
    const TerminalState& t = g_terminal;
    char buffer[128];
    // The strings that Hex returns live until the whole call ends, so their c_str() pointers stay
    // valid here.
    std::snprintf(buffer, sizeof buffer, "%ld %d %d %s %s %016llx\n", line, t.cursorRow,
                  t.cursorCol, Hex(t.fg).c_str(), Hex(t.bg).c_str(),
                  static_cast<unsigned long long>(ScreenHash()));
    return buffer;
}
