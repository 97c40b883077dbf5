#include "export/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <string>

#include "export/output_file.h"

struct WebpWriter {
    OutputFile* out;
    WebPAnimEncoder* encoder;
    WebPConfig config;
    int width;
    int height;
};

namespace {

bool WebpFailed(WebpWriter* writer) {
    if (writer->out->error.empty()) {
        const char* text = writer->encoder != nullptr ? WebPAnimEncoderGetError(writer->encoder)
                                                      : "cannot start the WebP encoder";
        writer->out->error = "cannot write '" + writer->out->path +
                             "': " + (text != nullptr && *text != '\0' ? text : "WebP error");
    }
    return false;
}

bool FitsTimestamp(int64_t ms) {
    return ms >= 0 && ms <= INT_MAX;
}

}  // namespace

WebpWriter* OpenWebpWriter(OutputFile& out, int width, int height, int loop) {
    auto* writer = new WebpWriter{&out, nullptr, {}, width, height};
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&writer->config)) {
        WebpFailed(writer);
        delete writer;
        return nullptr;
    }
    options.anim_params.loop_count = loop;
    options.anim_params.bgcolor = 0xff000000;  // opaque black, as the window starts
    options.allow_mixed = 0;
    writer->config.lossless = 1;
    // A low effort: the fastest (method 0) makes antialiased frames two and a
    // half times larger, more effort costs time for a few per cent.
    writer->config.method = 1;
    writer->config.quality = 25;
    writer->encoder = WebPAnimEncoderNew(width, height, &options);
    if (writer->encoder == nullptr) {
        WebpFailed(writer);
        delete writer;
        return nullptr;
    }
    return writer;
}

bool WriteWebpFrame(WebpWriter* writer, const QImage& frame, int64_t startMs) {
    if (!FitsTimestamp(startMs)) {
        writer->out->error = "cannot write '" + writer->out->path + "': the animation is too long";
        return false;
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return WebpFailed(writer);
    // The encoder copies what it needs, so the frame's pixels are lent, not
    // copied here. Pixels of Format_RGB32 are 0xffRRGGBB, the ARGB libwebp
    // expects.
    picture.use_argb = 1;
    picture.width = writer->width;
    picture.height = writer->height;
    picture.argb = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(frame.constBits()));
    picture.argb_stride = static_cast<int>(frame.bytesPerLine() / 4);
    const bool ok = WebPAnimEncoderAdd(writer->encoder, &picture, static_cast<int>(startMs),
                                       &writer->config) != 0;
    return ok || WebpFailed(writer);
}

bool CloseWebpWriter(WebpWriter* writer, int64_t endMs) {
    bool ok = FitsTimestamp(endMs) &&
              WebPAnimEncoderAdd(writer->encoder, nullptr, static_cast<int>(endMs), nullptr) != 0;
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPAnimEncoderAssemble(writer->encoder, &data) != 0;
    if (!ok) WebpFailed(writer);
    if (ok) ok = WriteOutput(*writer->out, data.bytes, data.size);
    WebPDataClear(&data);
    AbandonWebpWriter(writer);
    return ok;
}

void AbandonWebpWriter(WebpWriter* writer) {
    WebPAnimEncoderDelete(writer->encoder);
    delete writer;
}
