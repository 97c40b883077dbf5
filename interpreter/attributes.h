#pragma once

#include <cstdint>

// SGR attribute codes 0, 1, 7, 8 and colour codes 30-37, 40-47.
void ApplyAttribute(int16_t code);
void ApplyColour(int16_t code);
