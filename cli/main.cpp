// vidro: the player's one binary. The headless modes (--dump, --trace,
// --print) need no display.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/gui_module.h"
#include "cli/headless_play.h"
#include "cli/screen_text.h"
#include "playback/pacing.h"
#include "shell/file_names.h"
#include "shell/shortcuts.h"
#include "tty/tty_session.h"

namespace {

constexpr const char* kVersion = "0.1.0";

constexpr const char* kHelp =
    "Usage: vidro [OPTIONS] [FILE WORDS...]\n"
    "Plays an ESC animation file (Shift_JIS text with ESC sequences) on an\n"
    "80 x 25 colour character screen.\n"
    "\n"
    "In a window (needs a display): the words after the options, joined with\n"
    "single spaces, name the file (so a name with a blank needs no quotes); with\n"
    "no words the open-file dialog asks for one; '--' ends the options. Keys:\n"
    "%s"
    "\n"
    "Headless modes (no display needed):\n"
    "  --dump FILE [--after N]   print the cells and terminal state after line N\n"
    "                            (line 0 is the start string; default: the last line)\n"
    "  --trace FILE              print one line per interpreted line: line, cursor,\n"
    "                            colours and a hash of the screen\n"
    "  --print FILE [--after N]  print the screen after line N as text (UTF-8)\n"
    "      --color=WHEN          colour for --print: always, never or auto (default)\n"
    "      --ascii               --print shows 5C and 7E as \\ and ~, not as the\n"
    "                            yen sign and the overline the screen shows\n"
    "  --export OUT FILE         render FILE to OUT.gif, OUT.webp (animations) or\n"
    "                            OUT.png (one picture); 'vidro --export --help'\n"
    "                            lists its options\n"
    "\n"
    "Playing in the terminal:\n"
    "  --tty FILE                play in this terminal with the window's pacing;\n"
    "                            keys: space pause/continue, r RePlay, e Endres\n"
    "                            (endless repeat), + / - speed, . one line while\n"
    "                            paused, q or Ctrl-C quit\n"
    "      --status=WHEN         the status line (file, line, time, speed, state):\n"
    "                            auto (default) on the row below the screen when\n"
    "                            the terminal has 26 rows, else for a moment after\n"
    "                            a key; always; never\n"
    "\n"
    "Pacing (two models):\n"
    "  --tick-ms=MS              ticks: every MS milliseconds (default 54.925, the old\n"
    "                            platform's timer) a tick plays two lines\n"
    "  --baud=N                  bytes: plays N / 10 bytes a second (300 to 115200),\n"
    "                            for files timed by a modem's byte rate; a line\n"
    "                            shows once all of its bytes have come through\n"
    "  --speed=F                 multiplies the pace of either model (0.25 to 16)\n"
    "\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be read, 2 bad usage.\n";

enum class Mode { None, Dump, Trace, Print, Tty };

struct Options {
    Mode mode = Mode::None;
    std::string file;
    bool haveFile = false;
    std::vector<std::string> words;  // the words after the options
    long after = -1;                 // -1: after the last line
    enum { Auto, Always, Never } colour = Auto;
    bool ascii = false;  // --print: 5C and 7E as backslash and tilde
    double tickMs = kDefaultTickMs;
    double speed = 1.0;
    long baud = 0;  // 0: the tick model
    StatusMode status = kStatusAuto;
};

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "vidro: %s (try 'vidro --help')\n", message.c_str());
    std::exit(2);
}

long ParseLineNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        Usage("--after needs a line number, not '" + text + "'");
    }
    errno = 0;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE) Usage("line number '" + text + "' is too large");
    return n;
}

// Takes an option's value, given as --name=value or as the next word.
std::string Value(const std::string& arg, const std::string& name, int& i, int argc, char** argv) {
    if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
    if (i + 1 >= argc) Usage(name + " needs a value");
    return argv[++i];
}

// A number within [low, high] for option name; anything else is bad usage.
double ParseNumber(const std::string& name, const std::string& text, double low, double high) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || errno == ERANGE || !(value >= low) ||
        !(value <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", low, high);
        Usage(name + " takes a number from " + range + ", not '" + text + "'");
    }
    return value;
}

// A mode's file: --mode=FILE, or the next word unless it is an option, in
// which case the file comes from the words after the options.
void TakeModeFile(const std::string& arg, const std::string& name, int& i, int argc, char** argv,
                  std::vector<std::string>& words) {
    if (arg.size() > name.size() && arg[name.size()] == '=') {
        words.push_back(arg.substr(name.size() + 1));
    } else if (i + 1 < argc && (argv[i + 1][0] != '-' || std::string(argv[i + 1]) == "-")) {
        words.push_back(argv[++i]);
    }
}

bool Is(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

Options Parse(int argc, char** argv) {
    Options o;
    auto setMode = [&o](Mode mode) {
        if (o.mode != Mode::None) Usage("only one of --dump, --trace, --print and --tty");
        o.mode = mode;
    };
    auto setFile = [&o](const std::string& file) {
        if (o.haveFile) Usage("more than one file named");
        o.file = file;
        o.haveFile = true;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::printf(kHelp, kShortcutHelp);
            std::exit(0);
        } else if (arg == "-V" || arg == "--version") {
            std::printf("vidro %s\n", kVersion);
            std::exit(0);
        } else if (Is(arg, "--dump")) {
            setMode(Mode::Dump);
            TakeModeFile(arg, "--dump", i, argc, argv, o.words);
        } else if (Is(arg, "--trace")) {
            setMode(Mode::Trace);
            TakeModeFile(arg, "--trace", i, argc, argv, o.words);
        } else if (Is(arg, "--print")) {
            setMode(Mode::Print);
            TakeModeFile(arg, "--print", i, argc, argv, o.words);
        } else if (Is(arg, "--tty")) {
            setMode(Mode::Tty);
            TakeModeFile(arg, "--tty", i, argc, argv, o.words);
        } else if (Is(arg, "--tick-ms")) {
            o.tickMs = ParseNumber("--tick-ms", Value(arg, "--tick-ms", i, argc, argv), 1, 10000);
        } else if (Is(arg, "--speed")) {
            o.speed =
                ParseNumber("--speed", Value(arg, "--speed", i, argc, argv), kMinSpeed, kMaxSpeed);
        } else if (Is(arg, "--baud")) {
            const std::string text = Value(arg, "--baud", i, argc, argv);
            if (text.find_first_not_of("0123456789") != std::string::npos) {
                Usage("--baud takes a whole number from 300 to 115200, not '" + text + "'");
            }
            o.baud = static_cast<long>(ParseNumber("--baud", text, kMinBaud, kMaxBaud));
        } else if (Is(arg, "--status")) {
            const std::string when = Value(arg, "--status", i, argc, argv);
            if (when == "auto") {
                o.status = kStatusAuto;
            } else if (when == "always") {
                o.status = kStatusAlways;
            } else if (when == "never") {
                o.status = kStatusNever;
            } else {
                Usage("--status takes auto, always or never, not '" + when + "'");
            }
        } else if (Is(arg, "--after")) {
            o.after = ParseLineNumber(Value(arg, "--after", i, argc, argv));
        } else if (Is(arg, "--color") || Is(arg, "--colour")) {
            const std::string when =
                Value(arg, arg.rfind("--colour", 0) == 0 ? "--colour" : "--color", i, argc, argv);
            if (when == "always") {
                o.colour = Options::Always;
            } else if (when == "never") {
                o.colour = Options::Never;
            } else if (when == "auto") {
                o.colour = Options::Auto;
            } else {
                Usage("--color takes always, never or auto, not '" + when + "'");
            }
        } else if (arg == "--ascii") {
            o.ascii = true;
        } else {
            Usage("unknown option '" + arg + "'");
        }
    }
    if (o.mode != Mode::None) {
        for (const std::string& word : o.words)
            setFile(word);
        if (!o.haveFile) Usage("no file named");
    } else if (o.after >= 0) {
        Usage("--after applies to --dump and --print");
    }
    if (o.after >= 0 && o.mode == Mode::Trace) Usage("--after does not apply to --trace");
    if (o.ascii && o.mode != Mode::Print) Usage("--ascii applies to --print");
    return o;
}

// The command-line text of the window: the words joined with single spaces.
std::string JoinWords(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : " ") + words[i];
    return text;
}

// Writes all of text or fails; a short write is an error, never a partial line.
bool WriteAll(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int CannotOpen(const std::string& path, int error) {
    std::fprintf(stderr, "vidro: cannot open '%s': %s\n", path.c_str(), std::strerror(error));
    return 1;
}

int Finish() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vidro: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int RunSnapshot(const Options& o) {
    long shown = 0;
    const int error = PlayHeadless(o.file, [&](long line) {
        shown = line;
        return o.after < 0 || line < o.after;
    });
    if (error != 0) return CannotOpen(o.file, error);
    if (o.mode == Mode::Dump) {
        if (!WriteAll(FormatCellDump(shown))) return Finish();
    } else {
        const bool colour = o.colour == Options::Always ||
                            (o.colour == Options::Auto && ::isatty(STDOUT_FILENO) == 1);
        const TextStyle style = o.ascii ? TextStyle::kAscii : TextStyle::kScreen;
        if (!WriteAll(FormatScreenText(colour, style))) return Finish();
    }
    return Finish();
}

int RunTrace(const Options& o) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    bool ok = true;
    const int error = PlayHeadless(o.file, [&](long line) {
        ok = WriteAll(FormatTraceLine(line));
        return ok;
    });
    if (error != 0) return CannotOpen(o.file, error);
    return Finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (WantsExport(argc, argv)) return RunExport(argc, argv);
    const Options o = Parse(argc, argv);
    ResetPacing();
    ConfigurePacing(o.tickMs, o.speed, o.baud);
    switch (o.mode) {
        case Mode::Tty: {
            TtyOptions tty;
            tty.status = o.status;
            tty.name = DisplayName(o.file.substr(o.file.find_last_of('/') + 1));
            return PlayInTerminal(o.file, tty);
        }
        case Mode::Dump:
        case Mode::Print:
            return RunSnapshot(o);
        case Mode::Trace:
            return RunTrace(o);
        case Mode::None:
            return RunWindow(argc, argv, JoinWords(o.words), o.tickMs, o.speed, o.baud);
    }
    return 2;
}
