// The command line of the export mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/export_command.h"
#include "export/frame_clock.h"
#include "export/frame_sink.h"

const char* const kExportHelp =
    "Usage: vidro --export OUT FILE [OPTIONS]\n"
    "Renders FILE without a display: OUT.gif or OUT.webp is the animation as\n"
    "the window plays it (two lines a tick, one frame a tick), OUT.png the\n"
    "picture after one line.\n"
    "\n"
    "  --cell WxH       cell size in pixels (default 8x16: 640 x 400 frames)\n"
    "  --tick-ms N      the tick period in milliseconds (default 54.925)\n"
    "  --from N         the first line shown (default 1; lines before it are\n"
    "                   played without frames)\n"
    "  --to N           the last line played (default: the end of the file)\n"
    "  --at N           PNG: the picture after line N (0 is the blank screen;\n"
    "                   default: the last line)\n"
    "  --loop N         GIF and WebP: play N times (default 0: for ever)\n"
    "  --no-antialias   hard-edged glyphs\n"
    "  --quiet          no progress bar\n"
    "\n"
    "OUT is replaced only when the export succeeds. Exit status: 0 written,\n"
    "1 failed (OUT untouched), 2 bad usage.\n";

namespace {

// Thrown by Parse and its helpers and caught in RunExportCommand, which adds the program name and
// the help hint, so the message carries neither.
struct UsageError {
    std::string message;
};

// Matches the bare name or the name followed by '=': for --to, both --to and --to=9 match, while
// --top does not.
bool Is(const std::string& arg, const char* name) {
    const size_t n = std::strlen(name);
    return arg.compare(0, n, name) == 0 && (arg.size() == n || arg[n] == '=');
}

// Returns what follows '=', or else the next argument, advancing i so that the loop in Parse does
// not read that argument again. The next argument is taken even when it begins with '-'. With
// --to=9, n is 4 and substr(5) gives 9; --to= gives an empty string.
std::string Value(const std::string& arg, const char* name, int& i, int argc, char** argv) {
    const size_t n = std::strlen(name);
    if (arg.size() > n) return arg.substr(n + 1);
    if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
    return argv[++i];
}

long Number(const std::string& text, const char* name, long max) {
    // Digits only, so signs, spaces and an empty text are refused and the result is never
    // negative. At most 10 digits reach strtol; where long has 32 bits it clamps to 2147483647,
    // still above the largest max used here, 2000000000, so the text is refused rather than
    // wrapped.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        std::strtol(text.c_str(), nullptr, 10) > max) {
        throw UsageError{std::string(name) + " needs a number up to " + std::to_string(max) +
                         ", not '" + text + "'"};
    }
    return std::strtol(text.c_str(), nullptr, 10);
}

void ParseCell(const std::string& text, ExportOptions& o) {
    const size_t x = text.find_first_of("xX");
    const std::string bad = "--cell needs WIDTHxHEIGHT, 1 to 64 pixels each, not '" + text + "'";
    if (x == std::string::npos) throw UsageError{bad};
    try {
        // Only the first x splits the text: 8x16 gives 8 and 16, while 8x16x2 leaves 16x2, which
        // Number refuses.
        o.cellWidth = static_cast<int>(Number(text.substr(0, x), "--cell", 64));
        o.cellHeight = static_cast<int>(Number(text.substr(x + 1), "--cell", 64));
    } catch (const UsageError&) {
        throw UsageError{bad};
    }
    // Number lets 0 through, so the lower bound is checked here.
    if (o.cellWidth < 1 || o.cellHeight < 1) throw UsageError{bad};
}

ExportOptions Parse(int argc, char** argv) {
    ExportOptions o;
    std::string files[2];
    int fileCount = 0;
    bool haveOutput = false;
    bool optionsEnded = false;
    // Set when --from or --to is given, since a value equal to the default could not show it; the
    // PNG check after the loop needs to know.
    bool haveRange = false;
    bool haveLoop = false;
    auto addFile = [&](const std::string& name) {
        // Guards the two slots of files. A second name is stored and refused only after the loop,
        // so a later --help still prints the help.
        if (fileCount == 2) throw UsageError{"--export takes one output and one file"};
        files[fileCount++] = name;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After -- everything is a file name; a lone - and an empty argument are file names
        // anywhere.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            addFile(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (Is(arg, "--export")) {
            if (haveOutput) throw UsageError{"--export given twice"};
            haveOutput = true;
            o.output = Value(arg, "--export", i, argc, argv);
            // Value takes the argument after --export whatever it is, so --export --help arrives
            // here as the output name.
            if (o.output == "--help" || o.output == "-h") {
                std::fputs(kExportHelp, stdout);
                std::exit(0);
            }
        } else if (Is(arg, "--cell")) {
            ParseCell(Value(arg, "--cell", i, argc, argv), o);
        } else if (Is(arg, "--tick-ms")) {
            const std::string text = Value(arg, "--tick-ms", i, argc, argv);
            if (!ParseTickMillis(text.c_str(), &o.tickMicros)) {
                throw UsageError{"--tick-ms needs a positive number of milliseconds, not '" + text +
                                 "'"};
            }
        } else if (Is(arg, "--from")) {
            o.from = Number(Value(arg, "--from", i, argc, argv), "--from", 2000000000);
            haveRange = true;
        } else if (Is(arg, "--to")) {
            o.to = Number(Value(arg, "--to", i, argc, argv), "--to", 2000000000);
            haveRange = true;
        } else if (Is(arg, "--at")) {
            o.at = Number(Value(arg, "--at", i, argc, argv), "--at", 2000000000);
        } else if (Is(arg, "--loop")) {
            o.loop = static_cast<int>(Number(Value(arg, "--loop", i, argc, argv), "--loop", 65536));
            haveLoop = true;
        } else if (arg == "--no-antialias") {
            o.antialias = false;
        } else if (arg == "--quiet" || arg == "-q") {
            o.quiet = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kExportHelp, stdout);
            std::exit(0);
        } else {
            throw UsageError{"unknown option '" + arg + "' for --export"};
        }
    }
    if (fileCount == 0) throw UsageError{"--export needs the animation file to render"};
    if (fileCount == 2 || !haveOutput) throw UsageError{"--export takes one output and one file"};
    o.input = files[0];
    if (o.from < 1) throw UsageError{"--from counts lines from 1"};
    // Number never yields a negative, so a negative to means --to was not given. Equal bounds pass
    // and ask for one line.
    if (o.to >= 0 && o.to < o.from) throw UsageError{"--to is before --from"};
    ExportFormat format = ExportFormat::Gif;
    // An unknown extension raises no error here; it only counts as not a PNG, so --at is refused
    // for it.
    const bool png = FormatFromPath(o.output, &format) && format == ExportFormat::Png;
    if (png && (haveRange || haveLoop))
        throw UsageError{"a PNG takes --at, not --from, --to or --loop"};
    if (!png && o.at >= 0) throw UsageError{"--at is for a PNG"};
    return o;
}

}  // namespace

int RunExportCommand(int argc, char** argv) {
    ExportOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vidro: %s (try 'vidro --export --help')\n", error.message.c_str());
        return 2;
    }
    return RunExport(options);
}
