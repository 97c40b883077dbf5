// Animated WebP, lossless, through libwebp's animation encoder (which finds
// the changed rectangle of each frame itself).
#pragma once

#include <QImage>

struct OutputFile;
struct WebpWriter;

// loop: how often the animation plays, 0 for ever.
WebpWriter* OpenWebpWriter(OutputFile& out, int width, int height, int loop);
// Adds frame (32-bit pixels) shown from startMs on.
bool WriteWebpFrame(WebpWriter* writer, const QImage& frame, int64_t startMs);
// Ends the last frame at endMs and writes the file. Frees the writer.
bool CloseWebpWriter(WebpWriter* writer, int64_t endMs);
// Frees the writer without writing anything.
void AbandonWebpWriter(WebpWriter* writer);
