// The cell size and the one font all text is drawn in: from the screen size
// at start-up, from the client or screen size after every resize, and from
// the user's choice on "Font Change".
#pragma once

#include "platform/platform.h"

// Once, before the main window exists.
void InitFont();
// WM_SIZE: kind is wParam, width and height the low and high words of lParam.
void ResizeFont(HWND window, WPARAM kind, WORD clientWidth, WORD clientHeight);
// "Font Change": the font dialog, then the window fitted to the chosen font.
void ChangeFont(HWND window);
