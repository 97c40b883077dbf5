#pragma once

#include "platform/platform.h"
#include "screen/screen_model.h"

// Only the low 8 bits of each component reach the drawing surface.
constexpr COLORREF ToColorRef(const Rgb& c) {
    return RGB(c.red, c.green, c.blue);
}
