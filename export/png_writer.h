// A still picture as PNG: with a palette when the picture has at most 256
// colours (the screen has 16 without antialiasing, a few hundred with it),
// in the fewest bits a pixel that holds them, else as 24-bit RGB. Lossless
// either way, and unfiltered: rows of text compress best as they are.
#pragma once

#include <cstddef>
#include <cstdint>

struct OutputFile;

// pixels: rows of 0xAARRGGBB (the alpha ignored), stride pixels apart.
bool WritePng(OutputFile& out, const uint32_t* pixels, int width, int height, size_t stride);
