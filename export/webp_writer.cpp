#include "export/webp_writer.h"

#include <malloc.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export/frame_diff.h"
#include "export/output_file.h"

struct WebpWriter {
    OutputFile* out;
    WebPConfig config;
    WebPMemoryWriter encoded;
    QImage canvas;  // what a viewer shows after the frames written so far
    bool first = true;
    uint64_t written = 0;  // bytes of the file so far
    std::vector<uint32_t> pixels;
};

namespace {

// A frame's duration has 24 bits; a longer still picture takes several.
constexpr int64_t kMaxDuration = 0xffffff;
constexpr uint64_t kMaxRiffSize = 0xfffffffeu;
constexpr int kBlock = 8;

void Put16(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}
void Put24(unsigned char* p, uint32_t value) {
    Put16(p, value);
    p[2] = static_cast<unsigned char>(value >> 16);
}
void Put32(unsigned char* p, uint32_t value) {
    Put24(p, value);
    p[3] = static_cast<unsigned char>(value >> 24);
}

bool Failed(WebpWriter* writer, const std::string& why) {
    if (writer->out->error.empty()) {
        writer->out->error = "cannot write '" + writer->out->path + "': " + why;
    }
    return false;
}

bool Write(WebpWriter* writer, const void* data, size_t size) {
    if (writer->written + size > kMaxRiffSize + 8) {
        return Failed(writer, "the animation is too long for a WebP file");
    }
    writer->written += size;
    return WriteOutput(*writer->out, data, size);
}

// The chunk header: its name and the size of what follows (without the pad
// byte of an odd size).
bool WriteChunkHeader(WebpWriter* writer, const char* name, uint32_t size) {
    unsigned char header[8];
    std::memcpy(header, name, 4);
    Put32(header + 4, size);
    return Write(writer, header, sizeof header);
}

// Encodes width x height pixels from writer->pixels; the VP8L chunk lands in
// writer->encoded.
bool Encode(WebpWriter* writer, int width, int height) {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return Failed(writer, "WebP version mismatch");
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    picture.argb = writer->pixels.data();
    picture.argb_stride = width;
    writer->encoded.size = 0;  // the buffer is kept from frame to frame
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer->encoded;
    const bool ok = WebPEncode(&writer->config, &picture) != 0;
    const int error = picture.error_code;
    WebPPictureFree(&picture);  // frees only what the encoder allocated
    if (!ok) return Failed(writer, "WebP encoder error " + std::to_string(error));
    return true;
}

// Writes one animation frame: the encoded picture at x, y (both even),
// shown for duration ms, blended over the frame before or not.
bool WriteAnimationFrame(WebpWriter* writer, int x, int y, int width, int height, int64_t duration,
                         bool blend) {
    // The encoder writes a whole file: the RIFF header, then the image
    // chunk, which is what a frame holds.
    const uint8_t* data = writer->encoded.mem;
    const size_t size = writer->encoded.size;
    if (size < 20 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0 ||
        std::memcmp(data + 12, "VP8L", 4) != 0) {
        return Failed(writer, "unexpected WebP encoder output");
    }
    const size_t image = size - 12;
    unsigned char header[16];
    Put24(header, static_cast<uint32_t>(x / 2));
    Put24(header + 3, static_cast<uint32_t>(y / 2));
    Put24(header + 6, static_cast<uint32_t>(width - 1));
    Put24(header + 9, static_cast<uint32_t>(height - 1));
    Put24(header + 12, static_cast<uint32_t>(duration));
    // Bit 1 set: no blending; bit 0 clear: the frame is not disposed of.
    header[15] = blend ? 0 : 2;
    return WriteChunkHeader(writer, "ANMF", static_cast<uint32_t>(16 + image)) &&
           Write(writer, header, sizeof header) && Write(writer, data + 12, image);
}

}  // namespace

WebpWriter* OpenWebpWriter(OutputFile& out, int width, int height, int loop) {
    auto* writer = new WebpWriter{&out, {}, {}, {}, true, 0, {}};
    WebPMemoryWriterInit(&writer->encoded);
    if (!WebPConfigInit(&writer->config)) {
        Failed(writer, "WebP version mismatch");
        delete writer;
        return nullptr;
    }
    // The encoder takes and frees a few megabytes of working memory for
    // every frame. Served by mmap, those pages come back cleared from the
    // kernel each time, which costs a quarter of the time; kept in the heap
    // they are reused.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    writer->config.lossless = 1;
    // The least effort that still looks for repeated glyphs: method 0 makes
    // antialiased frames four times larger, more effort or quality costs a
    // quarter more time for 5 % less.
    writer->config.method = 1;
    writer->config.quality = 0;
    writer->canvas = QImage(width, height, QImage::Format_RGB32);

    unsigned char head[12 + 8 + 10 + 8 + 6];
    unsigned char* p = head;
    std::memcpy(p, "RIFF", 4);
    Put32(p + 4, 0);  // patched at the end
    std::memcpy(p + 8, "WEBP", 4);
    p += 12;
    std::memcpy(p, "VP8X", 4);
    Put32(p + 4, 10);
    // Flags: alpha (the frames after the first are partly transparent) and
    // animation.
    p[8] = 0x10 | 0x02;
    p[9] = p[10] = p[11] = 0;
    Put24(p + 12, static_cast<uint32_t>(width - 1));
    Put24(p + 15, static_cast<uint32_t>(height - 1));
    p += 18;
    std::memcpy(p, "ANIM", 4);
    Put32(p + 4, 6);
    Put32(p + 8, 0xff000000);  // opaque black (stored B, G, R, A), as the window starts
    // The count has 16 bits: 65536 plays would wrap to 0, for ever.
    Put16(p + 12, static_cast<uint32_t>(std::min(loop, 0xffff)));
    if (!Write(writer, head, sizeof head)) {
        AbandonWebpWriter(writer);
        return nullptr;
    }
    return writer;
}

bool WriteWebpFrame(WebpWriter* writer, const QImage& frame, int64_t delay) {
    QRect rect = writer->first ? frame.rect() : ChangedRect(writer->canvas, frame);
    // An unchanged frame still needs its time: one transparent pixel.
    if (rect.isEmpty()) rect = QRect(0, 0, 1, 1);
    // Frames sit at even offsets.
    rect.setLeft(rect.left() & ~1);
    rect.setTop(rect.top() & ~1);
    const int width = rect.width();
    const int height = rect.height();
    writer->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t* to = writer->pixels.data();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* pixels =
            reinterpret_cast<const uint32_t*>(frame.constScanLine(y)) + rect.left();
        if (writer->first) {
            std::memcpy(to, pixels, static_cast<size_t>(width) * 4);
        } else {
            const auto* shown =
                reinterpret_cast<const uint32_t*>(writer->canvas.constScanLine(y)) + rect.left();
            // Unchanged pixels are transparent in whole blocks of 8 columns
            // (a cell at the default size): glyphs sent whole repeat better than
            // glyphs with holes.
            for (int x = 0; x < width;) {
                const int end =
                    std::min(width, ((rect.left() + x) / kBlock + 1) * kBlock - rect.left());
                const bool same =
                    std::memcmp(pixels + x, shown + x, static_cast<size_t>(end - x) * 4) == 0;
                for (; x < end; ++x)
                    to[x] = same ? 0 : (pixels[x] | 0xff000000u);
            }
        }
        to += width;
    }
    if (!Encode(writer, width, height)) return false;
    const bool blend = !writer->first;
    int64_t left = std::max<int64_t>(delay, 1);
    bool ok = WriteAnimationFrame(writer, rect.left(), rect.top(), width, height,
                                  std::min(left, kMaxDuration), blend);
    if (ok && left > kMaxDuration) {
        // The rest of a long still picture: frames of one transparent pixel.
        writer->pixels.assign(1, 0);
        ok = Encode(writer, 1, 1);
        for (left -= kMaxDuration; ok && left > 0; left -= kMaxDuration)
            ok = WriteAnimationFrame(writer, 0, 0, 1, 1, std::min(left, kMaxDuration), true);
    }
    CopyRect(writer->canvas, frame, rect);
    writer->first = false;
    return ok;
}

bool CloseWebpWriter(WebpWriter* writer) {
    unsigned char size[4];
    Put32(size, static_cast<uint32_t>(writer->written - 8));
    const bool ok = PatchOutput(*writer->out, 4, size, sizeof size);
    AbandonWebpWriter(writer);
    return ok;
}

void AbandonWebpWriter(WebpWriter* writer) {
    WebPMemoryWriterClear(&writer->encoded);
    delete writer;
}
