// The About box: the ABOUTBOX template, closed only by its OK button (or
// Enter, which the dialog turns into the OK command).
#pragma once

#include "platform/platform.h"

BOOL AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
