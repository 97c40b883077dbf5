#pragma once

#include <cstdint>
#include <vector>

#include "screen/screen_model.h"

// SGR attribute codes 0, 1, 7, 8 and colour codes 30-37, 40-47.
void ApplyAttribute(int16_t code);
void ApplyColour(int16_t code);
// Every colour that text or a background can have on the screen, each once:
// black, the seven colours at level 191, the same at 255, and the grey of a
// black foreground in mode 1 (the lighter grey of a black background is
// white at 191).
std::vector<Rgb> ScreenColours();
