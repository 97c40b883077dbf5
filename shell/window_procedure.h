// The main window's procedure: routes creation, destruction, resizing,
// painting, the timer ticks, the line requests and the seven system-menu
// commands.
#pragma once

#include "platform/platform.h"

LRESULT WNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
