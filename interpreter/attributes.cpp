#include "interpreter/attributes.h"

#include <algorithm>
#include <array>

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

// The greys that black is in mode 1, as a foreground and as a background.
constexpr int16_t kGreyForeground = 127;
constexpr int16_t kGreyBackground = 191;

constexpr Rgb PaletteColour(int index, int16_t mode, int16_t blackInMode1) {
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

// What codes 30-47 do, looked up rather than worked out: colour codes come
// in any order, and the processor would mostly guess wrong at comparisons
// that sort them. Indexed by whether the foreground and the background mode
// are 1, then by code - 30; codes 38 and 39 do nothing.
struct ColourEffect {
    bool changes;
    Rgb fg;
    Rgb bg;
};

using ColourEffects = std::array<std::array<std::array<ColourEffect, 18>, 2>, 2>;

constexpr ColourEffects MakeColourEffects() {
    ColourEffects effects{};
    for (int fgMode1 = 0; fgMode1 < 2; ++fgMode1) {
        for (int bgMode1 = 0; bgMode1 < 2; ++bgMode1) {
            // Any mode other than 1 gives the same colours as 7.
            const int16_t fgMode = fgMode1 != 0 ? 1 : 7;
            const int16_t bgMode = bgMode1 != 0 ? 1 : 7;
            for (int i = 0; i < 18; ++i) {
                const int code = 30 + i;
                ColourEffect& e = effects[fgMode1][bgMode1][i];
                if (code <= 37) {
                    e = ColourEffect{true, PaletteColour(code - 30, fgMode, kGreyForeground),
                                     kBlack};
                } else if (code >= 40) {
                    e = ColourEffect{true, kBlack,
                                     PaletteColour(code - 40, bgMode, kGreyBackground)};
                }
            }
        }
    }
    return effects;
}
constexpr ColourEffects kColourEffects = MakeColourEffects();

void ApplyColour(int16_t code) {
    TerminalState& t = g_terminal;
    // In reverse mode a foreground code acts as the background code of the
    // same colour, and any smaller code is raised with it.
    const int raised = code + (((t.fgMode == 7) & (code < 40)) ? 10 : 0);
    const unsigned index = static_cast<unsigned>(raised - 30);
    if (index >= 18) return;
    const ColourEffect& e = kColourEffects[t.fgMode == 1][t.bgMode == 1][index];
    if (!e.changes) return;
    SetForeground(e.fg.red, e.fg.green, e.fg.blue);
    SetBackground(e.bg.red, e.bg.green, e.bg.blue);
}

std::vector<Rgb> ScreenColours() {
    std::vector<Rgb> colours{kBlack};
    const auto add = [&colours](Rgb c) {
        const bool known = std::any_of(colours.begin(), colours.end(), [c](Rgb k) {
            return k.red == c.red && k.green == c.green && k.blue == c.blue;
        });
        if (!known) colours.push_back(c);
    };
    for (const int16_t mode : {int16_t{7}, int16_t{1}}) {
        for (int i = 1; i < 8; ++i)
            add(PaletteColour(i, mode, 0));
    }
    add(PaletteColour(0, 1, kGreyForeground));
    add(PaletteColour(0, 1, kGreyBackground));
    return colours;
}
