// Turns the picture after every tick into the frames of an animation: a
// frame lasts until the picture changes, ticks shorter than the format's
// shortest delay are merged (the newest picture wins), and the delays are
// rounded with the error carried forward. Holds two frames, however long the
// animation is.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

#include "export/export_format.h"
#include "export/frame_clock.h"

struct OutputFile;
struct GifWriter;
struct WebpWriter;

struct FrameSink {
    ExportFormat format = ExportFormat::Gif;
    FrameClock clock{};
    GifWriter* gif = nullptr;
    WebpWriter* webp = nullptr;
    QImage pending;  // the picture of the frame not yet written
    bool havePending = false;
    int64_t pendingStart = 0;  // in the format's units
    int64_t ticks = 0;         // frames added
    int64_t lastMicros = 0;    // when the last one added starts
    long framesWritten = 0;
};

// Starts an animation (GIF or WebP) of width x height pixels; antialiased
// tells whether the text has blended edges.
bool OpenFrameSink(FrameSink& sink, ExportFormat format, OutputFile& out, int width, int height,
                   int loop, int64_t tickMicros, bool antialiased = true);
// The picture after the next tick (32-bit pixels, width x height).
bool AddTickFrame(FrameSink& sink, const QImage& picture);
// The picture shown from micros on (times never go back).
bool AddFrameAt(FrameSink& sink, const QImage& picture, int64_t micros);
// Writes the last frame, one tick long, and ends the file.
bool CloseFrameSink(FrameSink& sink);
// Writes the last frame, lasting until micros, and ends the file.
bool CloseFrameSinkAt(FrameSink& sink, int64_t micros);
// Frees everything without finishing the file.
void AbandonFrameSink(FrameSink& sink);
