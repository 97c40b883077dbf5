// libFuzzer target: the export's frame comparison and its GIF, WebP and PNG
// writers on random screens. The input paints a series of small pictures
// (rectangles in colours it chooses); the frame diff must cover every
// changed pixel and no more than it must, and each animation, read back,
// must end on the last picture: exactly for WebP, and for GIF when the
// pictures have few enough colours for its palette. The last picture as a
// PNG, read back by libpng, must be that picture exactly.
//
// Byte 0: width - 1 (1-64); byte 1: height - 1 (1-64); byte 2: bit 0 WebP,
// else GIF; bits 1-2 how many colours the pictures draw from (2, 4, 16,
// 64); then groups of 5 bytes: x, y, w, h of a rectangle and its colour,
// with a new picture (a tick) after every rectangle whose colour byte has
// its top bit set.
#include <unistd.h>

#include <png.h>

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/frame_diff.h"
#include "export/frame_sink.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "tests/export/decode.h"

namespace {

std::string OutputPath(const char* extension) {
    static const std::string folder = [] {
        char name[] = "/tmp/vidro-export-fuzz-XXXXXX";
        if (::mkdtemp(name) == nullptr) std::abort();
        return std::string(name);
    }();
    return folder + "/out." + extension;
}

// The diff of a and b must hold every differing pixel, and each of its
// edges must hold one.
void CheckDiff(const QImage& a, const QImage& b) {
    const QRect rect = ChangedRect(a, b);
    int left = a.width(), right = -1, top = a.height(), bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const QRect expected = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    if (rect != expected && !(rect.isEmpty() && expected.isEmpty())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    const bool webp = (data[2] & 1) != 0;
    const int colours = 2 << (2 * ((data[2] >> 1) & 3));  // 2, 8, 32, 128
    data += 3;
    size -= 3;

    const std::string path = OutputPath(webp ? "webp" : "gif");
    OutputFile out;
    if (!BeginOutput(out, path)) std::abort();
    FrameSink sink;
    if (!OpenFrameSink(sink, webp ? ExportFormat::Webp : ExportFormat::Gif, out, width, height, 0,
                       54925, false)) {
        std::abort();
    }
    QImage picture = BlankFrame(width, height, qRgb(0, 0, 0));
    QImage before = picture;
    bool ok = AddTickFrame(sink, picture);
    for (size_t i = 0; ok && i + 5 <= size; i += 5) {
        const int x = data[i] % width, y = data[i + 1] % height;
        const int w = 1 + data[i + 2] % (width - x), h = 1 + data[i + 3] % (height - y);
        const int c = (data[i + 4] & 0x7F) % colours;
        const QRgb colour = qRgb((c * 37) & 0xFF, (c * 91) & 0xFF, (c * 151) & 0xFF);
        for (int yy = y; yy < y + h; ++yy) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(yy));
            for (int xx = x; xx < x + w; ++xx)
                row[xx] = colour;
        }
        if ((data[i + 4] & 0x80) != 0) {
            CheckDiff(before, picture);
            before = picture;
            ok = AddTickFrame(sink, picture);
        }
    }
    ok = ok && AddTickFrame(sink, picture) && CloseFrameSink(sink) && CommitOutput(out);
    if (!ok) std::abort();  // a temporary folder does not fill up
    const DecodedAnimation decoded = webp ? DecodeWebp(path) : DecodeGif(path);
    if (!decoded.ok || decoded.frames.empty() || decoded.width != width ||
        decoded.height != height) {
        __builtin_trap();
    }
    if (decoded.frames.back().picture != picture.convertToFormat(QImage::Format_RGB32))
        __builtin_trap();

    const std::string still = OutputPath("png");
    OutputFile png;
    if (!BeginOutput(png, still) ||
        !WritePng(png, reinterpret_cast<const uint32_t*>(picture.constBits()), width, height,
                  static_cast<size_t>(picture.bytesPerLine()) / 4) ||
        !CommitOutput(png)) {
        std::abort();
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, still.c_str())) __builtin_trap();
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> read(static_cast<size_t>(width) * height);
    if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height ||
        !png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) {
        __builtin_trap();
    }
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (((read[static_cast<size_t>(y) * width + x] ^ row[x]) & 0xFFFFFF) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
