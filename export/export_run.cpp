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
#include "export/export_command.h"
#include "export/frame_sink.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/progress.h"
#include "export/web_export.h"
#include "interpreter/interpret_line.h"
#include "platform/qt/qt_platform.h"
#include "playback/pacing.h"
#include "playback/text_stream.h"
#include "playback/timeline.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

namespace {

struct StreamCloser {
    void operator()(TextStream* stream) const { CloseTextStream(stream); }
};
using Stream = std::unique_ptr<TextStream, StreamCloser>;

int Failed(const std::string& message) {
    std::fprintf(stderr, "vidro: %s\n", message.c_str());
    return 1;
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
    TextStream* stream;
    HWND window;
    OutputFile& out;
    Progress progress;
    TimelinePace pace;
    long line = 0;          // the last line played
    uint64_t position = 0;  // the reader's position after it
    long startLine = 0;     // the line of the first picture
    uint64_t startPosition = 0;
    long lastLine = -1;  // the last line to play; -1: the end of the file
    // The next line, read ahead so that its time is known before it plays.
    const char* next = nullptr;
    int nextLength = -1;
    uint64_t nextPosition = 0;
    long frames = 0;
    int64_t length = 0;  // microseconds of the animation
};

// Reads the next line unless it is read; false at the end of the file.
bool Peek(Run& run) {
    if (run.next != nullptr) return true;
    run.nextLength = NextTextLine(run.stream, &run.next);
    if (run.nextLength < 0) {
        run.next = nullptr;
        return false;
    }
    run.nextPosition = TextStreamPosition(run.stream);
    return true;
}

// When line shows, the reader at position after it, on the players' clock
// from the start of the file.
int64_t FileTime(const Run& run, long line, uint64_t position) {
    if (run.pace.model == kPaceTicks)
        return static_cast<int64_t>((line + 1) / 2) * run.pace.tickMicros;
    if (run.pace.bytesPerSecond <= 0) return 0;
    return static_cast<int64_t>(
        std::ceil(static_cast<double>(position) * 1e6 / run.pace.bytesPerSecond - 1e-6));
}

// The same from the first picture, as a player that was sent there plays
// on: the pacing starts again at that picture.
int64_t FrameTime(const Run& run, long line, uint64_t position) {
    return FileTime(run, line - run.startLine, position - run.startPosition);
}

// Whether the next line lies within position (a line or a file time).
bool NextWithin(Run& run, const TimelinePosition& limit) {
    if (!Peek(run)) return false;
    if (limit.line >= 0) return run.line + 1 <= limit.line;
    if (limit.micros >= 0) return FileTime(run, run.line + 1, run.nextPosition) <= limit.micros;
    return true;
}

// Plays the line read ahead, onto the window or, with drawn, onto the
// record of what the window would show.
void PlayNext(Run& run, DrawnSurface* drawn) {
    if (drawn != nullptr) {
        PlayLineDrawn(*drawn, run.next, static_cast<size_t>(run.nextLength));
    } else {
        InterpretLine(run.window, run.next, static_cast<size_t>(run.nextLength));
    }
    ++run.line;
    run.position = run.nextPosition;
    run.next = nullptr;
}

// Plays up to position without drawing on the window (the drawing calls go
// to a record of what it would show), then paints that record: the lines
// before the first picture cost what the headless modes pay.
void JumpTo(Run& run, const TimelinePosition& position) {
    if (!Given(position)) return;
    auto drawn = std::make_unique<DrawnSurface>();
    ClearDrawnSurface(*drawn, 8, 16);
    while (NextWithin(run, position)) {
        PlayNext(run, drawn.get());
        if ((run.line & 1023) == 0) UpdateProgress(run.progress, run.position, 0);
    }
    PaintDrawnSurface(run.window, *drawn);
}

bool ExportAnimation(Run& run, ExportFormat format) {
    const QImage& first = *WindowSurface(run.window);
    FrameSink sink;
    if (!OpenFrameSink(sink, format, run.out, first.width(), first.height(),
                       static_cast<int>(run.o.loop), run.pace.tickMicros, run.o.antialias)) {
        return false;
    }
    JumpTo(run, run.o.from);
    run.startLine = run.line;
    run.startPosition = run.position;
    QImage converted;
    // The first picture at 0, then the picture after every moment lines
    // show, as the player shows them.
    bool ok = AddFrameAt(sink, Picture(run.window, converted), 0);
    const TimelinePosition to = run.o.to;
    while (ok && NextWithin(run, to)) {
        PlayNext(run, nullptr);
        const int64_t at = FrameTime(run, run.line, run.position);
        // Lines that show at the same moment make one picture.
        if (NextWithin(run, to) && FrameTime(run, run.line + 1, run.nextPosition) == at) continue;
        ok = AddFrameAt(sink, Picture(run.window, converted), at);
        UpdateProgress(run.progress, run.position, sink.framesWritten);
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

// The line an export that succeeded ends with, on standard output:
// "vidro: wrote demo.gif: 812 frames, 0:45.2 long, 581 KB, in 2.9 s".
void Summary(const Run& run, bool picture, double seconds) {
    if (run.o.quiet) return;
    struct stat info {};
    const uint64_t bytes =
        ::stat(run.o.output.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    char what[64];
    if (picture) {
        std::snprintf(what, sizeof what, "the picture after line %ld", run.line);
    } else {
        const int64_t tenths = (run.length + 50000) / 100000;
        std::snprintf(what, sizeof what, "%ld frame%s, %lld:%02lld.%lld long", run.frames,
                      run.frames == 1 ? "" : "s", static_cast<long long>(tenths / 600),
                      static_cast<long long>(tenths / 10 % 60),
                      static_cast<long long>(tenths % 10));
    }
    std::printf("vidro: wrote %s: %s, %s, in %.1f s\n", run.o.output.c_str(), what,
                SizeText(bytes).c_str(), seconds);
    std::fflush(stdout);
}

// The checks that need no drawing: the format, the input and the output.
// Returns the input stream, or nullptr after saying what is wrong, with
// *status the exit status.
Stream OpenInput(const CommandLine& o, ExportFormat* format, uint64_t* size, int* status) {
    *status = 1;
    if (!FormatFromPath(o.output, format)) {
        Failed("cannot tell the format of '" + o.output +
               "': name it .gif, .webp, .png, .html or .glyphs");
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
    if (ok) {
        const auto started = std::chrono::steady_clock::now();
        Run run{o, stream.get(), window, out, {}, PaceOf(o.tickMs, o.speed, o.baud)};
        StartProgress(run.progress, !o.quiet && ::isatty(STDERR_FILENO) == 1, size);
        const bool picture = format == ExportFormat::Png;
        ok = picture ? ExportPicture(run) : ExportAnimation(run, format);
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
            Summary(
                run, picture,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
    EndExportScreen(window);
    if (!ok) {
        AbandonOutput(out);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    static int argc = 1;
    static char name[] = "vidro";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    UseQtPlatform();
    return ExportFile(o);
}
