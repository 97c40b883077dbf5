// The export: the window's own drawing onto a window that is never shown,
// a frame at every moment lines show on the players' clock (ticks of two
// lines, or the byte rate, times the speed).
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "collection/open_animation.h"
#include "export/cast_export.h"
#include "export/export_command.h"
#include "export/frame_sink.h"
#include "export/glyph_cache.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/progress.h"
#include "export/still_export.h"
#include "export/web_export.h"
#include "interpreter/interpret_line.h"
#include "platform/qt/qt_platform.h"
#include "playback/clocked_play.h"
#include "playback/pacing.h"
#include "playback/text_stream.h"
#include "playback/timeline.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"
#include "text/cp932.h"

namespace {

int BadRange(const std::string& problem) {
    std::fprintf(stderr, "vidro: %s (try 'vidro --help')\n", problem.c_str());
    return 2;
}

}  // namespace

HWND StartExportScreen(const CommandLine& o) {
    SetQtAntialiasing(o.antialias);
    g_cellSize = CellSize{static_cast<int16_t>(o.cell.width), static_cast<int16_t>(o.cell.height)};
    LOGFONT& font = g_fontState.logFont;
    font = LOGFONT{};
    font.lfHeight = g_cellSize.height;
    font.lfWidth = g_cellSize.width;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH;
    std::memcpy(font.lfFaceName, kDefaultFaceName, sizeof kDefaultFaceName);
    g_fontState.font = CreateFontIndirect(&font);
    HWND window =
        CreateSurfaceWindow(kScreenCols * o.cell.width, kScreenRows * o.cell.height, nullptr);
    if (window == nullptr) return nullptr;
    ResetScreenModel();
    RepaintScreen(window);
    InterpretLine(window, kStartString);
    return window;
}

void EndExportScreen(HWND window) {
    DestroyWindow(window);
    DeleteObject(g_fontState.font);
    g_fontState.font = nullptr;
}

namespace {

// The surface as 32-bit pixels.
const QImage& Picture(HWND window, QImage& converted) {
    const QImage& surface = *WindowSurface(window);
    if (surface.format() == QImage::Format_RGB32 ||
        surface.format() == QImage::Format_ARGB32_Premultiplied) {
        return surface;
    }
    converted = surface.convertToFormat(QImage::Format_RGB32);
    return converted;
}

struct Run {
    const CommandLine& o;
    HWND window;
    OutputFile& out;
    Progress progress;
    ClockedPlay play;
    long frames = 0;
    int64_t length = 0;   // microseconds of the animation
    std::string problem;  // why the range cannot play (a usage error)
};

// Plays up to position without drawing on the window (the drawing calls go
// to a record of what it would show), then paints that record: the lines
// before the first picture cost what the headless modes pay.
void JumpTo(Run& run, const TimelinePosition& position, DrawnSurface& drawn) {
    if (!Given(position)) return;
    PlayDrawnTo(run.play, position, drawn, run.progress);
    PaintDrawnSurface(run.window, drawn);
}

bool ExportAnimation(Run& run, ExportFormat format) {
    ClockedPlay& play = run.play;
    auto drawn = std::make_unique<DrawnSurface>();
    JumpTo(run, run.o.from, *drawn);
    run.problem = RangeProblemHere(play, run.o.from, run.o.to);
    if (!run.problem.empty()) return false;
    const QImage& first = *WindowSurface(run.window);
    FrameSink sink;
    if (!OpenFrameSink(sink, format, run.out, first.width(), first.height(),
                       static_cast<int>(run.o.loop), run.play.pace.tickMicros, run.o.antialias)) {
        return false;
    }
    StartPicturesHere(play);
    QImage converted;
    // The first picture at 0, then the picture after every moment lines
    // show, as the player shows them.
    bool ok = AddFrameAt(sink, Picture(run.window, converted), 0);
    const TimelinePosition to = run.o.to;
    while (ok && NextWithin(play, to)) {
        PlayNextLine(play, run.window, nullptr);
        const int64_t at = PlayTime(play, play.line, play.position);
        // Lines that show at the same moment make one picture.
        int64_t next = 0;
        if (NextWithin(play, to) && NextPlayTime(play, &next) && next == at) continue;
        ok = AddFrameAt(sink, Picture(run.window, converted), at);
        UpdateProgress(run.progress, play.position, sink.framesWritten);
    }
    if (!ok) {
        AbandonFrameSink(sink);
        return false;
    }
    // The last picture holds for the end hold, at least a tick.
    const int64_t hold = std::llround(run.o.endHold * 1e6);
    run.length = sink.lastMicros + std::max<int64_t>(hold, 1);
    if (!CloseFrameSinkAt(sink, run.length)) return false;
    run.frames = sink.framesWritten;
    return true;
}

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

// This module's file: the program that draws the glyphs.
std::string ThisModule() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ExportFile), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return RealPath(info.dli_fname);
}

// Every file the glyphs' pixels depend on: the program and the libraries
// loaded (Qt, FreeType, this module), the font, and the font set-up, whose
// folders change when fonts are installed or removed.
std::vector<GlyphStamp> RenderingStamps() {
    std::vector<std::string> paths{RealPath("/proc/self/exe"), QtFontFile(g_fontState.font)};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(data)->push_back(RealPath(info->dlpi_name));
            return 0;
        },
        &paths);
    for (const char* kept : {"/etc/fonts/fonts.conf", "/etc/fonts/conf.d", "/etc/fonts/local.conf",
                             "/var/cache/fontconfig", "/usr/share/fonts", "/usr/local/share/fonts"})
        paths.emplace_back(kept);
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (home != nullptr && home[0] == '/') {
        paths.push_back(std::string(home) + "/.fonts.conf");
        paths.push_back(std::string(home) + "/.fonts");
        if (config == nullptr) paths.push_back(std::string(home) + "/.config/fontconfig");
        if (data == nullptr) paths.push_back(std::string(home) + "/.local/share/fonts");
    }
    if (config != nullptr && config[0] == '/') paths.push_back(std::string(config) + "/fontconfig");
    if (data != nullptr && data[0] == '/') paths.push_back(std::string(data) + "/fonts");
    std::vector<GlyphStamp> stamps;
    for (const std::string& path : paths) {
        if (!path.empty()) stamps.push_back(StampOf(path));
    }
    return stamps;
}

bool SameStamps(const std::vector<GlyphStamp>& a, const std::vector<GlyphStamp>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].exists != b[i].exists || a[i].size != b[i].size ||
            a[i].mtimeSeconds != b[i].mtimeSeconds ||
            a[i].mtimeNanoseconds != b[i].mtimeNanoseconds) {
            return false;
        }
    }
    return true;
}

// Adds the glyphs of the picture to the glyph cache, so that the next PNG
// of them needs no window system. A cache for other files, another font or
// another program is started afresh; one that cannot be written is no
// concern of the export.
void KeepGlyphs(const CommandLine& o, const DrawnSurface& drawn) {
    if (!GlyphCacheAllowed()) return;
    const std::string path = GlyphCachePath(o.cell.width, o.cell.height, o.antialias);
    if (path.empty()) return;
    GlyphCacheFile fresh;
    fresh.version = VIDRO_VERSION;
    fresh.face = kDefaultFaceName;
    fresh.renderer = ThisModule();
    fresh.width = o.cell.width;
    fresh.height = o.cell.height;
    fresh.antialias = o.antialias;
    fresh.stamps = RenderingStamps();
    GlyphCacheFile kept;
    if (!LoadGlyphCache(path, &kept) || !GlyphCacheFits(kept, o, fresh.renderer) ||
        !SameStamps(kept.stamps, fresh.stamps)) {
        kept = fresh;
    }
    std::vector<uint16_t> missing;
    for (uint16_t code : ShownGlyphs(drawn)) {
        if (FindGlyph(kept, code) < 0) missing.push_back(code);
    }
    if (missing.empty()) return;
    const std::vector<uint8_t> masks = RenderGlyphMasks(o, missing);
    if (masks.empty()) return;
    // The two ascending lists merged, each code with its mask.
    GlyphCacheFile merged = fresh;
    const std::vector<size_t> offsets = MaskOffsets(kept);
    const size_t cell = static_cast<size_t>(o.cell.width) * o.cell.height;
    size_t i = 0, j = 0, at = 0;
    while (i < kept.codes.size() || j < missing.size()) {
        const bool old =
            j == missing.size() || (i < kept.codes.size() && kept.codes[i] < missing[j]);
        const uint16_t code = old ? kept.codes[i] : missing[j];
        const size_t size = GlyphCells(code) * cell;
        const uint8_t* mask = old ? kept.masks.data() + offsets[i] : masks.data() + at;
        merged.codes.push_back(code);
        merged.masks.insert(merged.masks.end(), mask, mask + size);
        if (old) {
            ++i;
        } else {
            ++j;
            at += size;
        }
    }
    SaveGlyphCache(path, merged);
}

bool WriteSurfacePng(OutputFile& out, HWND window) {
    QImage converted;
    const QImage& picture = Picture(window, converted);
    return WritePng(out, reinterpret_cast<const uint32_t*>(picture.constBits()), picture.width(),
                    picture.height(), static_cast<size_t>(picture.bytesPerLine()) / 4);
}

// "0:45.2"
std::string LengthText(int64_t micros) {
    const int64_t tenths = (micros + 50000) / 100000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}

// The file's name as a recording's title: its last part, as UTF-8 (a name
// that is not UTF-8 is taken as Shift_JIS).
std::string TitleOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string text;
    for (size_t i = 0; i < name.size();) {
        char32_t code = 0;
        const auto b = static_cast<unsigned char>(name[i]);
        const int length = b < 0x80                ? 1
                           : b >= 0xC2 && b < 0xE0 ? 2
                           : b >= 0xE0 && b < 0xF0 ? 3
                           : b >= 0xF0 && b < 0xF5 ? 4
                                                   : 0;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= name.size();
        for (int k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            text.clear();
            AppendCp932(text, name.data(), name.size());
            return text;
        }
        (void)code;
        i += static_cast<size_t>(length);
    }
    return name;
}

int ExportRecording(const CommandLine& o, TextStream* stream) {
    const auto started = std::chrono::steady_clock::now();
    const CastOptions options{TitleOf(o.file), PaceOf(o.tickMs, o.speed, o.baud), o.from, o.to,
                              std::llround(o.endHold * 1e6)};
    OutputFile out;
    CastResult result{};
    out.sync = o.syncOutput;
    const bool ok =
        BeginOutput(out, o.output) && WriteCast(stream, options, out, &result) && CommitOutput(out);
    if (!ok) {
        AbandonOutput(out);
        if (!result.problem.empty()) return BadRange(result.problem);
        return ExportFailed(out.error.empty() ? "cannot write '" + o.output + "'" : out.error);
    }
    return ExportSummary(
        o, CountText(result.events, "event") + ", " + LengthText(result.lengthMicros) + " long",
        SecondsSince(started));
}

// Qt's own remarks (a missing runtime folder and the like) are no concern of
// an export; its errors still show.
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::fprintf(stderr, "vidro: %s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int ExportPlayedPicture(const CommandLine& o, PlayedPicture& picture) {
    HWND window = StartExportScreen(o);
    if (window == nullptr) {
        AbandonOutput(picture.out);
        return ExportFailed("cannot create the drawing surface");
    }
    PaintDrawnSurface(window, *picture.drawn);
    const bool written = WriteSurfacePng(picture.out, window);
    if (written) KeepGlyphs(o, *picture.drawn);
    EndExportScreen(window);
    return FinishPicture(o, picture, written);
}

int ExportFile(const CommandLine& o, ExportReport* report) {
    ExportReport ignored;
    if (report == nullptr) report = &ignored;
    ExportFormat format;
    uint64_t size = 0;
    int status = 0;
    if (FormatFromPath(o.output, &format) && format == ExportFormat::Png) {
        // The file is played once, without drawing; the cache draws the
        // picture when it holds its glyphs, else the window system does.
        PlayedPicture picture;
        if (!PlayPicture(o, &picture, &status)) return status;
        if (!ExportPictureFromCache(o, ThisModule(), picture, &status))
            status = ExportPlayedPicture(o, picture);
        if (status == 0) report->frames = 1;
        return status;
    }
    Stream stream = OpenExportInput(o, &format, &size, &status);
    if (!stream) return status;
    if (format == ExportFormat::Cast) return ExportRecording(o, stream.get());
    if (format == ExportFormat::Html || format == ExportFormat::Glyphs) {
        const auto started = std::chrono::steady_clock::now();
        OutputFile out;
        out.sync = o.syncOutput;
        std::string error;
        size_t glyphs = 0;
        const bool page = format == ExportFormat::Html;
        bool ok = BeginOutput(out, o.output) && ExportWeb(o, page, out, &error, &glyphs) &&
                  CommitOutput(out);
        if (!ok) {
            AbandonOutput(out);
            if (error.empty())
                error = out.error.empty() ? "cannot write '" + o.output + "'" : out.error;
            return ExportFailed(error);
        }
        const std::string what = CountText(static_cast<long>(glyphs), "glyph");
        return ExportSummary(o, page ? "a page with the file and " + what : what,
                             SecondsSince(started));
    }

    HWND window = StartExportScreen(o);
    if (window == nullptr) return ExportFailed("cannot create the drawing surface");
    OutputFile out;
    out.sync = o.syncOutput;
    bool ok = BeginOutput(out, o.output);
    std::string problem;
    int said = 0;
    if (ok) {
        const auto started = std::chrono::steady_clock::now();
        Run run{o, window, out, {}, {}, 0, 0, {}};
        run.play.stream = stream.get();
        run.play.pace = PaceOf(o.tickMs, o.speed, o.baud);
        StartProgress(run.progress, !o.quiet && ::isatty(STDERR_FILENO) == 1, size);
        ok = ExportAnimation(run, format);
        problem = run.problem;
        EndProgress(run.progress);
        ok = ok && CommitOutput(out);
        if (ok && !o.thumbnail.empty()) {
            // The last picture of the animation, for a contact sheet.
            OutputFile thumbnail;
            thumbnail.sync = o.syncOutput;
            if (!BeginOutput(thumbnail, o.thumbnail) || !WriteSurfacePng(thumbnail, window) ||
                !CommitOutput(thumbnail)) {
                AbandonOutput(thumbnail);
                EndExportScreen(window);
                return ExportFailed(thumbnail.error.empty() ? "cannot write '" + o.thumbnail + "'"
                                                            : thumbnail.error);
            }
        }
        if (ok) {
            report->frames = run.frames;
            report->lengthMicros = run.length;
            said = ExportSummary(
                o, CountText(run.frames, "frame") + ", " + LengthText(run.length) + " long",
                SecondsSince(started));
        }
    }
    EndExportScreen(window);
    if (!ok) {
        AbandonOutput(out);
        if (!problem.empty()) return BadRange(problem);
        return ExportFailed(out.error.empty() ? "cannot write '" + o.output + "'" : out.error);
    }
    return said;
}

int RunExport(const CommandLine& o) {
    // The export needs no display: Qt draws into images on its offscreen
    // platform, whatever display the environment names.
    ExportFormat format;
    uint64_t size = 0;
    int status = 0;
    if (!OpenExportInput(o, &format, &size, &status)) return status;  // before Qt says anything
    if (format == ExportFormat::Cast) return ExportFile(o);           // no drawing at all
    return WithExportPlatform([&] { return ExportFile(o); });
}

int WithExportPlatform(const std::function<int()>& work) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    static int argc = 1;
    static char name[] = "vidro";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    UseQtPlatform();
    return work();
}
