#pragma once

#include "platform/platform.h"

// Redraws all 2000 cells from the buffer, each in its own colours.
void RepaintScreen(HWND window);
// Blanks every cell white on black, repaints, homes the cursor.
void ClearScreen(HWND window);
