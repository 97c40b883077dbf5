#include "interpreter/esc_sequence.h"

#include <array>
#include <cstring>
#include <utility>

#include "interpreter/attributes.h"
#include "screen/lines.h"
#include "screen/put_text.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

namespace {

enum class Action : uint8_t {
    ResetColours,    // SGR with no parameter
    SaveCursor,      // SCOSC
    RestoreCursor,   // SCORC
    Home,            // CUP with no parameter
    EraseLineEnd,    // EL 0
    EraseLineStart,  // EL 1
    EraseLine,       // EL 2
    ErasePageEnd,    // ED 0
    ErasePageStart,  // ED 1
    ClearPage,       // ED 2
    Ignore,          // DSR and the PC-9801 console modes
    CursorUp,        // CUU
    CursorDown,      // CUD
    CursorForward,   // CUF
    CursorBackward,  // CUB
    InsertLine,      // IL
    DeleteLine,      // DL
    CursorPosition,  // CUP
    Graphic,         // SGR: a 1-byte field is an attribute, a 2-byte field a colour
};

// A form is written as the bytes after the ESC. In the layouts, d is a byte
// that must be a digit, pp a two-byte number field and x / xx a one- or
// two-byte field taken as digits untested; every other byte must be itself.
// No literal form contains d, p or x, so one matcher serves both tables.
struct Form {
    const char* pattern;
    Action action;
};

// Tried in this order; the first that fits wins. The order decides the
// overlaps, since pp, x and xx positions are not tested.
constexpr Form kForms[] = {
    // Literal forms.
    {"[m", Action::ResetColours},
    {"[s", Action::SaveCursor},
    {"[u", Action::RestoreCursor},
    {"[H", Action::Home},
    {"[K", Action::EraseLineEnd},
    {"[0K", Action::EraseLineEnd},
    {"[1K", Action::EraseLineStart},
    {"[2K", Action::EraseLine},
    {"[0J", Action::ErasePageEnd},
    {"[1J", Action::ErasePageStart},
    {"[2J", Action::ClearPage},
    {"[*", Action::ClearPage},
    {"[6n", Action::Ignore},  // DSR: no report is sent
    {"[)0", Action::Ignore},
    {"[)3", Action::Ignore},
    {"[>3h", Action::Ignore},
    {"[>3l", Action::Ignore},
    {"[>3n", Action::Ignore},
    {"[>5l", Action::Ignore},
    {"[>5h", Action::Ignore},
    {"[>1l", Action::Ignore},
    {"[>1h", Action::Ignore},
    // Layouts.
    {"[dA", Action::CursorUp},
    {"[ppA", Action::CursorUp},
    {"[dB", Action::CursorDown},
    {"[ppB", Action::CursorDown},
    {"[dC", Action::CursorForward},
    {"[ppC", Action::CursorForward},
    {"[dD", Action::CursorBackward},
    {"[ppD", Action::CursorBackward},
    {"[dL", Action::InsertLine},
    {"[ppL", Action::InsertLine},
    {"[dM", Action::DeleteLine},
    {"[ppM", Action::DeleteLine},
    {"[d;dH", Action::CursorPosition},
    {"[d;ppH", Action::CursorPosition},
    {"[pp;dH", Action::CursorPosition},
    {"[pp;ppH", Action::CursorPosition},
    {"[dm", Action::Graphic},
    {"[ddm", Action::Graphic},
    {"[x;xxm", Action::Graphic},
    {"[xx;xm", Action::Graphic},
    {"[x;xx;xxm", Action::Graphic},
    {"[xx;x;xxm", Action::Graphic},
    {"[xx;xx;xm", Action::Graphic},
};
constexpr int kFormCount = static_cast<int>(sizeof kForms / sizeof kForms[0]);
static_assert(kFormCount == 45);
constexpr int kLongestForm = 9;

constexpr bool IsDigit(uint8_t b) {
    return b >= 0x30 && b <= 0x39;
}
constexpr bool IsField(char p) {
    return p == 'd' || p == 'p' || p == 'x';
}

// The forms are matched all at once: for every position after the [ and
// every byte value, a mask of the forms that this byte at this position does
// not rule out (bit i for form i). A form that does not test a position, or
// is shorter, accepts every byte there but a NUL; the lowest surviving bit is the first
// form in the order that fits.
using FormMask = uint64_t;
static_assert(kFormCount <= 64);

constexpr int LengthOf(const char* pattern) {
    int length = 0;
    while (pattern[length] != '\0')
        ++length;
    return length;
}

constexpr std::array<uint8_t, kFormCount> MakeLengths() {
    std::array<uint8_t, kFormCount> lengths{};
    for (int i = 0; i < kFormCount; ++i)
        lengths[i] = static_cast<uint8_t>(LengthOf(kForms[i].pattern));
    return lengths;
}
constexpr std::array<uint8_t, kFormCount> kLengths = MakeLengths();

// The forms whose bytes all stand within the first n bytes.
constexpr std::array<FormMask, kLongestForm + 1> MakeWithin() {
    std::array<FormMask, kLongestForm + 1> within{};
    for (int n = 0; n <= kLongestForm; ++n) {
        for (int i = 0; i < kFormCount; ++i) {
            if (kLengths[i] <= n) within[n] |= FormMask{1} << i;
        }
    }
    return within;
}
constexpr std::array<FormMask, kLongestForm + 1> kWithin = MakeWithin();

using AcceptTable = std::array<std::array<FormMask, 256>, kLongestForm>;

constexpr AcceptTable MakeByteAccepts() {
    AcceptTable accepts{};
    for (int k = 0; k < kLongestForm; ++k) {
        FormMask untested = 0;
        for (int i = 0; i < kFormCount; ++i) {
            const char p = k < kLengths[i] ? kForms[i].pattern[k] : 'x';
            if (p == 'p' || p == 'x') untested |= FormMask{1} << i;
        }
        for (int b = 0; b < 256; ++b)
            accepts[k][b] = untested;
        // A NUL ends the line: only the forms that stop before it remain.
        accepts[k][0] = kWithin[k];
        for (int i = 0; i < kFormCount; ++i) {
            if (k >= kLengths[i]) continue;
            const char p = kForms[i].pattern[k];
            if (p == 'd') {
                for (int b = 0x30; b <= 0x39; ++b)
                    accepts[k][b] |= FormMask{1} << i;
            } else if (p != 'p' && p != 'x') {
                accepts[k][static_cast<uint8_t>(p)] |= FormMask{1} << i;
            }
        }
    }
    return accepts;
}

// Most byte values do the same at every position, so the masks are kept by
// class of byte: bytes with the same masks everywhere share a class. That
// keeps the table small enough to stay in the first-level cache, which the
// 18 KB of a mask per byte value did not: a sequence is followed by any
// text, and the positions after a short form still look that text up.
inline constexpr int kMaxByteClasses = 64;

struct ClassedAccepts {
    std::array<uint8_t, 256> classOf{};
    std::array<std::array<FormMask, kMaxByteClasses>, kLongestForm> accepts{};
    int classes = 0;
};

constexpr ClassedAccepts MakeAccepts() {
    const AcceptTable byByte = MakeByteAccepts();
    ClassedAccepts table;
    int representative[kMaxByteClasses] = {};
    for (int b = 0; b < 256; ++b) {
        int c = 0;
        for (; c < table.classes; ++c) {
            bool same = true;
            for (int k = 0; k < kLongestForm; ++k)
                same = same && byByte[k][b] == byByte[k][representative[c]];
            if (same) break;
        }
        if (c == table.classes) {
            if (c == kMaxByteClasses) return ClassedAccepts{};  // fails the check below
            representative[c] = b;
            for (int k = 0; k < kLongestForm; ++k)
                table.accepts[k][c] = byByte[k][b];
            ++table.classes;
        }
        table.classOf[b] = static_cast<uint8_t>(c);
    }
    return table;
}
constexpr ClassedAccepts kAccepts = MakeAccepts();
static_assert(kAccepts.classes > 0 && kAccepts.classes <= kMaxByteClasses);

// The first form that fits, or -1. bytes[0] is the [.
int FirstFit(const uint8_t* bytes) {
    FormMask candidates = kWithin[kLongestForm];
    // All positions up to the longest form or the NUL, whichever comes
    // first: a form shorter than a position accepts any byte there but the
    // NUL, so the lowest survivor is still the first form that fits, and the
    // loop takes the same branches for almost every sequence.
    for (int k = 1; k < kLongestForm; ++k) {
        const uint8_t b = bytes[k];
        candidates &= kAccepts.accepts[k][kAccepts.classOf[b]];
        if (b == 0) break;
    }
    return candidates == 0 ? -1 : __builtin_ctzll(candidates);
}

// One untested byte read as a digit: the byte as a signed 8-bit number, minus '0'.
int16_t DigitValue(uint8_t b) {
    return static_cast<int16_t>(static_cast<int8_t>(b) - 0x30);
}

bool IsBlank(uint8_t b) {
    return (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

// A pp field: optional leading blanks, one optional sign, then digits, all
// within the two bytes; no digits gives 0.
int16_t NumberField(const uint8_t* field) {
    int i = 0;
    while (i < 2 && IsBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < 2 && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    int value = 0;
    while (i < 2 && IsDigit(field[i]))
        value = value * 10 + (field[i++] - 0x30);
    return static_cast<int16_t>(negative ? -value : value);
}

// Where a layout's fields stand, worked out once from its pattern.
struct FieldPlace {
    char kind;  // d, p or x
    uint8_t position;
    uint8_t width;
};
struct FieldLayout {
    uint8_t count;
    FieldPlace places[3];
};

constexpr FieldLayout LayoutOf(const char* pattern) {
    FieldLayout layout{};
    for (int i = 0; pattern[i] != '\0';) {
        const char p = pattern[i];
        if (!IsField(p)) {
            ++i;
            continue;
        }
        int width = 1;
        while (pattern[i + width] == p)
            ++width;
        layout.places[layout.count++] =
            FieldPlace{p, static_cast<uint8_t>(i), static_cast<uint8_t>(width)};
        i += width;
    }
    return layout;
}

constexpr std::array<FieldLayout, kFormCount> MakeFieldLayouts() {
    std::array<FieldLayout, kFormCount> layouts{};
    for (int i = 0; i < kFormCount; ++i)
        layouts[i] = LayoutOf(kForms[i].pattern);
    return layouts;
}
constexpr std::array<FieldLayout, kFormCount> kFieldLayouts = MakeFieldLayouts();

struct Field {
    int16_t value;
    uint8_t width;
};

// The fields of a form in the order written.
[[gnu::always_inline]] inline int ReadFields(int form, const uint8_t* bytes, Field* fields) {
    const FieldLayout& layout = kFieldLayouts[form];
    for (int f = 0; f < layout.count; ++f) {
        const FieldPlace& place = layout.places[f];
        const uint8_t* at = bytes + place.position;
        int16_t value;
        if (place.kind == 'p') {
            value = NumberField(at);
        } else if (place.width == 1) {
            value = DigitValue(at[0]);
        } else {
            value = static_cast<int16_t>(10 * DigitValue(at[0]) + DigitValue(at[1]));
        }
        fields[f] = Field{value, place.width};
    }
    return layout.count;
}

// Draws a run of blanks of count cells from (row, col) in the current colours.
void BlankCells(HWND window, int row, int col, int count) {
    if (count <= 0) return;
    g_terminal.cursorRow = static_cast<int16_t>(row);
    g_terminal.cursorCol = static_cast<int16_t>(col);
    PutText(window, BlankRun, static_cast<int16_t>(count));
}

int Min(int a, int b) {
    return a < b ? a : b;
}

// EL 0: from the cursor to the last column, never more than cols cells.
// The counts are 16-bit values like every count, so the limit tests what
// was stored: at the far ends of the column range they wrap and draw nothing.
void EraseToLineEnd(HWND window, int row, int col) {
    const int16_t count = static_cast<int16_t>(g_terminal.cols - col);
    BlankCells(window, row, col, Min(count, g_terminal.cols));
}

// EL 1: from column 0 up to and including the cursor's cell.
void EraseFromLineStart(HWND window, int row, int col) {
    const int16_t count = static_cast<int16_t>(col + 1);
    BlankCells(window, row, 0, Min(count, g_terminal.cols));
}

void Erase(HWND window, Action action) {
    const int16_t row = g_terminal.cursorRow;
    const int16_t col = g_terminal.cursorCol;
    const int cols = g_terminal.cols;
    switch (action) {
        case Action::EraseLineEnd:
            EraseToLineEnd(window, row, col);
            break;
        case Action::EraseLineStart:
            EraseFromLineStart(window, row, col);
            break;
        case Action::EraseLine:
            BlankCells(window, row, 0, cols);
            break;
        case Action::ErasePageEnd:
            EraseToLineEnd(window, row, col);
            // The row below the cursor row is a 16-bit row too: below row
            // 32767 comes row -32768, and from there every row is blanked.
            for (int r = static_cast<int16_t>(row + 1); r <= g_terminal.rows - 1; ++r)
                BlankCells(window, r, 0, cols);
            break;
        case Action::ErasePageStart:
            for (int r = 0; r < row; ++r)
                BlankCells(window, r, 0, cols);
            EraseFromLineStart(window, row, col);
            break;
        default:
            break;
    }
    // No erasure moves the cursor.
    g_terminal.cursorCol = col;
    g_terminal.cursorRow = row;
}

[[gnu::always_inline]] inline void Execute(HWND window, int form, const uint8_t* bytes) {
    TerminalState& t = g_terminal;
    Field fields[3];
    const Action action = kForms[form].action;
    const int fieldCount = ReadFields(form, bytes, fields);
    const int16_t n = fieldCount > 0 ? fields[0].value : 0;
    switch (action) {
        case Action::ResetColours:
            SetForeground(255, 255, 255);
            SetBackground(0, 0, 0);
            t.fgMode = 1;
            t.bgMode = 1;
            break;
        case Action::SaveCursor:
            t.savedCol = t.cursorCol;
            t.savedRow = t.cursorRow;
            t.savedFgMode = t.fgMode;
            t.savedBgMode = t.bgMode;
            break;
        case Action::RestoreCursor:
            t.cursorCol = t.savedCol;
            t.cursorRow = t.savedRow;
            t.fgMode = t.savedFgMode;
            t.bgMode = t.savedBgMode;
            break;
        case Action::Home:
            t.cursorCol = 0;
            t.cursorRow = 0;
            break;
        case Action::EraseLineEnd:
        case Action::EraseLineStart:
        case Action::EraseLine:
        case Action::ErasePageEnd:
        case Action::ErasePageStart:
            Erase(window, action);
            break;
        case Action::ClearPage:
            ClearScreen(window);
            break;
        case Action::Ignore:
            break;
        // Cursor moves: the fields wrap as 16-bit values and the limits test
        // the stored value. Down has no limit; a negative count moves the
        // other way with no limit on that side.
        case Action::CursorUp:
            t.cursorRow = static_cast<int16_t>(t.cursorRow - n);
            if (t.cursorRow < 0) t.cursorRow = 0;
            break;
        case Action::CursorDown:
            t.cursorRow = static_cast<int16_t>(t.cursorRow + n);
            break;
        case Action::CursorForward:
            t.cursorCol = static_cast<int16_t>(t.cursorCol + n);
            if (t.cursorCol >= t.cols) t.cursorCol = static_cast<int16_t>(t.cols - 1);
            break;
        case Action::CursorBackward:
            t.cursorCol = static_cast<int16_t>(t.cursorCol - n);
            if (t.cursorCol < 0) t.cursorCol = 0;
            break;
        case Action::InsertLine:
            InsertLines(window, n);
            break;
        case Action::DeleteLine:
            DeleteLines(window, n);
            break;
        case Action::CursorPosition:
            // Counted from 1, without any limit: 0 puts the cursor one row
            // above or one column left of the screen.
            t.cursorRow = static_cast<int16_t>(fields[0].value - 1);
            t.cursorCol = static_cast<int16_t>(fields[1].value - 1);
            break;
        case Action::Graphic:
            for (int i = 0; i < fieldCount; ++i) {
                if (fields[i].width == 1) {
                    ApplyAttribute(fields[i].value);
                } else {
                    ApplyColour(fields[i].value);
                }
            }
            break;
    }
}

// Each form has its own copy of Execute, with its action and the places of
// its fields known when it is compiled: a sequence costs one call through
// this table, and no branches on the layout of its form.
using Executor = void (*)(HWND, const uint8_t*);

template <int Form>
void ExecuteForm(HWND window, const uint8_t* bytes) {
    Execute(window, Form, bytes);
}

template <int... Forms>
constexpr std::array<Executor, kFormCount> MakeExecutors(std::integer_sequence<int, Forms...>) {
    return {&ExecuteForm<Forms>...};
}
constexpr std::array<Executor, kFormCount> kExecutors =
    MakeExecutors(std::make_integer_sequence<int, kFormCount>{});

}  // namespace

int16_t ParseEscSequence(HWND window, const char* text) {
    // Every sequence starts in mode 1, recognised or not.
    g_terminal.fgMode = 1;
    g_terminal.bgMode = 1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (bytes[0] != '[') return 0;
    const int form = FirstFit(bytes);
    if (form < 0) return 0;
    kExecutors[form](window, bytes);
    return kLengths[form];
}
