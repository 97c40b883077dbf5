/*
 * Turns the argument list into a CommandLine, with one table of rows driving the parsing, the
 * error messages and the help. ParseCommandLine first looks ahead for the mode, because the same
 * option name can mean different things in different modes, then walks the words and stores each
 * value through the member pointer in its row. The rows it met are kept, so that CheckCommandLine
 * can apply the rules that need the whole line. ParseOrExit sits on top and turns each outcome
 * other than a run into text and an exit status. Adding an option mostly means adding a row whose
 * kind and field agree.
 */
#include "cli/options.h"

#include "export/export_format.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <variant>

namespace {

constexpr const char* kVersion = VIDRO_VERSION;

// The modes an option applies to, as bits.
constexpr unsigned Bit(Mode mode) {
    // The enumerator's value is the shift, so a mode with value 3 gives 8. Values must stay below
    // the number of bits in an unsigned int.
    return 1u << static_cast<unsigned>(mode);
}
constexpr unsigned kWindow = Bit(Mode::Window);
constexpr unsigned kDump = Bit(Mode::Dump);
constexpr unsigned kTrace = Bit(Mode::Trace);
constexpr unsigned kPrint = Bit(Mode::Print);
constexpr unsigned kTty = Bit(Mode::Tty);
constexpr unsigned kExport = Bit(Mode::Export);
constexpr unsigned kExportAll = Bit(Mode::ExportAll);
constexpr unsigned kList = Bit(Mode::List);
constexpr unsigned kTokens = Bit(Mode::Tokens);
// --tokens and --list are in none of these groups, so an option with the default modes, such as
// --speed, is refused beside them by CheckCommandLine. That is also why those two rows name their
// own modes: with the default they would be refused in their own mode.
constexpr unsigned kHeadless = kDump | kTrace | kPrint;
constexpr unsigned kPlaying = kWindow | kTty | kHeadless;  // the pacing options
constexpr unsigned kEvery = kPlaying | kExport | kExportAll;

// The kind decides how the words after an option are read and which alternative of Field the row
// must hold. A new kind needs a case in Store, or handling in ParseCommandLine before Store is
// called, and a phrase in BadValue if its values can be refused.
enum class Kind : int16_t {
    Help,      // -h, --help
    Version,   // -V, --version
    ModeFile,  // --dump FILE: a mode, its file the next word unless that is an option
    ModeText,  // --export OUT: a mode with a value
    Set,       // a flag that sets its field
    Clear,     // a flag that clears its field
    Whole,     // a whole number in [low, high]
    Decimal,   // a decimal number in [low, high], at most `decimals` decimals (-1: any)
    Choice,    // one of `choices`, stored as its index
    Cell,      // WIDTHxHEIGHT, each in [low, high]
    Position,  // a line, or a time mm:ss[.fff]
    Text,      // any text
};

// The help prints sections in the order of the list in HelpText, not in this order; a section
// missing from that list would not be printed.
enum class Section : int16_t { Window, Headless, Terminal, Playlist, Pacing, Export, General };

// Stores the index of a choice in an enum field.
using SetChoice = void (*)(CommandLine& line, int index);
// One instance per enum field gives fields of different enum types the same function type, so that
// a single alternative of Field serves them all.
template <auto field>
void Choose(CommandLine& line, int index) {
    using Enum = std::remove_reference_t<decltype(line.*field)>;
    // The index is cast as it is, so the names in the row must stand in the order of the
    // enumerators: "never" is at index 1 of kColourChoices and stores the enumerator whose value
    // is 1.
    line.*field = static_cast<Enum>(index);
}

using Field = std::variant<std::monostate, bool CommandLine::*, long CommandLine::*,
                           double CommandLine::*, std::string CommandLine::*, SetChoice,
                           CellPixels CommandLine::*, TimelinePosition CommandLine::*>;

// Field must hold what kind asks for, since std::get throws on any other alternative: bool for Set
// and Clear, long for Whole, double for Decimal, a SetChoice for Choice, CellPixels for Cell,
// TimelinePosition for Position, std::string for Text and ModeText. Help, Version and ModeFile
// leave it empty. Two rows may share a name when their modes do not overlap, as the two --loop
// rows do.
struct Row {
    const char* name;
    const char* alias = nullptr;  // a second name ("-q", "--colour")
    const char* value = nullptr;  // the value's name in the help ("MS")
    Kind kind = Kind::Set;
    unsigned modes = kEvery;
    Field field = {};
    double low = 0;
    double high = 0;
    int decimals = 0;
    const char* const* choices = nullptr;  // Choice: the names, in the order of the enum
    int choiceCount = 0;
    Mode mode = Mode::Window;  // ModeFile, ModeText
    Section section = Section::General;
    const char* help = "";  // lines after the first are indented to the help column
};

// A double because it fills Row::high; the number is held exactly and also fits a long of 32 bits.
constexpr double kLastLine = 2000000000;                           // line numbers: 0 to this
const char* const kColourChoices[] = {"always", "never", "auto"};  // as ColourChoice
const char* const kStatusChoices[] = {"auto", "always", "never"};  // as StatusChoice

// clang-format off
const Row kOptionRows[] = {
    {.name = "--dump", .value = "FILE", .kind = Kind::ModeFile, .mode = Mode::Dump,
     .section = Section::Headless,
     .help = "print the cells and terminal state after the last\n"
             "line (or after line N with --after)"},
    {.name = "--trace", .value = "FILE", .kind = Kind::ModeFile, .mode = Mode::Trace,
     .section = Section::Headless,
     .help = "print one line per interpreted line: line, cursor,\n"
             "colours and a hash of the screen"},
    {.name = "--print", .value = "FILE", .kind = Kind::ModeFile, .mode = Mode::Print,
     .section = Section::Headless,
     .help = "print the screen after the last line (or line N)\n"
             "as text (UTF-8)"},
    {.name = "--tokens", .value = "FILE", .kind = Kind::ModeFile, .modes = kTokens,
     .mode = Mode::Tokens,
     .section = Section::Headless,
     .help = "print what is recognised in each line, carrying\n"
             "nothing out: text runs, TAB, CR, LF and ESC\n"
             "sequences with their form's name and fields"},
    {.name = "--after", .value = "N", .kind = Kind::Whole, .modes = kDump | kPrint,
     .field = &CommandLine::after, .low = 0, .high = kLastLine, .section = Section::Headless,
     .help = "--dump and --print: after line N (line 0 is the\n"
             "start string; default: the last line)"},
    {.name = "--color", .alias = "--colour", .value = "WHEN", .kind = Kind::Choice,
     .modes = kPrint, .field = &Choose<&CommandLine::colour>, .choices = kColourChoices, .choiceCount = 3,
     .section = Section::Headless, .help = "colour for --print: always, never or auto\n"
             "(default: on a terminal, unless NO_COLOR is set)"},
    {.name = "--ascii", .kind = Kind::Set, .modes = kPrint | kWindow, .field = &CommandLine::ascii,
     .section = Section::Headless,
     .help = "--print and the window's Ctrl+C copy give 5C and\n"
             "7E as \\ and ~, not as the yen sign and the\n"
             "overline the screen shows"},
    {.name = "--list", .value = "SOURCE...", .kind = Kind::ModeFile, .modes = kList,
     .mode = Mode::List,
     .section = Section::Headless,
     .help = "list every file of each folder or archive, one a\n"
             "line: its size in bytes, a TAB, its name as shown\n"
             "(ARCHIVE::MEMBER, FOLDER/FILE); a summary on\n"
             "standard error"},
    {.name = "--tty", .value = "SOURCE...", .kind = Kind::ModeFile, .mode = Mode::Tty,
     .section = Section::Terminal,
     .help = "play in this terminal with the window's pacing;\n"
             "keys: space pause/continue, r RePlay, e Endres\n"
             "(endless repeat), + / - speed, . / , one line on /\n"
             "back while paused, Left / Right 5 s back / on\n"
             "(Shift: one line), Home / End, 0-9 to 0-90 %,\n"
             "n / p next / previous file of a playlist,\n"
             "q or Ctrl-C quit"},
    {.name = "--status", .value = "WHEN", .kind = Kind::Choice, .modes = kTty,
     .field = &Choose<&CommandLine::status>, .choices = kStatusChoices, .choiceCount = 3,
     .section = Section::Terminal,
     .help = "the status line (file, line, time, speed, state):\n"
             "auto (default) on the row below the screen when\n"
             "the terminal has 26 rows, else for a moment after\n"
             "a key; always; never"},
    {.name = "--no-overlay", .kind = Kind::Clear, .modes = kWindow, .field = &CommandLine::overlay,
     .section = Section::Window,
     .help = "the window shows no status overlay and no pause\n"
             "mark"},
    {.name = "--verbose", .kind = Kind::Set, .modes = kWindow, .field = &CommandLine::verbose,
     .section = Section::Window,
     .help = "also show the window system's own warnings"},
    {.name = "--from", .value = "POS", .kind = Kind::Position, .modes = kWindow | kTty | kExport | kExportAll,
     .field = &CommandLine::from, .section = Section::Pacing,
     .help = "the window, --tty and --export: start at the\n"
             "picture after line POS, or at the time POS given\n"
             "as mm:ss or mm:ss.fff (the last line shown then)"},
    {.name = "--to", .value = "POS", .kind = Kind::Position, .modes = kWindow | kTty | kExport | kExportAll,
     .field = &CommandLine::to, .section = Section::Pacing,
     .help = "the last line played: line POS, or the last line\n"
             "shown at the time mm:ss[.fff] (default: the end)"},
    {.name = "--once", .kind = Kind::Set, .modes = kWindow | kTty, .field = &CommandLine::once,
     .section = Section::Pacing,
     .help = "the window and --tty: end when the file (or a\n"
             "playlist's last file) has ended, with status 0,\n"
             "instead of showing the last picture"},
    {.name = "--hold", .value = "SEC", .kind = Kind::Decimal, .modes = kWindow | kTty,
     .field = &CommandLine::holdSeconds, .low = 0, .high = 86400, .decimals = 3,
     .section = Section::Playlist,
     .help = "the pause after a file before the next (default 2)"},
    {.name = "--loop", .kind = Kind::Set, .modes = kWindow | kTty,
     .field = &CommandLine::playlistLoop, .section = Section::Playlist,
     .help = "after the last file the first plays again"},
    {.name = "--all", .kind = Kind::Set, .modes = kWindow | kTty | kExportAll,
     .field = &CommandLine::all, .section = Section::Playlist,
     .help = "the window, --tty and --export-all: a folder or\n"
             "an archive gives every file it holds (readme\n"
             "texts too), not only the .ESC files"},
    {.name = "--tick-ms", .value = "MS", .kind = Kind::Decimal, .modes = kEvery,
     .field = &CommandLine::tickMs, .low = 1, .high = 10000, .decimals = 3,
     .section = Section::Pacing,
     .help = "ticks: every MS milliseconds (default 54.925, the\n"
             "old platform's timer) a tick plays two lines"},
    {.name = "--baud", .value = "N", .kind = Kind::Whole, .modes = kEvery,
     .field = &CommandLine::baud, .low = kMinBaud, .high = kMaxBaud, .section = Section::Pacing,
     .help = "bytes: plays N / 10 bytes a second (300 to 115200),\n"
             "for files timed by a modem's byte rate; a line\n"
             "shows once all of its bytes have come through"},
    {.name = "--speed", .value = "F", .kind = Kind::Decimal, .modes = kEvery,
     .field = &CommandLine::speed, .low = kMinSpeed, .high = kMaxSpeed, .decimals = -1,
     .section = Section::Pacing, .help = "multiplies the pace of either model (0.25 to 16)"},
    {.name = "--export", .value = "OUT", .kind = Kind::ModeText, .field = &CommandLine::output,
     .mode = Mode::Export, .section = Section::Export,
     .help = "render FILE without a display: OUT.gif or\n"
             "OUT.webp is the animation as the window plays it,\n"
             "on the players' clock, OUT.png the picture after\n"
             "one line, OUT.cast an asciicast recording of the\n"
             "terminal player, OUT.html a page that plays FILE\n"
             "in a browser; OUT is replaced only when the export\n"
             "succeeds ('vidro --export --help')"},
    {.name = "--cell", .value = "WxH", .kind = Kind::Cell, .modes = kExport | kExportAll,
     .field = &CommandLine::cell, .low = 1, .high = 64, .section = Section::Export,
     .help = "cell size in pixels (default 8x16: 640 x 400 frames)"},
    {.name = "--at", .value = "N", .kind = Kind::Whole, .modes = kExport | kExportAll,
     .field = &CommandLine::at, .low = 0, .high = kLastLine, .section = Section::Export,
     .help = "PNG: the picture after line N (0 is the blank\n"
             "screen; default: the last line)"},
    {.name = "--end-hold", .value = "SEC", .kind = Kind::Decimal, .modes = kExport | kExportAll,
     .field = &CommandLine::endHold, .low = 0, .high = 3600, .decimals = 3,
     .section = Section::Export,
     .help = "GIF, WebP and .cast: how long the last picture\n"
             "lasts (default 2 seconds)"},
    {.name = "--loop", .value = "N", .kind = Kind::Whole, .modes = kExport | kExportAll,
     .field = &CommandLine::loop, .low = 0, .high = 65536, .section = Section::Export,
     .help = "GIF and WebP: play N times (default 0: for ever)"},
    {.name = "--no-antialias", .kind = Kind::Clear, .modes = kExport | kExportAll,
     .field = &CommandLine::antialias, .section = Section::Export, .help = "hard-edged glyphs"},
    {.name = "--quiet", .alias = "-q", .kind = Kind::Set, .modes = kExport | kExportAll,
     .field = &CommandLine::quiet, .section = Section::Export,
     .help = "no progress bar, and no summary on success"},
    {.name = "--thumbnail", .value = "PNG", .kind = Kind::Text, .modes = kExport,
     .field = &CommandLine::thumbnail, .section = Section::Export,
     .help = "GIF and WebP: also write the last picture as PNG"},
    {.name = "--export-all", .value = "OUTDIR", .kind = Kind::ModeText,
     .field = &CommandLine::outDir, .mode = Mode::ExportAll, .section = Section::Export,
     .help = "export every animation of the SOURCEs (files,\n"
             "folders, archives) under OUTDIR, mirroring them,\n"
             "with OUTDIR/index.json and a contact sheet\n"
             "OUTDIR/index.html; what is up to date is skipped;\n"
             "takes the export's options"},
    {.name = "--format", .value = "FMT", .kind = Kind::Choice, .modes = kExportAll,
     .field = &Choose<&CommandLine::format>, .choices = kFormatChoices, .choiceCount = 4,
     .section = Section::Export,
     .help = "--export-all: gif (default), webp, png or html\n"
             "(a page for each file, as --export x.html makes)"},
    {.name = "--jobs", .alias = "-j", .value = "N", .kind = Kind::Whole, .modes = kExportAll,
     .field = &CommandLine::jobs, .low = 1, .high = 1024, .section = Section::Export,
     .help = "--export-all: N workers at a time (default: one\n"
             "a core)"},
    {.name = "--help", .alias = "-h", .kind = Kind::Help,
     .help = "show this help and exit"},
    {.name = "--version", .alias = "-V", .kind = Kind::Version,
     .help = "show the version and exit"},
};
// clang-format on

// The name of a mode in messages.
const char* ModeName(Mode mode) {
    // No default case, so that a compiler that checks switches over enums can point out a mode
    // added without a name.
    switch (mode) {
        case Mode::Window:
            return "the window";
        case Mode::Dump:
            return "--dump";
        case Mode::Trace:
            return "--trace";
        case Mode::Print:
            return "--print";
        case Mode::Tty:
            return "--tty";
        case Mode::Export:
            return "--export";
        case Mode::ExportAll:
            return "--export-all";
        case Mode::List:
            return "--list";
        case Mode::Tokens:
            return "--tokens";
    }
    return "?";
}

// The order in which CheckCommandLine names the modes an option applies to. A mode left out here
// would be missing from those messages, though the option would still work in it.
constexpr Mode kModes[] = {Mode::Window, Mode::Dump, Mode::Trace,  Mode::Print,    Mode::Tty,
                           Mode::Export, Mode::List, Mode::Tokens, Mode::ExportAll};

// "a, b and c"
std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The word before the last item is " and ", elsewhere a comma: three items give "a, b and
        // c", two give "a and b", one is left bare, and none gives an empty text.
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// A number as the help writes it: 0.25, 16, 2000000000.
std::string NumberText(double value) {
    char text[64];
    // Fixed notation keeps 2000000000 from being written as 2e+09. Without a precision the
    // shortest digits that read back as the same number are written, so 16 has no ".0" and 0.25 no
    // trailing zeros.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

std::string RangeText(const Row& row) {
    return "from " + NumberText(row.low) + " to " + NumberText(row.high);
}

// The message for a value the row does not take.
std::string BadValue(const Row& row, const std::string& text) {
    // Builds the middle of the sentence by kind; the last line puts the option's name before it
    // and the refused text after it. The limits come from the row, so the message follows the
    // table when a range changes.
    std::string what;
    switch (row.kind) {
        case Kind::Whole:
            what = "a whole number " + RangeText(row);
            break;
        case Kind::Decimal:
            what = "a number " + RangeText(row);
            // A negative limit, as --speed has, means any number of decimals and drops the phrase.
            // --hold reads "a number from 0 to 86400 with at most 3 decimals".
            if (row.decimals >= 0)
                what += " with at most " + std::to_string(row.decimals) + " decimals";
            break;
        case Kind::Choice: {
            std::vector<std::string> names(row.choices, row.choices + row.choiceCount);
            what = List(names);
            // Turns "always, never and auto" into "always, never or auto"; 5 is the length of "
            // and ". It needs at least two choices: with one there would be no " and " to find,
            // and replace would throw.
            what.replace(what.rfind(" and "), 5, " or ");
            break;
        }
        case Kind::Cell:
            what = "WIDTHxHEIGHT, " + NumberText(row.low) + " to " + NumberText(row.high) +
                   " pixels each";
            break;
        case Kind::Position:
            what = "a line number or a time mm:ss[.fff]";
            break;
        // Store takes any text for Text and ModeText, so ParseCommandLine does not come here for
        // them.
        default:
            what = "a value";
            break;
    }
    return std::string(row.name) + " takes " + what + ", not '" + text + "'";
}

// Digits with at most one point, at least one digit; decimals counts the
// digits after the point.
bool IsDecimal(const std::string& text, int* decimals) {
    // *decimals does two jobs: -1 means no point has been seen, and from the point on it counts
    // digits. A second point therefore matches neither branch and is refused. "1.25" gives 2, ".5"
    // gives 1, "7" ends as 0, and "." fails for want of a digit. Trailing zeros count too, so
    // "1.0000" has 4 decimals.
    int digits = 0;
    *decimals = -1;
    for (char c : text) {
        if (c == '.' && *decimals < 0) {
            *decimals = 0;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (*decimals >= 0) ++*decimals;
        } else {
            return false;
        }
    }
    if (*decimals < 0) *decimals = 0;
    return digits > 0;
}

bool ParseWhole(const std::string& text, const Row& row, long* value) {
    // The digit test keeps out a minus sign, which from_chars would take. An empty text needs its
    // own test, because find_first_not_of finds nothing wrong in it. Leading zeros are accepted:
    // "007" is 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // More digits than a long long can hold make from_chars report an error, so a huge number is
    // refused and does not wrap round.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // The comparison is made in double, the type of the row's limits, and comes before the cast to
    // long, so that only a number within the row's range is narrowed.
    if (n < row.low || n > row.high) return false;
    *value = static_cast<long>(n);
    return true;
}

bool ParseDecimal(const std::string& text, const Row& row, double* value) {
    int decimals = 0;
    // This check comes first because from_chars alone would also accept "1e3", "inf", "nan" and
    // "-1"; the options take plain digits with one point.
    if (!IsDecimal(text, &decimals)) return false;
    // Judged on the text, not on the number, so "2.0000" is refused where 3 decimals are allowed,
    // although its value is 2.
    if (row.decimals >= 0 && decimals > row.decimals) return false;
    double n = 0;
    // from_chars does not follow the locale, so the point separates the decimals whatever the
    // user's language settings are.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Written as a negation so that a NaN, for which both comparisons are false, would be refused
    // as well.
    if (!(n >= row.low && n <= row.high)) return false;
    *value = n;
    return true;
}

bool ParseCell(const std::string& text, const Row& row, CellPixels* cell) {
    // Splits at the first x: "8x16" gives "8" and "16". ParseWhole refuses what is wrong in either
    // half, such as the empty one of "8x" or the "16x2" left from "8x16x2". *cell is written only
    // once both halves have passed.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long width = 0;
    long height = 0;
    if (!ParseWhole(text.substr(0, x), row, &width) ||
        !ParseWhole(text.substr(x + 1), row, &height))
        return false;
    *cell = CellPixels{static_cast<int>(width), static_cast<int>(height)};
    return true;
}

// Stores text as the row's value; false when the row does not take it.
bool Store(const Row& row, const std::string& text, CommandLine* line) {
    // Numbers, cells and positions are parsed into locals first, so a refused value leaves the
    // field as it was. The types given to std::get here are what ties a row's kind to its field.
    switch (row.kind) {
        case Kind::Whole: {
            long value = 0;
            if (!ParseWhole(text, row, &value)) return false;
            line->*std::get<long CommandLine::*>(row.field) = value;
            return true;
        }
        case Kind::Decimal: {
            double value = 0;
            if (!ParseDecimal(text, row, &value)) return false;
            line->*std::get<double CommandLine::*>(row.field) = value;
            return true;
        }
        case Kind::Choice:
            // The names must match exactly, case included; the position of the match is what the
            // setter stores.
            for (int c = 0; c < row.choiceCount; ++c) {
                if (text == row.choices[c]) {
                    std::get<SetChoice>(row.field)(*line, c);
                    return true;
                }
            }
            return false;
        case Kind::Cell:
            return ParseCell(text, row, &(line->*std::get<CellPixels CommandLine::*>(row.field)));
        case Kind::Position: {
            TimelinePosition position;
            // ParseTimelinePosition judges the form; the upper limit of a line number is added
            // here, the same one that --after and --at have in their rows.
            if (!ParseTimelinePosition(text.c_str(), &position) || position.line > kLastLine)
                return false;
            line->*std::get<TimelinePosition CommandLine::*>(row.field) = position;
            return true;
        }
        case Kind::ModeText:
        case Kind::Text:
            // Any text is taken, even an empty one. CheckCommandLine later refuses an empty folder
            // for --export-all and an empty name for --thumbnail.
            line->*std::get<std::string CommandLine::*>(row.field) = text;
            return true;
        // Flags, --help, --version and the modes that name a file are dealt with in
        // ParseCommandLine and do not need Store.
        default:
            return false;
    }
}

bool TakesValue(Kind kind) {
    // ModeFile counts as taking none because its file goes into words, not into a field, and may
    // be absent; ParseCommandLine lets it have "=FILE" by a test of its own. The list names the
    // exceptions, so a new kind takes a value unless it is added here.
    return kind != Kind::Help && kind != Kind::Version && kind != Kind::ModeFile &&
           kind != Kind::Set && kind != Kind::Clear;
}

// The row named by arg ("--name", "--name=value", or a short alias); *value
// is set when the value is given after '='.
// Of two rows with the name, the one for mode.
const Row* FindRow(const std::string& arg, Mode mode, bool* hasValue, std::string* value) {
    // Only the first '=' splits, so "--export=a=b.gif" gives the value "a=b.gif". Without one,
    // equals is npos and substr yields the whole word. A short name needs a separate word or '='
    // as well: "-j 4" and "-j=4" are found, "-j4" is not.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    *hasValue = equals != std::string::npos;
    if (*hasValue) *value = arg.substr(equals + 1);
    const Row* found = nullptr;
    for (const Row& row : kOptionRows) {
        if (name != row.name && (row.alias == nullptr || name != row.alias)) continue;
        // For --loop in the window this picks the playlist flag, in --export the row that takes a
        // count.
        if ((row.modes & Bit(mode)) != 0) return &row;
        // Keeps the first row of that name even though it does not apply to the mode. The caller
        // can then say where the option belongs: "--loop applies to the window and --tty, not to
        // --dump" tells more than "unknown option".
        if (found == nullptr) found = &row;
    }
    return found;
}

// The mode the command line asks for: that of its first mode option.
Mode ModeOfArguments(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        bool hasValue = false;
        std::string value;
        const Row* row = FindRow(arg, Mode::Window, &hasValue, &value);
        // The first mode option decides. ParseCommandLine refuses a second one, so the choice made
        // here does not have to settle a conflict.
        if (row != nullptr && (row->kind == Kind::ModeFile || row->kind == Kind::ModeText))
            return row->mode;
    }
    // With no mode option before "--", the program plays in a window.
    return Mode::Window;
}

// What a worker of --export-all is handed on: an option of the export
// itself, not the batch's own nor --quiet.
bool IsExportOption(const Row& row) {
    // Both bits are needed: --jobs, --format and --all lack kExport, --thumbnail lacks kExportAll,
    // while --cell and the pacing options have both. Modes are excluded by kind because rows such
    // as --dump keep the default modes and would pass the test of the bits.
    return (row.modes & kExport) != 0 && (row.modes & kExportAll) != 0 &&
           row.kind != Kind::ModeFile && row.kind != Kind::ModeText &&
           std::strcmp(row.name, "--quiet") != 0;
}

// The rules that tie options together, once the mode is known.
std::string CheckCommandLine(const CommandLine& line, const std::vector<const Row*>& given) {
    // The options are checked in the order given and the first that does not fit is reported. This
    // must wait until the whole line is read, since an option may stand before the mode it belongs
    // to.
    for (const Row* row : given) {
        if ((row->modes & Bit(line.mode)) != 0) continue;
        std::vector<std::string> modes;
        for (Mode mode : kModes) {
            if ((row->modes & Bit(mode)) != 0) modes.push_back(ModeName(mode));
        }
        return std::string(row->name) + " applies to " + List(modes) + ", not to " +
               ModeName(line.mode);
    }
    // Asks whether the option was written at all, which the field's value cannot tell: "--loop 0"
    // stores the default and is still refused for a PNG. It compares names, so either row of
    // --loop counts.
    auto given_ = [&given](const char* name) {
        for (const Row* row : given) {
            if (std::strcmp(row->name, name) == 0) return true;
        }
        return false;
    };
    // A line and a time are compared once the file is read (RangeProblem).
    const bool bothLines = line.from.line >= 0 && line.to.line >= 0;
    // A negative line or time counts as absent. Equal ends are refused like reversed ones: "--from
    // 10 --to 10" fails here, as the end must lie after the start. A line against a time matches
    // neither pair and passes.
    const bool bothTimes = line.from.micros >= 0 && line.to.micros >= 0;
    if ((bothLines && line.to.line <= line.from.line) ||
        (bothTimes && line.to.micros <= line.from.micros))
        return FromNotBeforeToText(line.from, -1, line.to);
    if (line.mode == Mode::ExportAll) {
        // An empty name is no folder (it would have written into the current one).
        if (line.outDir.empty()) return "--export-all takes a folder to write into, not ''";
        // The batch's format comes from --format, while the single export below reads it from the
        // output's name; the rules for PNG and HTML are otherwise the same in both, so a change to
        // one belongs in the other too.
        const bool png = line.format == ExportFormatChoice::Png;
        if (png && (given_("--from") || given_("--to") || given_("--loop")))
            return "a PNG takes --at, not --from, --to or --loop";
        if (line.format == ExportFormatChoice::Html &&
            (given_("--from") || given_("--to") || given_("--loop")))
            return "a web export plays the whole file: no --from, --to or --loop";
        if (!png && given_("--at")) return "--at is for a PNG";
    }
    if (line.mode == Mode::Export) {
        ExportFormat format;
        // An output name whose format is not recognised stops here as bad usage, before the input
        // is opened.
        if (!FormatFromPath(line.output, &format)) {
            return "cannot tell the format of '" + line.output +
                   "': name it .gif, .webp, .png, .html, .glyphs or .cast";
        }
        const bool png = format == ExportFormat::Png;
        if (png && (given_("--from") || given_("--to") || given_("--loop")))
            return "a PNG takes --at, not --from, --to or --loop";
        // The page and the glyph atlas share the rule against ranges and loops, and the one
        // against a thumbnail.
        const bool web = format == ExportFormat::Html || format == ExportFormat::Glyphs;
        if (web && (given_("--from") || given_("--to") || given_("--loop")))
            return "a web export plays the whole file: no --from, --to or --loop";
        if (!png && given_("--at")) return "--at is for a PNG";
        if ((png || web) && given_("--thumbnail")) return "--thumbnail is for a GIF or WebP";
        if (given_("--thumbnail") && line.thumbnail.empty())
            return "--thumbnail takes the name of a PNG to write, not ''";
        if (format == ExportFormat::Cast && given_("--loop"))
            return "a recording (.cast) plays once: no --loop";
    }
    // An empty text means that no rule was broken; the caller takes anything else as a usage
    // message.
    return "";
}

ParseResult Usage(const std::string& message) {
    return ParseResult{ParseOutcome::Usage, message};
}

// True when a word before "--" asks for the export, so that --help shows its help.
bool WantsExport(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return false;
        // Matches the whole word or the form with '=', not a mere prefix, because "--export-all"
        // begins the same way and is to show the general help.
        if (arg == "--export" || arg.rfind("--export=", 0) == 0) return true;
    }
    return false;
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine* line) {
    *line = CommandLine{};
    // Settled before the walk, so that --help shows the export's help even when it stands before
    // --export.
    const ParseOutcome help =
        WantsExport(argc, argv) ? ParseOutcome::ExportHelp : ParseOutcome::Help;
    // Found ahead of the walk so that options standing before the mode get the right row: in
    // "--loop 3 --export a.gif film.ESC" the 3 is read as a count, not as a file name.
    const Mode mode = ModeOfArguments(argc, argv);
    const Row* modeRow = nullptr;
    std::vector<const Row*> given;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" and an empty argument are words, not options; the test for empty comes before
        // the look at the first character. After "--" everything is a word, which lets a file name
        // begin with '-'.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            line->words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        bool hasValue = false;
        std::string value;
        const Row* row = FindRow(arg, mode, &hasValue, &value);
        if (row == nullptr) return Usage("unknown option '" + arg + "'");
        // ModeFile is exempt because "--dump=FILE" is allowed, although TakesValue says no for it.
        if (hasValue && !TakesValue(row->kind) && row->kind != Kind::ModeFile)
            return Usage(std::string(row->name) + " takes no value");
        // Help and version win over whatever follows, but not over an earlier mistake: "--help
        // --bogus" shows the help, "--bogus --help" is a usage error.
        if (row->kind == Kind::Help) return ParseResult{help, ""};
        if (row->kind == Kind::Version) return ParseResult{ParseOutcome::Version, ""};
        if (row->kind == Kind::ModeFile || row->kind == Kind::ModeText) {
            if (modeRow != nullptr) {
                // The same mode twice gets its own message; two different ones get the list of all
                // modes, gathered from the table so that a new mode appears in it by itself.
                if (modeRow == row) return Usage(std::string(row->name) + " given twice");
                std::vector<std::string> names;
                for (const Row& r : kOptionRows) {
                    if (r.kind == Kind::ModeFile || r.kind == Kind::ModeText)
                        names.push_back(r.name);
                }
                return Usage("only one of " + List(names));
            }
            modeRow = row;
            line->mode = row->mode;
        }
        if (row->kind == Kind::ModeFile) {
            // The file: --mode=FILE, or the next word unless it is an
            // option, in which case it comes from the words after the options.
            if (hasValue) {
                line->words.push_back(value);
            } else if (i + 1 < argc &&
                       (argv[i + 1][0] != '-' || std::strcmp(argv[i + 1], "-") == 0)) {
                // Stepping i over the file keeps the loop from reading it again. In "--dump
                // --after 5 film.ESC" the next word is an option, so nothing is taken here and
                // film.ESC joins the words when the loop reaches it.
                line->words.push_back(argv[++i]);
            }
        } else if (row->kind == Kind::Set || row->kind == Kind::Clear) {
            // Set stores true and Clear stores false, so --no-overlay turns off a field that is on
            // by default.
            line->*std::get<bool CommandLine::*>(row->field) = row->kind == Kind::Set;
        } else {
            if (!hasValue) {
                if (i + 1 >= argc) return Usage(std::string(row->name) + " needs a value");
                // The next word is the value even when it begins with '-'. "--at -5" therefore
                // reports that -5 is out of place as a number, not that an option is unknown.
                value = argv[++i];
            }
            // Without this, "--export --help" would take "--help" as the output's name. It holds
            // for --export-all as well and shows the same export help.
            if (row->kind == Kind::ModeText && (value == "--help" || value == "-h"))
                return ParseResult{ParseOutcome::ExportHelp, ""};
            if (!Store(*row, value, line)) return Usage(BadValue(*row, value));
        }
        // Rows are recorded only after their value was accepted. An option may be repeated: the
        // later value overwrites the earlier one in the field, and both entries stay in given.
        given.push_back(row);
        // A worker of a batch is given the export options as they were given.
        if (IsExportOption(*row)) {
            // Stored under the row's main name and with '=', whatever form was typed: "--cell
            // 8x16" becomes "--cell=8x16". One word per option means that a value cannot be parted
            // from its name, and the order is kept, so a repeated option ends with the same value
            // when it is parsed again.
            line->exportOptions.push_back(TakesValue(row->kind)
                                              ? std::string(row->name) + "=" + value
                                              : std::string(row->name));
        }
    }
    if (line->mode == Mode::Window || line->mode == Mode::Tty) {
        // The words name one file, or several sources of a playlist.
        if (line->mode == Mode::Tty && line->words.empty()) return Usage("no file named");
        // The words "my" and "film.ESC" give the file "my film.ESC". The words themselves are kept
        // beside it, since they may instead name several sources. In the window no words at all is
        // allowed and leaves file empty.
        for (size_t i = 0; i < line->words.size(); ++i)
            line->file += (i == 0 ? "" : " ") + line->words[i];
    } else if (line->mode == Mode::ExportAll) {
        if (line->words.empty()) return Usage("no source named");
    } else if (line->mode == Mode::List) {
        if (line->words.empty()) return Usage("no folder or archive named");
    } else {
        // The remaining modes, --dump, --trace, --print, --tokens and --export, take exactly one
        // file, so a name with a blank has to be quoted here.
        if (line->words.empty()) return Usage("no file named");
        if (line->words.size() > 1) return Usage("more than one file named");
        line->file = line->words.front();
    }
    const std::string error = CheckCommandLine(*line, given);
    if (!error.empty()) return Usage(error);
    return ParseResult{};
}

namespace {

const char* SectionTitle(Section section) {
    // The section General has no title; HelpText tests for the empty text and prints no heading
    // line for it.
    switch (section) {
        case Section::Window:
            return "In the window:";
        case Section::Headless:
            return "Headless modes (no display needed):";
        case Section::Terminal:
            return "Playing in the terminal:";
        case Section::Playlist:
            return "Playlists (a folder, an archive, or several sources; window and terminal):";
        case Section::Pacing:
            return "Pacing (two models):";
        case Section::Export:
            return "Exporting (no display needed):";
        case Section::General:
            return "";
    }
    return "";
}

// The rows of one section, or those that apply to the export.
std::string RowsText(bool exportOnly, Section section) {
    // The width of the left part; help texts start after it. The line breaks inside the table's
    // help texts are set by hand, so a wider column makes every help line longer.
    constexpr size_t kColumn = 28;
    std::string text;
    for (const Row& row : kOptionRows) {
        const bool mode = row.kind == Kind::ModeFile || row.kind == Kind::ModeText;
        // For the export's help the section is ignored and every option that applies to --export
        // is shown. Modes are left out by kind, because several of them carry the kExport bit
        // through the default modes.
        if (exportOnly ? (row.modes & kExport) == 0 || mode : row.section != section) continue;
        std::string left = "  ";
        // Only a short alias is shown, as in "-q, --quiet". A long one such as "--colour" is
        // accepted but not listed. The four blanks of the other branch are as wide as "-q, ", so
        // the long names line up.
        if (row.alias != nullptr && row.alias[1] != '-') {
            left += row.alias;
            left += ", ";
        } else {
            left += "    ";
        }
        left += row.name;
        if (row.value != nullptr) {
            // Modes are shown with a blank, as in "--dump FILE", and other options with '=', as in
            // "--cell=WxH"; the parser takes both forms for either.
            left += mode ? ' ' : '=';
            left += row.value;
        }
        if (row.kind == Kind::ModeText)
            left += row.mode == Mode::ExportAll ? " SOURCE..." : " FILE";
        text += left;
        const char* help = row.help;
        // At least one blank must remain before the help. "  -j, --jobs=N" has 14 characters and
        // is padded with 14 more; "      --export-all OUTDIR SOURCE..." has 35, so its help starts
        // on the next line.
        if (left.size() + 1 > kColumn) {
            text += "\n" + std::string(kColumn, ' ');
        } else {
            text += std::string(kColumn - left.size(), ' ');
        }
        for (const char* p = help; *p != '\0'; ++p) {
            text += *p;
            // Indents each further line of the help to the same column as the first.
            if (*p == '\n') text += std::string(kColumn, ' ');
        }
        text += "\n";
    }
    return text;
}

}  // namespace

std::string HelpText(const char* keys) {
    std::string text =
        "Usage: vidro [OPTIONS] [FILE WORDS... | SOURCE...]\n"
        "Plays an ESC animation file (Shift_JIS text with ESC sequences) on an\n"
        "80 x 25 colour character screen.\n"
        "\n"
        "In a window (needs a display): the words after the options, joined with\n"
        "single spaces, name the file (so a name with a blank needs no quotes); with\n"
        "no words the open-file dialog asks for one; '--' ends the options. A folder\n"
        "or an archive, or several words that each name a file, folder or archive,\n"
        "play as a playlist. Keys:\n";
    // The keys come from the caller, so the parser does not depend on the window's shortcuts; main
    // passes kShortcutHelp.
    text += keys;
    for (Section section :
         {Section::Window, Section::Headless, Section::Terminal, Section::Playlist, Section::Pacing,
          Section::Export, Section::General}) {
        text += "\n";
        if (*SectionTitle(section) != '\0') text += std::string(SectionTitle(section)) + "\n";
        text += RowsText(false, section);
    }
    text +=
        "\n"
        "Numbers are decimal, without a sign. Exit status: 0 success, 1 the file\n"
        "cannot be read (or the export failed, its output untouched), 2 bad usage.\n"
        "The window ends with 0 also after \"Open error\", and with 1 without a display.\n";
    return text;
}

std::string ExportHelpText() {
    // The section given to RowsText below has no effect, because its first argument asks for all
    // the export's options.
    return "Usage: vidro --export OUT FILE [OPTIONS]\n"
           "Renders FILE without a display: OUT.gif or OUT.webp is the animation as\n"
           "the window plays it, a frame whenever lines show on the players' clock\n"
           "(--tick-ms, --baud, --speed), the last picture held for --end-hold;\n"
           "OUT.png the picture after one line; OUT.cast an asciicast v2 recording\n"
           "of what the terminal player writes to an 80 x 25 terminal, for\n"
           "asciinema's players. OUT.html is a page that plays FILE in a browser,\n"
           "from disk, with no network; OUT.glyphs the glyph atlas that the web\n"
           "player element (<vidro-player glyphs=...>) draws FILE with.\n"
           "\n" +
           RowsText(true, Section::General) +
           "\n"
           "OUT is replaced only when the export succeeds. Exit status: 0 written,\n"
           "1 failed (OUT untouched), 2 bad usage.\n";
}

// Returns only when there is something to run. Otherwise the process ends here: 0 after help or
// version, 1 when that text could not be written, 2 for bad usage, which goes to standard error
// and leaves standard output empty.
CommandLine ParseOrExit(int argc, const char* const* argv, const char* keys) {
    CommandLine line;
    const ParseResult result = ParseCommandLine(argc, argv, &line);
    std::string text;
    switch (result.outcome) {
        case ParseOutcome::Run:
            return line;
        case ParseOutcome::Help:
            text = HelpText(keys);
            break;
        case ParseOutcome::ExportHelp:
            text = ExportHelpText();
            break;
        case ParseOutcome::Version:
            text = std::string("vidro ") + kVersion + "\n";
            break;
        case ParseOutcome::Usage:
            break;
    }
    // The flush is part of the test because fwrite may only have filled the buffer; a full disk or
    // a closed output can first show when the buffer is emptied.
    if (result.outcome != ParseOutcome::Usage) {
        // A help that could not be written is a failure, not a success.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "vidro: cannot write the output: %s\n", std::strerror(errno));
            std::exit(1);
        }
        std::exit(0);
    }
    std::fprintf(stderr, "vidro: %s (try 'vidro --help')\n", result.error.c_str());
    std::exit(2);
}

int64_t TickMicros(const CommandLine& line) {
    // 54.925 ms gives 54925 microseconds. Rounding matters because such a decimal has no exact
    // binary form, and a plain cast could lose one microsecond when the product falls just short.
    // --tick-ms allows 3 decimals, so a given value comes to whole microseconds.
    return std::llround(line.tickMs * 1000.0);
}
