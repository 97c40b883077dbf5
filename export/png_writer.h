// A still picture as PNG, written with libpng: with a palette when the
// picture has at most 256 colours (the screen has 16 without antialiasing,
// a few hundred with it), in the fewest bits a pixel that holds them, else
// as 24-bit RGB. Lossless either way.
#pragma once

#include <QImage>

struct OutputFile;

// picture: 32-bit pixels (RGB32 or ARGB32, the alpha ignored).
bool WritePng(OutputFile& out, const QImage& picture);
