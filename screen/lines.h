#pragma once

#include <cstdint>

#include "platform/platform.h"

// IL and DL: n times, scroll the rows from the cursor row on by one row and
// draw a blank row; the cursor stays, the colours end white on black.
void InsertLines(HWND window, int16_t n);
void DeleteLines(HWND window, int16_t n);
