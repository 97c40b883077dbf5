// The export: the window's own drawing onto a window that is never shown,
// a frame at every moment lines show on the players' clock (ticks of two
// lines, or the byte rate, times the speed).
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
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/progress.h"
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

struct StreamCloser {
    void operator()(TextStream* stream) const { CloseTextStream(stream); }
};
using Stream = std::unique_ptr<TextStream, StreamCloser>;

int Failed(const std::string& message) {
    std::fprintf(stderr, "vidro: %s\n", message.c_str());
    return 1;
}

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
void JumpTo(Run& run, const TimelinePosition& position) {
    if (!Given(position)) return;
    auto drawn = std::make_unique<DrawnSurface>();
    ClearDrawnSurface(*drawn, 8, 16);
    while (NextWithin(run.play, position)) {
        PlayNextLine(run.play, nullptr, drawn.get());
        if ((run.play.line & 1023) == 0) UpdateProgress(run.progress, run.play.position, 0);
    }
    PaintDrawnSurface(run.window, *drawn);
}

bool ExportAnimation(Run& run, ExportFormat format) {
    ClockedPlay& play = run.play;
    JumpTo(run, run.o.from);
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

bool ExportPicture(Run& run) {
    TimelinePosition at;
    at.line = run.o.at >= 0 ? run.o.at : 2000000000L;
    JumpTo(run, at);
    QImage converted;
    run.frames = 1;
    return WritePng(run.out, Picture(run.window, converted));
}

// "1.5 MB", "581 KB", "912 bytes"
std::string SizeText(uint64_t bytes) {
    char text[32];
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

// "0:45.2"
std::string LengthText(int64_t micros) {
    const int64_t tenths = (micros + 50000) / 100000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}

// The line an export that succeeded ends with, on standard output:
// "vidro: wrote demo.gif: 812 frames, 0:45.2 long, 581 KB, in 2.9 s".
void Summary(const CommandLine& o, const std::string& what, double seconds) {
    if (o.quiet) return;
    struct stat info {};
    const uint64_t bytes =
        ::stat(o.output.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    std::printf("vidro: wrote %s: %s, %s, in %.1f s\n", o.output.c_str(), what.c_str(),
                SizeText(bytes).c_str(), seconds);
    std::fflush(stdout);
}

std::string Count(long n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    const bool ok =
        BeginOutput(out, o.output) && WriteCast(stream, options, out, &result) && CommitOutput(out);
    if (!ok) {
        AbandonOutput(out);
        if (!result.problem.empty()) return BadRange(result.problem);
        return Failed(out.error.empty() ? "cannot write '" + o.output + "'" : out.error);
    }
    Summary(o, Count(result.events, "event") + ", " + LengthText(result.lengthMicros) + " long",
            SecondsSince(started));
    return 0;
}

// The checks that need no drawing: the format, the input and the output.
// Returns the input stream, or nullptr after saying what is wrong, with
// *status the exit status.
Stream OpenInput(const CommandLine& o, ExportFormat* format, uint64_t* size, int* status) {
    *status = 1;
    if (!FormatFromPath(o.output, format)) {
        Failed("cannot tell the format of '" + o.output +
               "': name it .gif, .webp, .png, .html, .glyphs or .cast");
        return nullptr;
    }
    std::string error;
    const OutputCheck check = CheckOutput(o.output, o.file, &error);
    if (check != OutputCheck::Usable) {
        if (check == OutputCheck::IsInput) *status = 2;
        Failed(error);
        return nullptr;
    }
    std::string reason;
    Stream stream(OpenAnimation(o.file, Lock::None, &reason));
    if (!stream) {
        Failed("cannot open '" + o.file + "': " + reason);
        return nullptr;
    }
    *size = TextStreamSize(stream.get());
    return stream;
}

// Qt's own remarks (a missing runtime folder and the like) are no concern of
// an export; its errors still show.
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::fprintf(stderr, "vidro: %s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int ExportFile(const CommandLine& o) {
    ExportFormat format;
    uint64_t size = 0;
    int status = 0;
    Stream stream = OpenInput(o, &format, &size, &status);
    if (!stream) return status;
    if (format == ExportFormat::Cast) return ExportRecording(o, stream.get());
    if (format == ExportFormat::Html || format == ExportFormat::Glyphs) {
        OutputFile out;
        std::string error;
        bool ok = BeginOutput(out, o.output) &&
                  ExportWeb(o, format == ExportFormat::Html, out, &error) && CommitOutput(out);
        if (!ok) {
            AbandonOutput(out);
            if (error.empty())
                error = out.error.empty() ? "cannot write '" + o.output + "'" : out.error;
            return Failed(error);
        }
        return 0;
    }

    HWND window = StartExportScreen(o);
    if (window == nullptr) return Failed("cannot create the drawing surface");
    OutputFile out;
    bool ok = BeginOutput(out, o.output);
    std::string problem;
    if (ok) {
        const auto started = std::chrono::steady_clock::now();
        Run run{o, window, out, {}, {}, 0, 0, {}};
        run.play.stream = stream.get();
        run.play.pace = PaceOf(o.tickMs, o.speed, o.baud);
        StartProgress(run.progress, !o.quiet && ::isatty(STDERR_FILENO) == 1, size);
        const bool picture = format == ExportFormat::Png;
        ok = picture ? ExportPicture(run) : ExportAnimation(run, format);
        problem = run.problem;
        EndProgress(run.progress);
        ok = ok && CommitOutput(out);
        if (ok && !o.thumbnail.empty()) {
            // The last picture of the animation, for a contact sheet.
            OutputFile thumbnail;
            QImage converted;
            if (!BeginOutput(thumbnail, o.thumbnail) ||
                !WritePng(thumbnail, Picture(window, converted)) || !CommitOutput(thumbnail)) {
                AbandonOutput(thumbnail);
                EndExportScreen(window);
                return Failed(thumbnail.error.empty() ? "cannot write '" + o.thumbnail + "'"
                                                      : thumbnail.error);
            }
        }
        if (ok) {
            const std::string what =
                picture ? "the picture after line " + std::to_string(run.play.line)
                        : Count(run.frames, "frame") + ", " + LengthText(run.length) + " long";
            Summary(o, what, SecondsSince(started));
        }
    }
    EndExportScreen(window);
    if (!ok) {
        AbandonOutput(out);
        if (!problem.empty()) return BadRange(problem);
        return Failed(out.error.empty() ? "cannot write '" + o.output + "'" : out.error);
    }
    return 0;
}

int RunExport(const CommandLine& o) {
    // The export needs no display: Qt draws into images on its offscreen
    // platform, whatever display the environment names.
    ExportFormat format;
    uint64_t size = 0;
    int status = 0;
    if (!OpenInput(o, &format, &size, &status)) return status;  // before Qt says anything
    if (format == ExportFormat::Cast) return ExportFile(o);     // no drawing at all
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    static int argc = 1;
    static char name[] = "vidro";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    UseQtPlatform();
    return ExportFile(o);
}
