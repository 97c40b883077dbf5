#include "tty/tty_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "playback/status_line.h"
#include "text/cp932.h"
#include "tty/cell_glyphs.h"

namespace {

int Channel(int16_t v) {
    return v & 0xFF;
}

// "\x1b[" n final, without the n when it is 1 (every move takes 1 for
// a missing or zero count).
std::string Sequence(int n, char final) {
    std::string text = "\x1b[";
    if (n != 1) text += std::to_string(n);
    text += final;
    return text;
}

// The shortest way to move the cursor there from where it is.
void MoveTo(TtyPen& pen, int row, int col, std::string& out) {
    if (pen.row == row && pen.col == col) return;
    // CUP, whose column 1 can go.
    std::string best =
        "\x1b[" + std::to_string(row + 1) + (col == 0 ? "H" : ";" + std::to_string(col + 1) + "H");
    auto consider = [&best](std::string move) {
        if (move.size() < best.size()) best = std::move(move);
    };
    if (pen.row == row) {
        consider(Sequence(col + 1, 'G'));  // CHA
        if (pen.col >= 0 && col < pen.col) {
            consider(pen.col - col == 1 ? std::string("\b") : Sequence(pen.col - col, 'D'));
        } else if (pen.col >= 0) {
            consider(Sequence(col - pen.col, 'C'));
        }
    } else if (pen.row >= 0 && pen.col == col) {
        consider(row < pen.row ? Sequence(pen.row - row, 'A') : Sequence(row - pen.row, 'B'));
    }
    out += best;
    pen.row = row;
    pen.col = col;
}

void AppendColour(int base, const Rgb& c, bool trueColour, std::string& out) {
    char buffer[32];
    if (trueColour) {
        std::snprintf(buffer, sizeof buffer, "%d;2;%d;%d;%d", base, Channel(c.red),
                      Channel(c.green), Channel(c.blue));
    } else {
        std::snprintf(buffer, sizeof buffer, "%d;5;%d", base, Palette256(c));
    }
    out += buffer;
}

// Only what differs from the colours the terminal writes with now.
void SetColours(TtyPen& pen, const Rgb& fg, const Rgb& bg, bool trueColour, std::string& out) {
    if (pen.fg == fg && pen.bg == bg) return;
    const bool known = pen.fg.red >= 0 && pen.bg.red >= 0;
    const bool sendFg = !known || !(pen.fg == fg);
    const bool sendBg = !known || !(pen.bg == bg);
    out += "\x1b[";
    if (sendFg) AppendColour(38, fg, trueColour, out);
    if (sendFg && sendBg) out += ';';
    if (sendBg) AppendColour(48, bg, trueColour, out);
    out += 'm';
    pen.fg = fg;
    pen.bg = bg;
    pen.plain = false;
}

// The cursor after writing up to the last column stays there (autowrap is
// off), so its place is then not known.
void Advance(TtyPen& pen, const TtyView& view, int cells) {
    pen.col += cells;
    if (pen.col >= view.termCols) pen.col = -1;
}

// row and g.col are screen places; the view puts them on the terminal.
void Put(const Glyph& g, int row, const TtyView& view, TtyPen& pen, std::string& out) {
    const int termRow = view.top + row - view.firstRow;
    const int termCol = view.left + g.col;
    MoveTo(pen, termRow, termCol, out);
    SetColours(pen, g.fg, g.bg, view.trueColour, out);
    char text[8];
    int length = 0;
    if (g.col + g.width > view.cols) {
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
        MoveTo(pen, termRow, termCol, out);
    }
    out.append(text, static_cast<size_t>(length));
    pen.col = -1;
    if (termCol + g.width < view.termCols) MoveTo(pen, termRow, termCol + g.width, out);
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

void ForgetRows(TtyView& view, int first, int count) {
    std::memset(view.width + first * kScreenCols, -1, static_cast<size_t>(count) * kScreenCols);
}

}  // namespace

void FollowCursor(TtyView& view) {
    if (view.rows >= kScreenRows) return;
    const int cursor = std::clamp<int>(g_terminal.cursorRow, 0, kScreenRows - 1);
    int first = view.firstRow;
    if (cursor < first) first = cursor;
    if (cursor >= first + view.rows) first = cursor - view.rows + 1;
    first = std::clamp(first, 0, kScreenRows - view.rows);
    if (first == view.firstRow) return;
    view.firstRow = first;
    ForgetRows(view, 0, kScreenRows);
}

namespace {

void PlainColours(TtyPen& pen, std::string& out) {
    if (pen.plain) return;
    out += "\x1b[0m";
    pen.fg = pen.bg = Rgb{-1, -1, -1};
    pen.plain = true;
}

// Two runs of changes closer than this go out as one: a move costs as much.
constexpr size_t kRunGap = 6;

// Sends only the runs of characters that differ, when old and text have the
// same length and differ in ASCII characters only (so that every other
// character keeps its column); false when that cannot be done.
bool PutChangedRuns(TtyView& view, const std::string& text, TtyPen& pen, std::string& out) {
    const std::string& old = view.line;
    if (old.size() != text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (old[i] != text[i] && (static_cast<unsigned char>(old[i]) >= 0x80 ||
                                  static_cast<unsigned char>(text[i]) >= 0x80)) {
            return false;
        }
    }
    for (size_t i = 0; i < text.size();) {
        if (old[i] == text[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        for (size_t j = end; j < text.size() && j < end + kRunGap; ++j) {
            if (old[j] != text[j]) end = j + 1;
        }
        int at = 0;
        FitToColumns(text.substr(0, i), view.cols, &at);
        MoveTo(pen, view.lineRow, view.left + at, out);
        PlainColours(pen, out);
        out.append(text, i, end - i);
        pen.col += static_cast<int>(end - i);
        if (pen.col >= view.termCols) pen.col = -1;
        i = end;
    }
    return true;
}

// The status line in the terminal's own colours. Mostly a field or two have
// changed (the line number, the time): only they are sent.
void PutLine(TtyView& view, const std::string& text, int columns, TtyPen& pen, std::string& out) {
    if (view.lineKnown && PutChangedRuns(view, text, pen, out)) return;
    const std::string& old = view.line;
    size_t from = 0;
    if (view.lineKnown) {
        while (from < text.size() && from < old.size() && old[from] == text[from])
            ++from;
        while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
            --from;  // not inside a character
    }
    int at = 0;  // the column where text[from] goes
    FitToColumns(text.substr(0, from), view.cols, &at);
    MoveTo(pen, view.lineRow, view.left + at, out);
    PlainColours(pen, out);
    out.append(text, from, std::string::npos);
    // In the last column the cursor stays on the last character, which an
    // erase would take with it; there is nothing after it to erase then.
    if (view.left + columns < view.termCols) out += "\x1b[K";
    pen.col = -1;
}

// What putting g at a terminal place costs from pen before its text: the
// move and the colours.
long Preamble(TtyPen pen, int termRow, int termCol, const Glyph& g, bool trueColour) {
    std::string bytes;
    MoveTo(pen, termRow, termCol, bytes);
    SetColours(pen, g.fg, g.bg, trueColour, bytes);
    return static_cast<long>(bytes.size());
}

int Level(int v) {
    return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40;
}

int Distance(int r, int g, int b, int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

}  // namespace

void ResetView(TtyView& view, int termRows, int termCols, bool trueColour) {
    view.termRows = std::max(termRows, 0);
    view.termCols = std::max(termCols, 0);
    view.trueColour = trueColour;
    view.cols = std::min(view.termCols, kScreenCols);
    view.left = (view.termCols - view.cols) / 2;
    if (view.termRows >= kTtyRowsNeeded) {
        view.rows = kScreenRows;
        view.top = (view.termRows - kTtyRowsNeeded) / 2;
        view.lineRow = view.top + kScreenRows;
        view.lineOverScreen = false;
    } else if (view.termRows == kScreenRows) {
        view.rows = kScreenRows;
        view.top = 0;
        view.lineRow = kScreenRows - 1;
        view.lineOverScreen = true;
    } else {
        view.rows = std::max(view.termRows - 1, 0);
        view.top = 0;
        view.lineRow = view.termRows - 1;
        view.lineOverScreen = false;
    }
    view.firstRow = 0;
    ForgetRows(view, 0, kScreenRows);
    view.line.clear();
    view.lineKnown = false;
    view.pen = TtyPen{};
    view.screenBytes = 0;
    view.lineBytes = 0;
    view.lineSends = 0;
    view.shadowed = false;
}

bool LineAffordable(const TtyView& view) {
    const uint64_t average = view.lineBytes / static_cast<uint64_t>(std::max(view.lineSends, 1));
    return (view.lineBytes + 2 * average) * kLineShareOfScreen <= view.screenBytes;
}

std::string ClipNote(const TtyView& view) {
    const bool rowsCut = view.rows < kScreenRows;
    const bool colsCut = view.cols < kScreenCols;
    if (!rowsCut && !colsCut) return "";
    char buffer[160];
    if (rowsCut && colsCut) {
        std::snprintf(buffer, sizeof buffer,
                      "rows %d-%d, columns 1-%d, following the cursor; 80 x 25 shows all",
                      view.firstRow + 1, view.firstRow + view.rows, view.cols);
    } else if (rowsCut) {
        std::snprintf(buffer, sizeof buffer,
                      "rows %d-%d of 25, following the cursor; 25 rows show all", view.firstRow + 1,
                      view.firstRow + view.rows);
    } else {
        std::snprintf(buffer, sizeof buffer, "columns 1-%d of 80; 80 columns show all", view.cols);
    }
    return buffer;
}

std::string LineText(const TtyView& view, StatusMode mode, bool afterKey,
                     const std::string& status) {
    const bool roomOfItsOwn = !view.lineOverScreen && ClipNote(view).empty();
    if (mode == kStatusAlways || (mode == kStatusAuto && (roomOfItsOwn || afterKey))) {
        return status;
    }
    return ClipNote(view);
}

void RenderFrame(TtyView& view, const std::string& line, std::string& out) {
    // Only this program writes to the terminal between two frames, so the
    // cursor and the colours stay where the last frame left them.
    TtyPen pen = view.pen;
    FollowCursor(view);
    int columns = 0;
    const std::string text = FitToColumns(line, view.cols, &columns);
    // At 25 rows the line takes the screen's last row while it shows; the
    // row is drawn again once it goes.
    const bool covering = view.lineOverScreen && !text.empty();
    const int rows = covering ? view.rows - 1 : view.rows;
    if (covering) ForgetRows(view, view.firstRow + rows, 1);
    // The line goes where the screen needs a move and new colours anyway
    // (what it costs the screen's next glyph then is nothing), else last.
    const bool lineGoes = view.lineRow >= 0 && view.lineOverScreen && text.empty();
    bool lineDue = view.lineRow >= 0 && !lineGoes && !(view.lineKnown && text == view.line);
    // The line's share of this frame: its bytes, and what the screen's next
    // glyph pays more for coming after it (from where the line left the
    // cursor and the colours, not from where the screen had them).
    long lineShare = 0;
    const size_t frameStart = out.size();
    auto putLine = [&] {
        if (!view.shadowed) {
            view.shadow = pen;
            view.shadowed = true;
        }
        const size_t before = out.size();
        PutLine(view, text, columns, pen, out);
        lineShare += static_cast<long>(out.size() - before);
        ++view.lineSends;
        view.line = text;
        view.lineKnown = true;
        lineDue = false;
    };
    Glyph glyphs[kScreenCols];
    for (int r = view.firstRow; r < view.firstRow + rows; ++r) {
        const int count = RowGlyphs(r, glyphs);
        for (int i = 0; i < count && glyphs[i].col < view.cols; ++i) {
            const Glyph& g = glyphs[i];
            if (!Changed(view, g, r)) continue;
            if (lineDue && !(pen.fg == g.fg && pen.bg == g.bg) &&
                !(pen.row == view.top + r - view.firstRow && pen.col == view.left + g.col)) {
                putLine();
            }
            if (view.shadowed) {
                const int termRow = view.top + r - view.firstRow;
                const int termCol = view.left + g.col;
                lineShare += Preamble(pen, termRow, termCol, g, view.trueColour) -
                             Preamble(view.shadow, termRow, termCol, g, view.trueColour);
                view.shadowed = false;
            }
            Put(g, r, view, pen, out);
            Remember(view, g, r);
        }
    }
    if (lineGoes) {
        // The screen's row is back; nothing is left of the line.
        view.line.clear();
        view.lineKnown = true;
    } else if (lineDue) {
        putLine();
    }
    const long sent = static_cast<long>(out.size() - frameStart);
    lineShare = std::clamp(lineShare, 0L, sent);
    view.lineBytes += static_cast<uint64_t>(lineShare);
    view.screenBytes += static_cast<uint64_t>(sent - lineShare);
    view.pen = pen;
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
