#include "cli/screen_text.h"

#include <cstdio>

namespace {

// Two uppercase hex digits of the low 8 bits.
void AppendByte(std::string& out, int value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

void AppendHex(std::string& out, const Rgb& c) {
    AppendByte(out, c.red);
    AppendByte(out, c.green);
    AppendByte(out, c.blue);
}

std::string Hex(const Rgb& c) {
    std::string s;
    AppendHex(s, c);
    return s;
}

}  // namespace

std::string FormatCellDump(long line) {
    const TerminalState& t = g_terminal;
    std::string out;
    out.reserve(2000 * 17 + 256);
    out += "vidro-cells 1\n";
    out += "line " + std::to_string(line) + "\n";
    out += "cursor " + std::to_string(t.cursorRow) + " " + std::to_string(t.cursorCol) + "\n";
    out += "colours " + Hex(t.fg) + " " + Hex(t.bg) + "\n";
    out += "modes " + std::to_string(t.fgMode) + " " + std::to_string(t.bgMode) + "\n";
    out += "saved " + std::to_string(t.savedRow) + " " + std::to_string(t.savedCol) + " " +
           std::to_string(t.savedFgMode) + " " + std::to_string(t.savedBgMode) + "\n";
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const Cell& cell = g_screen.cells[r * kScreenCols + c];
            if (c > 0) out += ' ';
            AppendByte(out, cell.ch);
            out += '/';
            AppendHex(out, cell.fg);
            out += '/';
            AppendHex(out, cell.bg);
        }
        out += '\n';
    }
    return out;
}

uint64_t ScreenHash() {
    uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](int v) {
        h ^= static_cast<uint8_t>(v);
        h *= 0x100000001b3ULL;
    };
    for (const Cell& cell : g_screen.cells) {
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
    std::snprintf(buffer, sizeof buffer, "%ld %d %d %s %s %016llx\n", line, t.cursorRow,
                  t.cursorCol, Hex(t.fg).c_str(), Hex(t.bg).c_str(),
                  static_cast<unsigned long long>(ScreenHash()));
    return buffer;
}
