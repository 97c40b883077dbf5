#include "cli/screen_text.h"

#include <iconv.h>

#include <cstdio>

namespace {

void AppendHex(std::string& out, const Rgb& c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c.red & 0xFF, c.green & 0xFF,
                  c.blue & 0xFF);
    out += buffer;
}

std::string Hex(const Rgb& c) {
    std::string s;
    AppendHex(s, c);
    return s;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one or two bytes of code page 932; false when they are no character.
bool DecodeCp932(const char* bytes, size_t count, std::string& out) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char in[2] = {bytes[0], count > 1 ? bytes[1] : '\0'};
    char result[8];
    char* inPtr = in;
    size_t inLeft = count;
    char* outPtr = result;
    size_t outLeft = sizeof result;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        return false;
    }
    out.append(result, static_cast<size_t>(outPtr - result));
    return true;
}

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
        if (!DecodeCp932(pair, 2, out)) AppendUtf8(out, 0xFFFD);
        return 2;
    }
    const char single = static_cast<char>(b);
    if (!DecodeCp932(&single, 1, out)) AppendUtf8(out, 0xFFFD);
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
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%02X", cell.ch);
            if (c > 0) out += ' ';
            out += buffer;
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

std::string FormatScreenText(bool colour) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r)
        out += FormatRow(r, colour) + "\n";
    return out;
}

std::string RowText(int row) {
    return FormatRow(row, false);
}
