#pragma once

#include <cstdint>

#include "platform/platform.h"

// Recognises and carries out one sequence at bytes (the byte after an ESC);
// returns how many bytes it used, 0 when no form fits.
int16_t ParseEscSequence(HWND window, const char* bytes);
