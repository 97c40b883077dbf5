// The export: the window's own drawing onto a window that is never shown,
// one frame after every tick of two lines.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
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
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

namespace {

// "標準ゴシック" in Shift_JIS, the face the window asks for.
constexpr char kFaceName[] = "\x95\x57\x8F\x80\x83\x53\x83\x56\x83\x62\x83\x4E";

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
    std::memcpy(font.lfFaceName, kFaceName, sizeof kFaceName);
    g_fontState.font = CreateFontIndirect(&font);
    HWND window =
        CreateSurfaceWindow(kScreenCols * o.cell.width, kScreenRows * o.cell.height, nullptr);
    if (window == nullptr) return nullptr;
    ResetScreen();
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
    long line = 0;  // the last line played
    char buffer[kLineBufferSize];
};

// Plays the next line; false at the end of the file or the range.
bool PlayLine(Run& run, long last) {
    if (last >= 0 && run.line >= last) return false;
    if (ReadTextLine(run.stream, run.buffer) < 0) return false;
    InterpretLine(run.window, run.buffer);
    ++run.line;
    return true;
}

bool ExportAnimation(Run& run, ExportFormat format) {
    const QImage& first = *WindowSurface(run.window);
    FrameSink sink;
    if (!OpenFrameSink(sink, format, run.out, first.width(), first.height(),
                       static_cast<int>(run.o.loop), TickMicros(run.o), run.o.antialias)) {
        return false;
    }
    while (run.line < run.o.from - 1 && PlayLine(run, run.o.from - 1)) {
        if ((run.line & 255) == 0) UpdateProgress(run.progress, TextStreamPosition(run.stream), 0);
    }
    QImage converted;
    bool ok = true;
    while (ok) {
        const bool played = PlayLine(run, run.o.to);
        if (!played) break;
        const bool more = PlayLine(run, run.o.to);
        ok = AddTickFrame(sink, Picture(run.window, converted));
        UpdateProgress(run.progress, TextStreamPosition(run.stream), sink.framesWritten);
        if (!more) break;
    }
    if (ok && sink.ticks == 0) {
        // Nothing in the range: the picture as it stands, for one tick.
        ok = AddTickFrame(sink, Picture(run.window, converted));
    }
    if (!ok) {
        AbandonFrameSink(sink);
        return false;
    }
    return CloseFrameSink(sink);
}

bool ExportPicture(Run& run) {
    while (PlayLine(run, run.o.at)) {
        if ((run.line & 255) == 0) UpdateProgress(run.progress, TextStreamPosition(run.stream), 0);
    }
    QImage converted;
    return WritePng(run.out, Picture(run.window, converted));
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
        Run run{o, stream.get(), window, out, {}, 0, {}};
        StartProgress(run.progress, !o.quiet && ::isatty(STDERR_FILENO) == 1, size);
        ok = format == ExportFormat::Png ? ExportPicture(run) : ExportAnimation(run, format);
        EndProgress(run.progress);
        ok = ok && CommitOutput(out);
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
