/*
 * Holds back the newest picture in sink.pending, because a frame's delay is known only once a
 * different picture arrives or the sink closes. AddFrameAt compares each picture with the pending
 * one and, on a change, has WriteFrame pass the old one to the GIF or WebP writer. OpenFrameSink
 * comes first, and closing or abandoning the sink gives up the writer.
 */
#include "export/frame_sink.h"

#include <algorithm>
#include <cctype>

#include "export/frame_diff.h"
#include "export/gif_writer.h"
#include "export/output_file.h"
#include "export/webp_writer.h"

namespace {

bool WriteFrame(FrameSink& sink, int64_t end) {
    const int64_t delay = std::max(end - sink.pendingStart, sink.clock.minUnits);
    bool ok;
    if (sink.format == ExportFormat::Gif) {
        // A GIF delay has 16 bits; a longer still picture takes several frames.
        int64_t left = delay;
        ok =
            WriteGifFrame(sink.gif, sink.pending, static_cast<int>(std::min<int64_t>(left, 65535)));
        // A delay of 70000 becomes frames of 65535 and 4465. The later ones repeat the same
        // picture, so WriteGifFrame sends a single transparent pixel for each.
        for (left -= 65535; ok && left > 0; left -= 65535) {
            ok = WriteGifFrame(sink.gif, sink.pending,
                               static_cast<int>(std::max<int64_t>(std::min<int64_t>(left, 65535),
                                                                  sink.clock.minUnits)));
        }
    } else {
        ok = WriteWebpFrame(sink.webp, sink.pending, delay);
    }
    // Counts pictures, so a GIF delay split over several frames adds one.
    if (ok) ++sink.framesWritten;
    return ok;
}

}  // namespace

bool OpenFrameSink(FrameSink& sink, ExportFormat format, OutputFile& out, int width, int height,
                   int loop, int64_t tickMicros, bool antialiased) {
    sink = FrameSink{};
    sink.format = format;
    if (format == ExportFormat::Gif) {
        sink.clock = GifClock(tickMicros);
        sink.gif = OpenGifWriter(out, width, height, loop, antialiased);
        if (sink.gif == nullptr) return false;
    } else {
        sink.clock = WebpClock(tickMicros);
        sink.webp = OpenWebpWriter(out, width, height, loop);
        if (sink.webp == nullptr) return false;
    }
    // The pixels are undefined until the first AddFrameAt fills them all; havePending guards them.
    sink.pending = QImage(width, height, QImage::Format_RGB32);
    return true;
}

bool AddTickFrame(FrameSink& sink, const QImage& picture) {
    return AddFrameAt(sink, picture, sink.ticks * sink.clock.tickMicros);
}

bool AddFrameAt(FrameSink& sink, const QImage& picture, int64_t micros) {
    ++sink.ticks;
    sink.lastMicros = micros;
    // Rounds the absolute time, not each delay, so errors never add up: with units of 10000 and
    // ticks of 55000, the starts are 0, 6, 11 and 17.
    const int64_t start = (micros + sink.clock.unitMicros / 2) / sink.clock.unitMicros;
    if (!sink.havePending) {
        CopyRect(sink.pending, picture, picture.rect());
        sink.havePending = true;
        sink.pendingStart = start;
        return true;
    }
    const QRect changed = ChangedRect(sink.pending, picture);
    if (changed.isEmpty()) return true;
    // When the pending frame is still too short, nothing is written and pendingStart stays, so the
    // new picture takes over the old one's start.
    if (start - sink.pendingStart >= sink.clock.minUnits) {
        if (!WriteFrame(sink, start)) return false;
        sink.pendingStart = start;
    }
    CopyRect(sink.pending, picture, changed);
    return true;
}

bool CloseFrameSink(FrameSink& sink) {
    // ticks already counts the last picture, so this is the end of its tick.
    return CloseFrameSinkAt(sink, sink.ticks * sink.clock.tickMicros);
}

bool CloseFrameSinkAt(FrameSink& sink, int64_t micros) {
    const int64_t end = (micros + sink.clock.unitMicros / 2) / sink.clock.unitMicros;
    bool ok = !sink.havePending || WriteFrame(sink, end);
    if (sink.gif != nullptr) {
        // Called even after a failed write, since it also frees the writer.
        ok = CloseGifWriter(sink.gif) && ok;
    } else if (sink.webp != nullptr) {
        if (ok) {
            ok = CloseWebpWriter(sink.webp);
        } else {
            AbandonWebpWriter(sink.webp);
        }
    }
    sink.gif = nullptr;
    sink.webp = nullptr;
    return ok;
}

void AbandonFrameSink(FrameSink& sink) {
    if (sink.gif != nullptr) CloseGifWriter(sink.gif);
    if (sink.webp != nullptr) AbandonWebpWriter(sink.webp);
    sink.gif = nullptr;
    sink.webp = nullptr;
}
