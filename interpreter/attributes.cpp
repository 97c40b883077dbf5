#include "interpreter/attributes.h"

#include "screen/screen_model.h"

namespace {

// The colours of codes 30-37 and 40-47 at level 255 (mode 1) or 191.
struct PaletteEntry {
    bool red, green, blue;
};
constexpr PaletteEntry kPalette[8] = {
    {false, false, false},  // black (the greys of mode 1 are special-cased)
    {true, false, false},   // red
    {false, true, false},   // green
    {true, true, false},    // yellow
    {false, false, true},   // blue
    {true, false, true},    // magenta
    {false, true, true},    // cyan
    {true, true, true},     // white
};

Rgb PaletteColour(int index, int16_t mode, int16_t blackInMode1) {
    if (index == 0) {
        return mode == 1 ? Rgb{blackInMode1, blackInMode1, blackInMode1} : kBlack;
    }
    const int16_t level = mode == 1 ? 255 : 191;
    const PaletteEntry& e = kPalette[index];
    return Rgb{static_cast<int16_t>(e.red ? level : 0), static_cast<int16_t>(e.green ? level : 0),
               static_cast<int16_t>(e.blue ? level : 0)};
}

}  // namespace

void ApplyAttribute(int16_t code) {
    TerminalState& t = g_terminal;
    switch (code) {
        case 0:
            SetForeground(255, 255, 255);
            SetBackground(0, 0, 0);
            t.fgMode = 1;
            t.bgMode = 1;
            break;
        case 1:
            t.fgMode = 1;
            t.bgMode = 1;
            break;
        case 7: {
            // Reverse: swap whatever the colours are.
            const Rgb oldFg = t.fg;
            SetForeground(t.bg.red, t.bg.green, t.bg.blue);
            SetBackground(oldFg.red, oldFg.green, oldFg.blue);
            t.fgMode = 7;
            t.bgMode = 7;
            break;
        }
        case 8:
            SetForeground(0, 0, 0);
            break;
        default:
            break;
    }
}

void ApplyColour(int16_t code) {
    // In reverse mode a foreground code acts as the background code of the
    // same colour, and any smaller code is raised with it.
    if (g_terminal.fgMode == 7 && code < 40) code = static_cast<int16_t>(code + 10);
    if (code >= 30 && code <= 37) {
        const Rgb c = PaletteColour(code - 30, g_terminal.fgMode, 127);
        SetForeground(c.red, c.green, c.blue);
        SetBackground(0, 0, 0);
    } else if (code >= 40 && code <= 47) {
        const Rgb c = PaletteColour(code - 40, g_terminal.bgMode, 191);
        SetBackground(c.red, c.green, c.blue);
        SetForeground(0, 0, 0);
    }
}
