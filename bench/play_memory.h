// Plays an animation held in memory headless, as the headless modes play a
// file: the screen reset, the start string, then every piece the reader
// yields, played where it stands in the reader's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Installs the headless platform and an 8 x 16 cell; call once.
void UseHeadlessPlayback();

// Returns the number of lines interpreted after the start string.
long PlayFromMemory(const uint8_t* data, size_t size);
