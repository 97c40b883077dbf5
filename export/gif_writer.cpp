#include "export/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "export/frame_diff.h"
#include "export/gif_palette.h"
#include "export/output_file.h"

struct GifWriter {
    OutputFile* out;
    GifFileType* gif;
    GifPalette palette;
    QImage canvas;  // what a viewer shows after the frames written so far
    bool first = true;
    std::vector<GifPixelType> line;
};

namespace {

// Where the global colour table starts: after the 6-byte signature and the
// 7-byte logical screen descriptor.
constexpr uint64_t kColourTableOffset = 13;
constexpr int kBlock = 8;
// Antialiased edges rounded to six steps between the cell's two colours (at
// most 21 levels of a channel from what was drawn, on glyph edges only) need
// a few entries a colour pair, so 128 entries hold them; the shorter codes and
// the fewer colours make frames 28 % smaller than every blend in 256.
constexpr int kAntialiasedBits = 7;
constexpr int kBlendLevels = 6;

int WriteToOutput(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<OutputFile*>(gif->UserData);
    return WriteOutput(*out, data, static_cast<size_t>(size)) ? size : 0;
}

bool GifFailed(GifWriter* writer, int error) {
    if (writer->out->error.empty()) {
        const char* text = GifErrorString(error);
        writer->out->error =
            "cannot write '" + writer->out->path + "': " + (text != nullptr ? text : "GIF error");
    }
    return false;
}

bool PutLoopExtension(GifFileType* gif, int loop) {
    // Viewers play the animation once more than the count says; 0 is for ever.
    const int repeats = loop == 0 ? 0 : loop - 1;
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    const GifByteType count[3] = {1, static_cast<GifByteType>(repeats & 0xff),
                                  static_cast<GifByteType>((repeats >> 8) & 0xff)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, count) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

GifWriter* OpenGifWriter(OutputFile& out, int width, int height, int loop, bool antialiased) {
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToOutput, &error);
    auto* writer = new GifWriter{
        &out,
        gif,
        MakeGifPalette(antialiased ? kAntialiasedBits : 5, antialiased ? kBlendLevels : 0),
        {},
        true,
        {}};
    if (gif == nullptr) {
        GifFailed(writer, error);
        delete writer;
        return nullptr;
    }
    writer->canvas = QImage(width, height, QImage::Format_RGB32);
    writer->line.resize(static_cast<size_t>(width));
    // The real colours are patched in at the end; the table's size is fixed
    // now.
    const int bits = writer->palette.bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    EGifSetGifVersion(gif, true);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (ok && loop != 1) ok = PutLoopExtension(gif, loop);
    if (!ok) {
        GifFailed(writer, gif->Error);
        CloseGifWriter(writer);
        return nullptr;
    }
    return writer;
}

bool WriteGifFrame(GifWriter* writer, const QImage& frame, int delay) {
    QRect rect;
    if (writer->first) {
        rect = frame.rect();
    } else {
        rect = ChangedRect(writer->canvas, frame);
        // An unchanged frame still needs its delay: one transparent pixel.
        if (rect.isEmpty()) rect = QRect(0, 0, 1, 1);
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor =
        writer->first ? NO_TRANSPARENT_COLOR : TransparentIndex(writer->palette);
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    GifFileType* gif = writer->gif;
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
            GIF_OK ||
        EGifPutImageDesc(gif, rect.left(), rect.top(), rect.width(), rect.height(), false,
                         nullptr) != GIF_OK) {
        return GifFailed(writer, gif->Error);
    }
    GifPixelType* line = writer->line.data();
    const uint8_t transparent = TransparentIndex(writer->palette);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(frame.constScanLine(y));
        const auto* shown = reinterpret_cast<const uint32_t*>(writer->canvas.constScanLine(y));
        // Unchanged pixels are transparent in whole blocks of 8 (a cell at
        // the default size): a changed block is sent whole, as glyphs repeat
        // better than glyphs with holes, and the runs of transparency stay long.
        for (int x = rect.left(); x <= rect.right();) {
            const int end = std::min(rect.right() + 1, (x / kBlock + 1) * kBlock);
            const size_t bytes = static_cast<size_t>(end - x) * 4;
            GifPixelType* out = line + (x - rect.left());
            // (A whole block is compared by a size known here, inline.)
            const bool same =
                !writer->first &&
                (end - x == kBlock ? std::memcmp(pixels + x, shown + x, kBlock * 4) == 0
                                   : std::memcmp(pixels + x, shown + x, bytes) == 0);
            if (same) {
                std::memset(out, transparent, static_cast<size_t>(end - x));
            } else {
                for (int i = x; i < end; ++i)
                    *out++ = PaletteIndex(writer->palette, pixels[i]);
            }
            x = end;
        }
        if (EGifPutLine(gif, line, rect.width()) != GIF_OK) return GifFailed(writer, gif->Error);
    }
    CopyRect(writer->canvas, frame, rect);
    writer->first = false;
    return true;
}

bool CloseGifWriter(GifWriter* writer) {
    int error = 0;
    bool ok = EGifCloseFile(writer->gif, &error) == GIF_OK;
    if (!ok) GifFailed(writer, error);
    if (ok) {
        unsigned char table[256 * 3] = {};
        for (int i = 0; i < writer->palette.count; ++i) {
            table[i * 3] = static_cast<unsigned char>(writer->palette.rgb[i] >> 16);
            table[i * 3 + 1] = static_cast<unsigned char>(writer->palette.rgb[i] >> 8);
            table[i * 3 + 2] = static_cast<unsigned char>(writer->palette.rgb[i]);
        }
        ok = PatchOutput(*writer->out, kColourTableOffset, table,
                         static_cast<size_t>(3 << writer->palette.bits));
    }
    delete writer;
    return ok;
}
