// Animated WebP, lossless, written as a stream: every frame is encoded as it
// comes, cropped to the rectangle that changed, with the unchanged pixels
// inside that rectangle transparent and blended over the frame before, and
// goes straight to the file. Only the picture shown so far is kept, however
// long the animation is.
#pragma once

#include <QImage>
#include <cstdint>

struct OutputFile;
struct WebpWriter;

// loop: how often the animation plays, 0 for ever.
WebpWriter* OpenWebpWriter(OutputFile& out, int width, int height, int loop);
// Adds frame (32-bit pixels, width x height), shown for delay milliseconds.
bool WriteWebpFrame(WebpWriter* writer, const QImage& frame, int64_t delay);
// Ends the file and frees the writer.
bool CloseWebpWriter(WebpWriter* writer);
// Frees the writer without ending the file.
void AbandonWebpWriter(WebpWriter* writer);
