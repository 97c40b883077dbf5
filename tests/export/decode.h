// Reading back what an export wrote, as a viewer shows it: every frame
// composed onto the canvas of the frames before it.
#pragma once

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

struct DecodedFrame {
    QImage picture;  // the whole canvas, Format_RGB32
    int delay;       // GIF: centiseconds; WebP: milliseconds
    QRect rect;      // the rectangle the frame covers
    int transparentPixels = 0;
    bool blended = false;  // WebP: drawn over the frame before
};

struct DecodedAnimation {
    bool ok = false;
    int width = 0;
    int height = 0;
    int globalColours = 0;  // GIF: entries of the global colour table
    bool localColourMaps = false;
    int loopCount = -1;  // as stored in the file; -1 when absent
    std::vector<DecodedFrame> frames;
};

DecodedAnimation DecodeGif(const std::string& path);
DecodedAnimation DecodeWebp(const std::string& path);

// The frames as the encoders take them: 32-bit opaque pixels.
QImage BlankFrame(int width, int height, QRgb colour);
