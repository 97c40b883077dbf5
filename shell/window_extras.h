// What the window does beyond the menu's commands: a dropped file and full
// screen (the screen copied as text is a live control).
#pragma once

#include "platform/platform.h"

// WM_DROPFILES: plays the first dropped file as "File Change" does with that
// file chosen; releases the drop.
void PlayDroppedFile(HWND window, HDROP drop);
// F11: the whole screen, or back to the normal window.
void ToggleFullScreen(HWND window);
