// What the window does beyond the menu's commands: a dropped file, full
// screen, and the screen copied as text.
#pragma once

#include "platform/platform.h"

// WM_DROPFILES: plays the first dropped file as "File Change" does with that
// file chosen; releases the drop.
void PlayDroppedFile(HWND window, HDROP drop);
// F11: the whole screen, or back to the normal window.
void ToggleFullScreen(HWND window);
// Ctrl+C: the screen as UTF-8 text on the clipboard, one line a row,
// trailing blanks trimmed.
void CopyScreen(HWND window);
