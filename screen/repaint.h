#pragma once

#include "platform/platform.h"

// Redraws all 2000 cells from the buffer, each in its own colours.
void RepaintScreen(HWND window);
// Blanks every cell white on black, repaints, homes the cursor.
void ClearScreen(HWND window);

struct DrawnSurface;
// Draws surface, a record of what a window showed (platform/drawn_surface.h),
// onto window in the current font, cell by cell with its own colours, so that
// the window shows what was drawn, not what the buffer stores. The cursor and
// the current colours are left as they were.
void PaintDrawnSurface(HWND window, const DrawnSurface& surface);
