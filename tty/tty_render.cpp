#include "tty/tty_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/cp932.h"
#include "tty/cell_glyphs.h"

namespace {

// Where the terminal's cursor is and which colours it writes with, while a
// frame is being put together; -1 where not known.
struct Pen {
    int row = -1;
    int col = -1;
    Rgb fg{-1, -1, -1};
    Rgb bg{-1, -1, -1};
};

int Channel(int16_t v) {
    return v & 0xFF;
}

void MoveTo(Pen& pen, int row, int col, std::string& out) {
    if (pen.row == row && pen.col == col) return;
    char buffer[32];  // room for two full ints
    if (pen.row == row) {
        std::snprintf(buffer, sizeof buffer, "\x1b[%dG", col + 1);  // CHA
    } else {
        std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row + 1, col + 1);  // CUP
    }
    out += buffer;
    pen.row = row;
    pen.col = col;
}

void SetColours(Pen& pen, const Rgb& fg, const Rgb& bg, bool trueColour, std::string& out) {
    if (pen.fg == fg && pen.bg == bg) return;
    char buffer[64];
    if (trueColour) {
        std::snprintf(buffer, sizeof buffer, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", Channel(fg.red),
                      Channel(fg.green), Channel(fg.blue), Channel(bg.red), Channel(bg.green),
                      Channel(bg.blue));
    } else {
        std::snprintf(buffer, sizeof buffer, "\x1b[38;5;%d;48;5;%dm", Palette256(fg),
                      Palette256(bg));
    }
    out += buffer;
    pen.fg = fg;
    pen.bg = bg;
}

// The cursor after writing up to the last column stays there (autowrap is
// off), so its place is then not known.
void Advance(Pen& pen, const TtyView& view, int cells) {
    pen.col += cells;
    if (pen.col >= view.termCols) pen.col = -1;
}

void Put(const Glyph& g, int row, int visibleCols, const TtyView& view, Pen& pen,
         std::string& out) {
    MoveTo(pen, row, g.col, out);
    SetColours(pen, g.fg, g.bg, view.trueColour, out);
    char text[8];
    int length = 0;
    if (g.col + g.width > visibleCols) {
        // Half a double-width glyph would not fit: its first cell shows blank.
        out += ' ';
        Advance(pen, view, 1);
        return;
    }
    length += PutUtf8(text + length, g.code);
    if (g.exactWidth) {
        out.append(text, static_cast<size_t>(length));
        Advance(pen, view, g.width);
        return;
    }
    // A character that some terminals draw narrower than its cells: blank
    // the cells first, then put the character and the cursor in place
    // explicitly, so the rest of the row stays where it belongs.
    if (g.width == 2) {
        out += "  ";
        Advance(pen, view, 2);
        MoveTo(pen, row, g.col, out);
    }
    out.append(text, static_cast<size_t>(length));
    pen.col = -1;
    if (g.col + g.width < view.termCols) MoveTo(pen, row, g.col + g.width, out);
}

bool Changed(const TtyView& view, const Glyph& g, int row) {
    const int place = row * kScreenCols + g.col;
    for (int i = 0; i < g.width; ++i) {
        if (!(view.shown[place + i] == g_screen.cells[place + i])) return true;
        if (view.width[place + i] != (i == 0 ? g.width : 0)) return true;
    }
    return false;
}

void Remember(TtyView& view, const Glyph& g, int row) {
    const int place = row * kScreenCols + g.col;
    for (int i = 0; i < g.width; ++i) {
        view.shown[place + i] = g_screen.cells[place + i];
        view.width[place + i] = static_cast<int8_t>(i == 0 ? g.width : 0);
    }
}

int Level(int v) {
    return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40;
}

int Distance(int r, int g, int b, int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

}  // namespace

void ResetView(TtyView& view, int termRows, int termCols, bool trueColour) {
    view.termRows = termRows;
    view.termCols = termCols;
    view.trueColour = trueColour;
    std::memset(view.width, -1, sizeof view.width);
    view.status.clear();
    view.statusKnown = false;
}

std::string ClipNote(const TtyView& view) {
    if (view.termRows >= kTtyRowsNeeded && view.termCols >= kScreenCols) return "";
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "terminal %d x %d: showing %d x %d of the screen (80 x %d shows all)",
                  view.termCols, view.termRows, std::min(view.termCols, kScreenCols),
                  std::clamp(view.termRows - 1, 0, kScreenRows), kTtyRowsNeeded);
    return buffer;
}

void RenderFrame(TtyView& view, const std::string& status, std::string& out) {
    Pen pen;
    const int visibleRows = std::clamp(view.termRows - 1, 0, kScreenRows);
    const int visibleCols = std::min(view.termCols, kScreenCols);
    Glyph glyphs[kScreenCols];
    for (int r = 0; r < visibleRows; ++r) {
        const int count = RowGlyphs(r, glyphs);
        for (int i = 0; i < count && glyphs[i].col < visibleCols; ++i) {
            const Glyph& g = glyphs[i];
            if (!Changed(view, g, r)) continue;
            Put(g, r, visibleCols, view, pen, out);
            Remember(view, g, r);
        }
    }
    if (view.termRows < 1 || (view.statusKnown && status == view.status)) return;
    // The status line is plain text in the terminal's own colours.
    MoveTo(pen, view.termRows - 1, 0, out);
    out += "\x1b[0m";
    std::string text = status.substr(0, static_cast<size_t>(std::max(view.termCols - 1, 0)));
    for (char& ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) {
            ch = '?';
        }
    }
    out += text;
    out += "\x1b[K";
    view.status = status;
    view.statusKnown = true;
}

int Palette256(const Rgb& c) {
    static constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
    const int r = Channel(c.red), g = Channel(c.green), b = Channel(c.blue);
    const int lr = Level(r), lg = Level(g), lb = Level(b);
    const int cube = 16 + 36 * lr + 6 * lg + lb;
    const int cubeDistance = Distance(r, g, b, kLevels[lr], kLevels[lg], kLevels[lb]);
    const int average = (r + g + b) / 3;
    const int grey = average > 238 ? 23 : std::max(0, (average - 3) / 10);
    const int greyLevel = 8 + 10 * grey;
    const int greyDistance = Distance(r, g, b, greyLevel, greyLevel, greyLevel);
    return greyDistance < cubeDistance ? 232 + grey : cube;
}
