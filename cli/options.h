// The command line of every mode: one table defines each option once (its
// names, its value, its range, the modes it applies to and its help), and
// one parser reads it, so an option gives the same value and the same error
// in the window, --tty, --dump, --trace, --print and --export.
//
// Adding an option:
//   1. add a field for its value to CommandLine below, with its default;
//   2. add a row to kOptionRows in options.cpp: its name, the value it takes
//      (a flag, a whole number or a decimal number in a range, a choice, a
//      cell size, a text), the modes it applies to, the field, and its help
//      line(s) under one of the help sections;
//   3. read the field where the mode runs.
// The parser then checks the value, refuses the option in the other modes
// ("--cell applies to --export, not to --tty"), and lists it in --help
// (and in --export --help when it applies to the export). Rules that tie
// two options together go in CheckCommandLine in options.cpp.
//
// A name may have two rows for modes apart ("--loop" is a flag for
// playlists and takes a number for the export); the mode on the command
// line picks the row.
//
// Numbers are decimal: digits with at most one point ("54.925", "7.",
// ".5"); no sign, exponent, hex, inf or nan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/pacing.h"
#include "playback/timeline.h"

enum class Mode : int16_t { Window, Dump, Trace, Print, Tty, Export, List, Tokens, ExportAll };

enum class ExportFormatChoice : int16_t { Gif, Webp, Png, Html };
// Their names, as --format takes them and as the outputs end.
inline constexpr const char* kFormatChoices[] = {"gif", "webp", "png", "html"};
enum class ColourChoice : int16_t { Always, Never, Auto };
enum class StatusChoice : int16_t { Auto, Always, Never };

struct CellPixels {
    int width;
    int height;
};

struct CommandLine {
    Mode mode = Mode::Window;
    std::vector<std::string> words;  // the words after the options (--list: its sources)
    std::string file;                // the file the mode plays (the window: the words joined)
                                     // (--tty: the words, each a source, are in words)

    // Pacing, every mode that plays.
    double tickMs = kDefaultTickMs;
    double speed = 1.0;
    long baud = 0;  // 0: the tick model

    // --tty.
    StatusChoice status = StatusChoice::Auto;

    // The window.
    bool overlay = true;   // --no-overlay: no status overlay, no pause mark
    bool verbose = false;  // --verbose: Qt's warnings too
    // Playlists, in the window and --tty.
    double holdSeconds = 2;     // after a file, before the next
    bool playlistLoop = false;  // --loop: after the last file the first again
    // The window, --tty and --export-all: a folder or an archive gives every
    // file it holds, not only those whose names end in .ESC.
    bool all = false;

    // The window, --tty and --export: where playing starts (the picture
    // after a line, or at a time) and the last line played; not given: the
    // start and the end of the file.
    TimelinePosition from;
    TimelinePosition to;
    // The window and --tty: end once the file has ended.
    bool once = false;

    // --dump and --print.
    long after = -1;  // -1: after the last line
    ColourChoice colour = ColourChoice::Auto;
    bool ascii = false;  // --print and Ctrl+C: 5C and 7E as backslash and tilde

    // --export.
    std::string output;
    CellPixels cell{8, 16};
    long at = -1;          // PNG: the picture after this line; -1: the last
    double endHold = 2.0;  // seconds the last picture of an animation lasts
    long loop = 0;         // how often the animation plays; 0 for ever
    bool antialias = true;
    bool quiet = false;
    std::string thumbnail;  // GIF and WebP: the last picture also as this PNG

    // --export-all OUTDIR SOURCE...
    std::string outDir;
    ExportFormatChoice format = ExportFormatChoice::Gif;
    long jobs = 0;  // workers at a time; 0: one a core
    // The export options given, as the index records them.
    std::vector<std::string> exportOptions;
    // Not an option: an export syncs what it writes to the disk; a batch's
    // workers leave that to the batch, which syncs its folder once.
    bool syncOutput = true;
};

// What the command line asks for.
enum class ParseOutcome : int16_t { Run, Help, ExportHelp, Version, Usage };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    std::string error;  // for Usage: the message, without "vidro: "
};

// Parses argv[1..argc-1] into *line. Pure: prints nothing and never exits.
ParseResult ParseCommandLine(int argc, const char* const* argv, CommandLine* line);

// The help texts; keys is the window's list of keys, inserted as it stands.
std::string HelpText(const char* keys);
std::string ExportHelpText();

// Parses, and for anything but Run prints the help, the version or the usage
// error ("vidro: MESSAGE (try 'vidro --help')") and exits with 0 or 2.
CommandLine ParseOrExit(int argc, const char* const* argv, const char* keys);

// The tick period in microseconds, rounded.
int64_t TickMicros(const CommandLine& line);
