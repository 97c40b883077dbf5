#include "interpreter/esc_recognise.h"

#include <array>
#include <bit>

namespace {

// A form is written as the bytes after the ESC. In the layouts, d is a byte
// that must be a digit, pp a two-byte number field and x / xx a one- or
// two-byte field taken as digits untested; every other byte must be itself.
// No literal form contains d, p or x, so one matcher serves both tables.
struct Form {
    const char* pattern;
    EscAction action;
    const char* name;  // the ECMA-48 mnemonic, or the console's own name
};

// Tried in this order; the first that fits wins. The order decides the
// overlaps, since pp, x and xx positions are not tested.
constexpr Form kForms[] = {
    // Literal forms. CLS is the PC-9801 console's clear screen, PC98 its
    // kanji and graphic modes; SCOSC and SCORC are the SCO console's.
    {"[m", EscAction::ResetColours, "SGR"},
    {"[s", EscAction::SaveCursor, "SCOSC"},
    {"[u", EscAction::RestoreCursor, "SCORC"},
    {"[H", EscAction::Home, "CUP"},
    {"[K", EscAction::EraseLineEnd, "EL"},
    {"[0K", EscAction::EraseLineEnd, "EL"},
    {"[1K", EscAction::EraseLineStart, "EL"},
    {"[2K", EscAction::EraseLine, "EL"},
    {"[0J", EscAction::ErasePageEnd, "ED"},
    {"[1J", EscAction::ErasePageStart, "ED"},
    {"[2J", EscAction::ClearPage, "ED"},
    {"[*", EscAction::ClearPage, "CLS"},
    {"[6n", EscAction::Ignore, "DSR"},  // DSR: no report is sent
    {"[)0", EscAction::Ignore, "PC98"},
    {"[)3", EscAction::Ignore, "PC98"},
    {"[>3h", EscAction::Ignore, "SM"},
    {"[>3l", EscAction::Ignore, "RM"},
    {"[>3n", EscAction::Ignore, "DSR"},
    {"[>5l", EscAction::Ignore, "RM"},
    {"[>5h", EscAction::Ignore, "SM"},
    {"[>1l", EscAction::Ignore, "RM"},
    {"[>1h", EscAction::Ignore, "SM"},
    // Layouts.
    {"[dA", EscAction::CursorUp, "CUU"},
    {"[ppA", EscAction::CursorUp, "CUU"},
    {"[dB", EscAction::CursorDown, "CUD"},
    {"[ppB", EscAction::CursorDown, "CUD"},
    {"[dC", EscAction::CursorForward, "CUF"},
    {"[ppC", EscAction::CursorForward, "CUF"},
    {"[dD", EscAction::CursorBackward, "CUB"},
    {"[ppD", EscAction::CursorBackward, "CUB"},
    {"[dL", EscAction::InsertLine, "IL"},
    {"[ppL", EscAction::InsertLine, "IL"},
    {"[dM", EscAction::DeleteLine, "DL"},
    {"[ppM", EscAction::DeleteLine, "DL"},
    {"[d;dH", EscAction::CursorPosition, "CUP"},
    {"[d;ppH", EscAction::CursorPosition, "CUP"},
    {"[pp;dH", EscAction::CursorPosition, "CUP"},
    {"[pp;ppH", EscAction::CursorPosition, "CUP"},
    {"[dm", EscAction::Graphic, "SGR"},
    {"[ddm", EscAction::Graphic, "SGR"},
    {"[x;xxm", EscAction::Graphic, "SGR"},
    {"[xx;xm", EscAction::Graphic, "SGR"},
    {"[x;xx;xxm", EscAction::Graphic, "SGR"},
    {"[xx;x;xxm", EscAction::Graphic, "SGR"},
    {"[xx;xx;xm", EscAction::Graphic, "SGR"},
};
constexpr int kFormCount = static_cast<int>(sizeof kForms / sizeof kForms[0]);
static_assert(kFormCount == kEscFormCount);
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
    return candidates == 0 ? -1 : std::countr_zero(candidates);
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

// The fields of a form in the order written.
int ReadFields(int form, const uint8_t* bytes, EscField* fields) {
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
        fields[f] = EscField{value, place.width};
    }
    return layout.count;
}

}  // namespace

bool RecogniseEscSequence(const char* text, EscSequence* sequence) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (bytes[0] != '[') return false;
    const int form = FirstFit(bytes);
    if (form < 0) return false;
    sequence->form = static_cast<int16_t>(form);
    sequence->action = kForms[form].action;
    sequence->length = kLengths[form];
    sequence->fieldCount = static_cast<uint8_t>(ReadFields(form, bytes, sequence->fields));
    return true;
}

const char* EscFormName(int16_t form) {
    return form >= 0 && form < kFormCount ? kForms[form].name : "";
}

const char* EscFormPattern(int16_t form) {
    return form >= 0 && form < kFormCount ? kForms[form].pattern : "";
}
