#pragma once

#include <cstdint>

#include "platform/platform.h"

// Draws count bytes at the cursor in the current colours, stores them cell by
// cell, blanks the orphaned second half of an overwritten double-byte
// character, and moves the cursor behind the run. With no window (the
// headless player) only the cells and the cursor change.
void PutText(HWND window, const char* bytes, int16_t count);
