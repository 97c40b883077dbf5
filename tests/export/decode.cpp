/*
 * Turns an exported GIF or WebP back into a DecodedAnimation whose pictures are full-canvas RGB32
 * images. The GIF path paints indexed pixels onto one running canvas and snapshots it after each
 * frame. The WebP path goes over the same bytes twice: the animation decoder gives composed
 * pictures and delays, then the demuxer adds each stored frame's rectangle, blend mode and
 * transparency. An early return leaves ok false.
 */
#include "decode.h"

#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <QFile>

DecodedAnimation DecodeGif(const std::string& path) {
    DecodedAnimation result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return result;
    // The global map is required because its size is reported and it colours frames that have no
    // map of their own.
    if (DGifSlurp(gif) != GIF_OK || gif->SColorMap == nullptr) {
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.globalColours = gif->SColorMap->ColorCount;
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 &&
                e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                // The count is stored low byte first, after a leading sub-block id: bytes 44 and 1
                // give 44 + 256 = 300.
                result.loopCount = data.Bytes[1] | data.Bytes[2] << 8;
            }
        }
        GraphicsControlBlock control{};
        // A zeroed field would make palette index 0 transparent in a frame that has no graphics
        // control block.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& desc = image.ImageDesc;
        if (desc.ColorMap != nullptr) result.localColourMaps = true;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        DecodedFrame frame;
        frame.rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
        frame.delay = control.DelayTime;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                // The raster covers only the frame's rectangle: with Width 10, Left 5 and Top 1, x
                // = 3 and y = 2 read entry 23 and paint canvas pixel (8, 3).
                const int index = image.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor) {
                    ++frame.transparentPixels;
                    // Skipping the pixel keeps the colour that earlier frames left there.
                    continue;
                }
                const GifColorType& c = map->Colors[index];
                canvas.setPixel(desc.Left + x, desc.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        }
        frame.picture = canvas.copy();
        result.frames.push_back(frame);
    }
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}

DecodedAnimation DecodeWebp(const std::string& path) {
    DecodedAnimation result;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return result;
    const QByteArray bytes = file.readAll();
    // This only points into bytes, which must outlive both the decoder and the demuxer.
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()),
                  static_cast<size_t>(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;  // the memory order of Format_ARGB32
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return result;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    result.width = static_cast<int>(info.canvas_width);
    result.height = static_cast<int>(info.canvas_height);
    result.loopCount = static_cast<int>(info.loop_count);
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
        const QImage canvas(pixels, result.width, result.height, result.width * 4,
                            QImage::Format_ARGB32);
        DecodedFrame frame;
        // The canvas wraps memory the decoder owns and reuses, so the conversion also gives the
        // frame pixels of its own.
        frame.picture = canvas.convertToFormat(QImage::Format_RGB32);
        // The decoder reports when a frame ends.
        frame.delay = timestamp - previous;
        // End times of 100 and 300 ms become delays of 100 and 200.
        previous = timestamp;
        result.frames.push_back(frame);
    }
    WebPAnimDecoderDelete(decoder);
    // Where each frame lies and how much of it is transparent, from the
    // frames as stored.
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return result;
    for (size_t i = 0; i < result.frames.size(); ++i) {
        WebPIterator iter;
        // The demuxer numbers frames from 1, while the vector starts at 0.
        if (!WebPDemuxGetFrame(demux, static_cast<int>(i) + 1, &iter)) break;
        DecodedFrame& frame = result.frames[i];
        frame.rect = QRect(iter.x_offset, iter.y_offset, iter.width, iter.height);
        frame.blended = iter.blend_method == WEBP_MUX_BLEND;
        int width = 0;
        int height = 0;
        // Decoding the fragment alone keeps the stored alpha, which the composed RGB32 picture no
        // longer has.
        uint8_t* pixels = WebPDecodeBGRA(iter.fragment.bytes, iter.fragment.size, &width, &height);
        for (int p = 0; pixels != nullptr && p < width * height; ++p) {
            // The fourth byte of a BGRA pixel is alpha; partly transparent pixels are not counted.
            if (pixels[p * 4 + 3] == 0) ++frame.transparentPixels;
        }
        WebPFree(pixels);
        WebPDemuxReleaseIterator(&iter);
    }
    WebPDemuxDelete(demux);
    result.ok = true;
    return result;
}

QImage BlankFrame(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
