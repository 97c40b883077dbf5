// Animated GIF, streamed frame by frame. One global palette holds every
// colour the frames use; each frame after the first covers only the
// rectangle that changed, with the unchanged pixels in it transparent.
#pragma once

#include <QImage>
#include <string>

struct OutputFile;
struct GifWriter;

// loop: how often the animation plays, 0 for ever. Frames of hard-edged
// text (antialiased false) have few colours and get a small palette.
GifWriter* OpenGifWriter(OutputFile& out, int width, int height, int loop, bool antialiased);
// Adds frame (32-bit pixels) shown for delay centiseconds.
bool WriteGifFrame(GifWriter* writer, const QImage& frame, int delay);
// Writes the trailer and the final palette; false when anything failed.
// Frees the writer in any case.
bool CloseGifWriter(GifWriter* writer);
