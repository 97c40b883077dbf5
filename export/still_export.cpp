/*
 * Checks and opens what an export reads and writes, and makes a still picture of the screen from
 * it. PlayPicture opens the input, begins the output and plays the animation onto a DrawnSurface
 * without a window. ExportPictureFromCache can then blend that surface with stored glyph masks
 * into pixels, write them as PNG and end through FinishPicture. If the cache does not serve, it
 * returns false before writing anything, and the PlayedPicture still holds the drawn surface and
 * the open output for another way of drawing.
 */
#include "export/still_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "collection/open_animation.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "platform/backend.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

int ExportFailed(const std::string& message) {
    std::fprintf(stderr, "vidro: %s\n", message.c_str());
    return 1;
}

// A null stream means that the message is already printed and that status holds the exit code: 2
// when an output is the input or the two outputs are one file, otherwise 1. The outputs are
// checked before the input is opened, so a refusal costs no reading.
Stream OpenExportInput(const CommandLine& o, ExportFormat* format, uint64_t* size, int* status) {
    *status = 1;
    if (!FormatFromPath(o.output, format)) {
        ExportFailed("cannot tell the format of '" + o.output +
                     "': name it .gif, .webp, .png, .html, .glyphs or .cast");
        return nullptr;
    }
    // The file read is an archive's when the input is one of its members.
    std::string archive, member, error;
    const bool inArchive = SplitMemberWord(o.file, &archive, &member);
    // For a member of an archive, the file that must not be overwritten is the archive, so that is
    // what the outputs are compared with.
    const std::string& input = inArchive ? archive : o.file;
    // The input named as an output is a usage error, said as the others are.
    auto refused = [&](OutputCheck check) {
        if (check == OutputCheck::Usable) return false;
        if (check == OutputCheck::IsInput) {
            *status = 2;
            error += " (try 'vidro --help')";
        }
        ExportFailed(error);
        return true;
    };
    if (refused(CheckOutput(o.output, input, &error))) return nullptr;
    if (!o.thumbnail.empty()) {
        // The thumbnail is an output too: never the input, nor the output.
        if (refused(CheckOutput(o.thumbnail, input, &error))) return nullptr;
        // CheckOutput compares an output with the input alone, so the two outputs still have to be
        // compared with each other.
        if (SameOutput(o.thumbnail, o.output)) {
            *status = 2;
            ExportFailed("'" + o.thumbnail + "' is the output; the thumbnail would overwrite it" +
                         " (try 'vidro --help')");
            return nullptr;
        }
    }
    std::string reason;
    Stream stream(OpenAnimation(o.file, Lock::None, &reason));
    if (!stream) {
        ExportFailed("cannot open '" + o.file + "': " + reason);
        return nullptr;
    }
    *size = TextStreamSize(stream.get());
    return stream;
}

namespace {

// "1.5 MB", "581 KB", "912 bytes"
std::string SizeText(uint64_t bytes) {
    char text[32];
    // The decimals go once there are two digits before the point. 1572864 bytes give "1.5 MB" and
    // 10485760 give "10 MB". Below 10240 bytes the exact number is shown, so 9000 stays "9000
    // bytes".
    if (bytes >= 10u << 20) {
        std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / (1 << 20));
    } else if (bytes >= 1u << 20) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    } else if (bytes >= 10u << 10) {
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1024);
    } else {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    }
    return text;
}

}  // namespace

int ExportSummary(const CommandLine& o, const std::string& what, double seconds) {
    if (o.quiet) return 0;
    struct stat info {};
    const uint64_t bytes =
        ::stat(o.output.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    std::printf("vidro: wrote %s: %s, %s, in %.1f s\n", o.output.c_str(), what.c_str(),
                SizeText(bytes).c_str(), seconds);
    // printf may just fill a buffer, so a full disk or a closed pipe can first show at the flush.
    // The export then counts as failed although its file is in place.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return ExportFailed(std::string("cannot write the output: ") + std::strerror(errno));
    return 0;
}

std::string CountText(long n, const char* what) {
    // Only exactly one takes the singular: "1 line", but "0 lines".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PlayDrawnTo(ClockedPlay& play, const TimelinePosition& position, DrawnSurface& drawn,
                 Progress& progress) {
    ClearDrawnSurface(drawn, 8, 16);
    while (NextWithin(play, position)) {
        PlayNextLine(play, nullptr, &drawn);
        // The low ten bits are zero once in 1024 lines, so the clock is not read for each line. No
        // frames are written while playing, hence the 0.
        if ((play.line & 1023) == 0) UpdateProgress(progress, play.position, 0);
    }
}

TimelinePosition PicturePosition(const CommandLine& o) {
    TimelinePosition at;
    // Without a line asked for, the bound is set so high that the input ends first and the last
    // state of the screen is what remains.
    at.line = o.at >= 0 ? o.at : 2000000000L;
    return at;
}

namespace {

// The glyph a cell shows a piece of: a byte, or lead << 8 | trail.
uint16_t GlyphOf(const DrawnCell& cell) {
    // Both halves of a double-width character must give the same code. The left half with ch 0xB0
    // and other 0xA1 gives 0xB0A1, and so does the right half, where ch is 0xA1 and other 0xB0.
    switch (cell.piece) {
        case kDrawnLeft:
            return static_cast<uint16_t>(cell.ch << 8 | cell.other);
        case kDrawnRight:
            return static_cast<uint16_t>(cell.other << 8 | cell.ch);
        default:
            return cell.ch;
    }
}

}  // namespace

std::vector<uint16_t> ShownGlyphs(const DrawnSurface& drawn) {
    // One flag for each 16-bit code: a glyph shown many times is listed once, and the list comes
    // out in ascending order without sorting.
    std::vector<bool> shown(65536, false);
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c)
            shown[GlyphOf(DrawnRow(drawn, r)[c])] = true;
    }
    std::vector<uint16_t> codes;
    for (uint32_t code = 0; code < 65536; ++code) {
        if (shown[code]) codes.push_back(static_cast<uint16_t>(code));
    }
    return codes;
}

bool GlyphCacheFits(const GlyphCacheFile& cache, const CommandLine& o,
                    const std::string& renderer) {
    // Each of these values must match, since masks made for another face, size, renderer or
    // smoothing would give a different picture. StampsHold stands last, so it runs only when the
    // rest agrees.
    return cache.version == VIDRO_VERSION && cache.face == kDefaultFaceName &&
           cache.renderer == renderer && cache.width == o.cell.width &&
           cache.height == o.cell.height && cache.antialias == o.antialias &&
           StampsHold(cache.stamps);
}

bool ComposePicture(const DrawnSurface& drawn, const GlyphCacheFile& cache,
                    std::vector<uint32_t>* pixels) {
    const int w = cache.width, h = cache.height;
    // Counted in pixels, not bytes: one row of the whole screen.
    const size_t stride = static_cast<size_t>(kScreenCols) * w;
    pixels->assign(stride * kScreenRows * h, 0);
    const std::vector<size_t> offsets = MaskOffsets(cache);
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const DrawnCell& cell = DrawnRow(drawn, r)[c];
            const uint16_t code = GlyphOf(cell);
            const int found = FindGlyph(cache, code);
            // A single missing glyph gives up the whole picture. The pixels are partly filled by
            // then, so the caller must not use them.
            if (found < 0) return false;
            // The mask of a double-width glyph is one block covering both cells. With w = 8 its
            // rows are 16 bytes apart, and the right half starts 8 bytes into each row.
            const int maskWidth = GlyphCells(code) * w;
            const uint8_t* mask = cache.masks.data() + offsets[static_cast<size_t>(found)] +
                                  (cell.piece == kDrawnRight ? w : 0);
            const int fr = GetRValue(cell.text), fg = GetGValue(cell.text),
                      fb = GetBValue(cell.text);
            const int br = GetRValue(cell.back), bg = GetGValue(cell.back),
                      bb = GetBValue(cell.back);
            for (int y = 0; y < h; ++y) {
                const uint8_t* a = mask + static_cast<size_t>(y) * maskWidth;
                // Skips the pixel rows of the cells above, then y rows within this cell, then the
                // cells to the left.
                uint32_t* out = pixels->data() + (static_cast<size_t>(r) * h + y) * stride +
                                static_cast<size_t>(c) * w;
                for (int x = 0; x < w; ++x) {
                    // The window's blend: the background plus the share
                    // alpha / 255 of the way to the text colour, truncated.
                    const int alpha = a[x];
                    // A background of 0, a text value of 200 and alpha 128 give 200 * 128 / 255 =
                    // 100. Alpha 0 leaves the background and 255 gives exactly the text colour.
                    // The difference may be negative, so the sum is done in signed int.
                    const int red = br + (fr - br) * alpha / 255;
                    const int green = bg + (fg - bg) * alpha / 255;
                    const int blue = bb + (fb - bb) * alpha / 255;
                    out[x] = 0xFF000000u | static_cast<uint32_t>(red) << 16 |
                             static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
                }
            }
        }
    }
    return true;
}

bool GlyphCacheAllowed() {
    for (const char* name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "QT_QPA_FONTDIR"}) {
        // These variables change where fontconfig and Qt look for fonts, so stored masks may not
        // match what would be drawn. Being set is enough, even to an empty value.
        if (std::getenv(name) != nullptr) return false;
    }
    return true;
}

bool PlayPicture(const CommandLine& o, PlayedPicture* picture, int* status) {
    ExportFormat format;
    uint64_t size = 0;
    // Taken before the input is opened, so the time in the summary covers the whole export.
    picture->started = std::chrono::steady_clock::now();
    Stream stream = OpenExportInput(o, &format, &size, status);
    if (!stream) return false;
    // An output that cannot be written is said before the input is played.
    picture->out.sync = o.syncOutput;
    if (!BeginOutput(picture->out, o.output)) {
        *status = ExportFailed(picture->out.error);
        return false;
    }
    // Played without drawing; the drawing calls and the cell size of the
    // caller (the window system's, in an export that goes on to draw) come
    // back afterwards.
    const PlatformBackend* previous = &CurrentPlatformBackend();
    // Read before the headless screen starts, since that is what changes it.
    const CellSize cell = g_cellSize;
    StartHeadlessScreen();
    ClockedPlay play;
    play.stream = stream.get();
    play.pace = PaceOf(o.tickMs, o.speed, o.baud);
    Progress progress;
    // The bar is drawn with control sequences, which would clutter a log, so it is shown on a
    // terminal only.
    StartProgress(progress, !o.quiet && ::isatty(STDERR_FILENO) == 1, size);
    picture->drawn = std::make_unique<DrawnSurface>();
    PlayDrawnTo(play, PicturePosition(o), *picture->drawn, progress);
    EndProgress(progress);
    // The line really reached, which can be lower than the one asked for when the input is
    // shorter. The summary names this one.
    picture->line = play.line;
    g_cellSize = cell;
    SetPlatformBackend(previous);
    return true;
}

int FinishPicture(const CommandLine& o, PlayedPicture& picture, bool written) {
    OutputFile& out = picture.out;
    // When the picture was not fully written, the commit is not even tried, so a partial file
    // cannot replace the old output.
    if (!written || !CommitOutput(out)) {
        AbandonOutput(out);
        // AbandonOutput leaves out.error alone, so the message can still be read after the
        // clean-up.
        return ExportFailed(out.error.empty() ? "cannot write '" + o.output + "'" : out.error);
    }
    return ExportSummary(o, "the picture after line " + std::to_string(picture.line),
                         SecondsSince(picture.started));
}

bool ExportPictureFromCache(const CommandLine& o, const std::string& renderer,
                            PlayedPicture& picture, int* status) {
    // False means that nothing has been written and status is unchanged. An empty renderer name
    // gives no way to tell whose masks would match.
    if (renderer.empty() || !GlyphCacheAllowed()) return false;
    GlyphCacheFile cache;
    if (!LoadGlyphCache(GlyphCachePath(o.cell.width, o.cell.height, o.antialias), &cache) ||
        !GlyphCacheFits(cache, o, renderer)) {
        return false;
    }
    std::vector<uint32_t> pixels;
    // The picture is composed completely before the first byte goes out, so a missing glyph leaves
    // the output still empty.
    if (!ComposePicture(*picture.drawn, cache, &pixels)) return false;
    const bool written =
        WritePng(picture.out, pixels.data(), kScreenCols * o.cell.width,
                 kScreenRows * o.cell.height, static_cast<size_t>(kScreenCols) * o.cell.width);
    *status = FinishPicture(o, picture, written);
    // True says that the export is settled, not that it succeeded: after a failed write the output
    // is already abandoned and status holds the exit code.
    return true;
}
