// The command line: every option gives the same value and the same error in
// every mode, and is refused, with one message, where it does not apply.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs ParseCommandLine on word lists and compares the outcome, the error text and the fields of
// CommandLine. Parse builds an argument vector as main would receive it, and the tests go through
// it in tables of words and expected results. The first table tries each option in each mode of
// kModeCases, reading the value through a Read function; the later ones cover file words, help,
// the two meanings of --loop and the batch export. The last test checks the help texts themselves.
ParseResult Parse(std::vector<std::string> words, CommandLine* line) {
    words.insert(words.begin(), "vidro");
    // The pointers refer to the strings inside words, so they are taken after the insert, which
    // may move those strings, and they hold only until Parse returns.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
}

struct ModeCase {
    Mode mode;
    std::vector<std::string> words;  // the mode and its file
};
// The words each mode needs to run on a single file. The option under test is appended to them,
// and f.esc is the same throughout so that one check of line.file serves all the modes.
const ModeCase kModeCases[] = {
    {Mode::Window, {"f.esc"}},           {Mode::Dump, {"--dump", "f.esc"}},
    {Mode::Trace, {"--trace", "f.esc"}}, {Mode::Print, {"--print", "f.esc"}},
    {Mode::Tty, {"--tty", "f.esc"}},     {Mode::Export, {"--export", "o.gif", "f.esc"}},
};

using Read = std::function<double(const CommandLine&)>;
// These readers turn fields of different types into a double, so that one table can hold the
// expected values of numbers, flags and enums alike.
const Read kTickMs = [](const CommandLine& l) { return l.tickMs; };
const Read kSpeed = [](const CommandLine& l) { return l.speed; };
const Read kBaud = [](const CommandLine& l) { return static_cast<double>(l.baud); };
const Read kAfter = [](const CommandLine& l) { return static_cast<double>(l.after); };
// Packs both sides into one number: 4x9 reads as 4 * 100 + 9 = 409. The height is at most 64, so
// it cannot spill into the width's digits.
const Read kCell = [](const CommandLine& l) { return l.cell.width * 100.0 + l.cell.height; };
const Read kLoop = [](const CommandLine& l) { return static_cast<double>(l.loop); };
const Read kHold = [](const CommandLine& l) { return l.holdSeconds; };
const Read kAscii = [](const CommandLine& l) { return l.ascii ? 1.0 : 0.0; };
const Read kStatus = [](const CommandLine& l) { return static_cast<double>(l.status); };
const Read kFromLine = [](const CommandLine& l) { return static_cast<double>(l.from.line); };
// Times are held in microseconds: 1:02.5 is 62.5 seconds and reads as 62.5e6. A plain number such
// as 12 is a line instead and is read by kFromLine.
const Read kFromMicros = [](const CommandLine& l) { return static_cast<double>(l.from.micros); };
const Read kToMicros = [](const CommandLine& l) { return static_cast<double>(l.to.micros); };
const Read kOnce = [](const CommandLine& l) { return l.once ? 1.0 : 0.0; };
const Read kAll = [](const CommandLine& l) { return l.all ? 1.0 : 0.0; };
const Read kEndHold = [](const CommandLine& l) { return l.endHold; };
const Read kColour = [](const CommandLine& l) { return static_cast<double>(l.colour); };

TEST(CommandLine, AnOptionMeansTheSameInEveryMode) {
    struct Case {
        std::vector<std::string> option;
        // In a mode not listed here a good value must be refused with a message that says where
        // the option applies.
        std::vector<Mode> modes;  // where it applies
        Read read;
        double value;       // when error is empty
        const char* error;  // the whole message
    };
    const std::vector<Mode> playing = {Mode::Window, Mode::Dump, Mode::Trace, Mode::Print,
                                       Mode::Tty};
    std::vector<Mode> every = playing;
    every.push_back(Mode::Export);
    // The modes that take --from and --to. Dump, trace and print must refuse them.
    const std::vector<Mode> positioned = {Mode::Window, Mode::Tty, Mode::Export};
    // Ends at the opening quote, so the same text fits every refused --tick-ms value.
    const char* tickError = "with at most 3 decimals, not '";
    // Values come both as a separate word and joined with '='. In rows with an error the 0 is only
    // a filler and is not compared. Limits are tried on both sides where it matters, as with
    // --baud=299 just below 300. The longest --to, 999999999:59.999, is 999999999 * 60 + 59.999 =
    // 59999999999.999 seconds, or 59999999999999e3 microseconds, which a double still holds
    // exactly. Seconds stop short of 60, so 1:60 is refused.
    const Case cases[] = {
        {{"--tick-ms", "54.925"}, every, kTickMs, 54.925, ""},
        {{"--tick-ms=7."}, every, kTickMs, 7, ""},
        {{"--tick-ms", "10000"}, every, kTickMs, 10000, ""},
        {{"--tick-ms", "0.5"}, every, kTickMs, 0, tickError},
        {{"--tick-ms", "1.2345"}, every, kTickMs, 0, tickError},
        {{"--tick-ms", "1e3"}, every, kTickMs, 0, tickError},
        {{"--tick-ms", "-3"}, every, kTickMs, 0, tickError},
        {{"--tick-ms="}, every, kTickMs, 0, tickError},
        {{"--speed", ".5"}, every, kSpeed, 0.5, ""},
        {{"--speed", "1.2345"}, every, kSpeed, 1.2345, ""},
        {{"--speed", "16"}, every, kSpeed, 16, ""},
        {{"--speed", "0x4"}, every, kSpeed, 0, "--speed takes a number from 0.25 to 16, not '0x4'"},
        {{"--speed", "inf"}, every, kSpeed, 0, "not 'inf'"},
        {{"--speed", "nan"}, every, kSpeed, 0, "not 'nan'"},
        {{"--speed", "+2"}, every, kSpeed, 0, "not '+2'"},
        {{"--speed", "0.1"}, every, kSpeed, 0, "not '0.1'"},
        {{"--speed", "1.5.0"}, every, kSpeed, 0, "not '1.5.0'"},
        {{"--baud", "2400"}, every, kBaud, 2400, ""},
        {{"--baud", "2400.0"},
         every,
         kBaud,
         0,
         "--baud takes a whole number from 300 to 115200, not '2400.0'"},
        {{"--baud=299"}, every, kBaud, 0, "not '299'"},
        {{"--baud", "99999999999999999999999"}, every, kBaud, 0, "not '9999"},
        {{"--after", "0"}, {Mode::Dump, Mode::Print}, kAfter, 0, ""},
        {{"--after", "x"},
         {Mode::Dump, Mode::Print},
         kAfter,
         0,
         "--after takes a whole number from 0 to 2000000000, not 'x'"},
        {{"--color", "never"}, {Mode::Print}, kColour, double(ColourChoice::Never), ""},
        {{"--colour=always"}, {Mode::Print}, kColour, double(ColourChoice::Always), ""},
        {{"--color=sometimes"},
         {Mode::Print},
         kColour,
         0,
         "--color takes always, never or auto, not 'sometimes'"},
        {{"--ascii"}, {Mode::Print, Mode::Window}, kAscii, 1, ""},
        {{"--status=never"}, {Mode::Tty}, kStatus, double(StatusChoice::Never), ""},
        {{"--status", "x"},
         {Mode::Tty},
         kStatus,
         0,
         "--status takes auto, always or never, not 'x'"},
        {{"--cell", "4x9"}, {Mode::Export}, kCell, 409, ""},
        {{"--cell", "64X64"}, {Mode::Export}, kCell, 6464, ""},
        {{"--cell", "0x16"},
         {Mode::Export},
         kCell,
         0,
         "--cell takes WIDTHxHEIGHT, 1 to 64 pixels each, not '0x16'"},
        {{"--cell", "8"}, {Mode::Export}, kCell, 0, "not '8'"},
        {{"--hold", "0.5"}, {Mode::Window, Mode::Tty}, kHold, 0.5, ""},
        {{"--hold=86401"}, {Mode::Window, Mode::Tty}, kHold, 0, "not '86401'"},
        {{"--speed"}, every, kSpeed, 0, "--speed needs a value"},
        {{"--from", "12"}, positioned, kFromLine, 12, ""},
        {{"--from=1:02.5"}, positioned, kFromMicros, 62.5e6, ""},
        {{"--to", "0:07"}, positioned, kToMicros, 7e6, ""},
        {{"--from", "1:60"},
         positioned,
         kFromLine,
         0,
         "--from takes a line number or a time mm:ss[.fff], not '1:60'"},
        {{"--to", "1:02.1234"}, positioned, kToMicros, 0, "not '1:02.1234'"},
        {{"--to", "-3"}, positioned, kToMicros, 0, "not '-3'"},
        {{"--from", "99999999999999999999"},
         positioned,
         kFromLine,
         0,
         "not '99999999999999999999'"},
        {{"--to", "1:02."}, positioned, kToMicros, 0, "not '1:02.'"},
        {{"--to", "999999999:59.999"}, positioned, kToMicros, 59999999999999e3, ""},
        {{"--once"}, {Mode::Window, Mode::Tty}, kOnce, 1, ""},
        {{"--all"}, {Mode::Window, Mode::Tty}, kAll, 1, ""},
        {{"--end-hold", "0.25"}, {Mode::Export}, kEndHold, 0.25, ""},
        {{"--end-hold", "4000"}, {Mode::Export}, kEndHold, 0, "not '4000'"},
        {{"--quiet=yes"}, {Mode::Export}, kSpeed, 0, "--quiet takes no value"},
    };
    for (const Case& c : cases) {
        // Kept for one row across all the modes: the first mode sets it and the others must repeat
        // it word for word.
        std::string firstError;
        for (const ModeCase& m : kModeCases) {
            std::vector<std::string> words = m.words;
            // The option goes last, so that a bare --speed has no following word it could take as
            // its value.
            words.insert(words.end(), c.option.begin(), c.option.end());
            // A new object each time, so a value left by one parse cannot make the next one pass.
            CommandLine line;
            const ParseResult result = Parse(words, &line);
            const std::string where = c.option[0] + " in mode " + std::to_string(int(m.mode));
            const bool applies = std::find(c.modes.begin(), c.modes.end(), m.mode) != c.modes.end();
            // Tested before applies, because a bad value outranks a wrong mode: --cell 0x16 with
            // --dump must complain about the size, not about the mode.
            if (*c.error != '\0') {
                // A bad value is the same error wherever it is given.
                ASSERT_EQ(result.outcome, ParseOutcome::Usage) << where;
                // Looks for a part of the message, so a row may give just the telling end, such as
                // not '299'. The comparison with firstError then covers the rest of the text.
                EXPECT_NE(result.error.find(c.error), std::string::npos) << where << result.error;
                if (firstError.empty()) firstError = result.error;
                EXPECT_EQ(result.error, firstError) << where;
            } else if (applies) {
                ASSERT_EQ(result.outcome, ParseOutcome::Run) << where << ": " << result.error;
                // An exact comparison of doubles on purpose: the parser has to arrive at the same
                // value as the compiler does for the literal in the row.
                EXPECT_EQ(c.read(line), c.value) << where;
                // Shows that the option took its own value and left the file word alone.
                EXPECT_EQ(line.file, "f.esc") << where;
            } else {
                ASSERT_EQ(result.outcome, ParseOutcome::Usage) << where;
                EXPECT_NE(result.error.find(" applies to "), std::string::npos)
                    << where << ": " << result.error;
            }
        }
    }
}

TEST(CommandLine, ModesFilesAndWordsAreTakenAlike) {
    struct Case {
        std::vector<std::string> words;
        ParseOutcome outcome;
        const char* fileOrError;  // the file for Run, the message for Usage
    };
    // Several words form one name joined by spaces in the window and with --tty, while --dump and
    // --export refuse a second file. After -- even words with dashes are names. A range must not
    // be empty, so --from 5 --to 5 is refused, and 0:10 is compared with 0:09.999 as time, 10
    // against 9.999 seconds. A line and a time cannot be compared here, so --from 0 --to 0:01
    // runs. Help or version asked for ahead of an unknown option wins over the error.
    const Case cases[] = {
        {{"my", "old", "file.esc"}, ParseOutcome::Run, "my old file.esc"},
        {{"--tick-ms=10", "--", "--my", "demo.esc"}, ParseOutcome::Run, "--my demo.esc"},
        {{}, ParseOutcome::Run, ""},
        {{"--dump", "--after", "0", "f.esc"}, ParseOutcome::Run, "f.esc"},
        {{"--print=f.esc", "--color=never"}, ParseOutcome::Run, "f.esc"},
        {{"--print", "--", "-dash.esc"}, ParseOutcome::Run, "-dash.esc"},
        {{"--tty", "-"}, ParseOutcome::Run, "-"},
        {{"--tty", "a", "b"}, ParseOutcome::Run, "a b"},  // the sources of a playlist
        {{"--cell", "4x8", "--export", "o.gif", "f.esc"}, ParseOutcome::Run, "f.esc"},
        {{"--export=o.gif", "f.esc", "-q"}, ParseOutcome::Run, "f.esc"},
        {{"--dump"}, ParseOutcome::Usage, "no file named"},
        {{"--export", "o.gif"}, ParseOutcome::Usage, "no file named"},
        {{"--export"}, ParseOutcome::Usage, "--export needs a value"},
        {{"--dump", "a", "b"}, ParseOutcome::Usage, "more than one file named"},
        {{"--export", "o.gif", "a", "b"}, ParseOutcome::Usage, "more than one file named"},
        {{"--dump", "a", "--trace", "a"},
         ParseOutcome::Usage,
         "only one of --dump, --trace, --print, --tokens, --list, --tty, --export and "
         "--export-all"},
        {{"--export", "o.gif", "--dump", "a"},
         ParseOutcome::Usage,
         "only one of --dump, --trace, --print, --tokens, --list, --tty, --export and "
         "--export-all"},
        {{"--export", "a.gif", "--export", "b.gif", "f"},
         ParseOutcome::Usage,
         "--export given twice"},
        {{"--bogus", "f"}, ParseOutcome::Usage, "unknown option '--bogus'"},
        {{"--after", "3", "f"},
         ParseOutcome::Usage,
         "--after applies to --dump and --print, not to the window"},
        {{"--export", "o.gif", "f", "--from", "5", "--to", "4"},
         ParseOutcome::Usage,
         "--from 5 is not before --to 4"},
        {{"--tty", "f", "--from", "5", "--to", "5"},
         ParseOutcome::Usage,
         "--from 5 is not before --to 5"},
        {{"--export", "o.gif", "f", "--from", "0:10", "--to", "0:09.999"},
         ParseOutcome::Usage,
         "--from 0:10 is not before --to 0:09.999"},
        {{"--export", "o.gif", "f", "--from", "0", "--to", "0:01"}, ParseOutcome::Run, "f"},
        {{"--export", "o.PNG", "f", "--loop", "2"},
         ParseOutcome::Usage,
         "a PNG takes --at, not --from, --to or --loop"},
        {{"--export", "o.webp", "f", "--at", "3"}, ParseOutcome::Usage, "--at is for a PNG"},
        {{"--export", "o.png", "f", "--at", "3"}, ParseOutcome::Run, "f"},
        {{"--dump", "f", "--help", "--bogus"}, ParseOutcome::Help, ""},
        {{"-h"}, ParseOutcome::Help, ""},
        {{"--export", "--help"}, ParseOutcome::ExportHelp, ""},
        {{"--help", "--export=o.gif"}, ParseOutcome::ExportHelp, ""},
        {{"--export", "o.gif", "-h"}, ParseOutcome::ExportHelp, ""},
        {{"--", "--export", "-h"}, ParseOutcome::Run, "--export -h"},
        {{"-V", "--bogus"}, ParseOutcome::Version, ""},
    };
    for (const Case& c : cases) {
        // The words as typed, to name the row when a check fails.
        std::string shown;
        for (const std::string& word : c.words)
            shown += word + " ";
        CommandLine line;
        const ParseResult result = Parse(c.words, &line);
        ASSERT_EQ(result.outcome, c.outcome) << shown << ": " << result.error;
        // For help and version rows the outcome is the whole check; their empty string is not
        // compared.
        if (c.outcome == ParseOutcome::Run) {
            EXPECT_EQ(line.file, c.fileOrError) << shown;
        }
        // Here the complete message has to match, unlike in the option table, where a part is
        // enough.
        if (c.outcome == ParseOutcome::Usage) {
            EXPECT_EQ(result.error, c.fileOrError) << shown;
        }
    }
}

// --loop is a flag for playlists and a count for the export: the mode
// picks the meaning, wherever the option stands.
TEST(CommandLine, LoopIsAPlaylistFlagOrAnExportCount) {
    struct Case {
        std::vector<std::string> words;
        // The two meanings land in separate fields: a playlist flag leaves the count at 0, and a
        // count leaves the flag false.
        bool playlistLoop;
        long loop;
        const char* error;
    };
    // In the first row a.esc must stay a file and not be tried as a count. In the third, --loop 3
    // stands before --export, so whether 3 is a value depends on a word still to come. The count
    // ends at 65536: that value is kept and 65537 is refused.
    const Case cases[] = {
        {{"--loop", "a.esc", "b.esc"}, true, 0, ""},
        {{"--loop", "--tty", "dir"}, true, 0, ""},
        {{"--loop", "3", "--export", "o.gif", "f.esc"}, false, 3, ""},
        {{"--export=o.gif", "f.esc", "--loop=65536"}, false, 65536, ""},
        {{"--export=o.gif", "f.esc", "--loop=65537"}, false, 0, "not '65537'"},
        {{"--loop=2", "f.esc"}, false, 0, "--loop takes no value"},
        {{"--dump", "f.esc", "--loop"}, false, 0, "--loop applies to the window and --tty"},
    };
    for (const Case& c : cases) {
        CommandLine line;
        const ParseResult result = Parse(c.words, &line);
        if (*c.error != '\0') {
            ASSERT_EQ(result.outcome, ParseOutcome::Usage) << c.words[0];
            EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
            // After an error the fields are not looked at, so the false and 0 in those rows are
            // fillers.
            continue;
        }
        ASSERT_EQ(result.outcome, ParseOutcome::Run) << c.words[0] << ": " << result.error;
        EXPECT_EQ(line.playlistLoop, c.playlistLoop) << c.words[0];
        EXPECT_EQ(line.loop, c.loop) << c.words[0];
    }
}

// A batch takes several sources, its own options, and the export's
// options, which its index records as they were given.
TEST(CommandLine, ExportAllHandsTheExportOptionsOnToItsWorkers) {
    CommandLine line;
    ASSERT_EQ(Parse({"--export-all", "out", "--cell", "4x8", "-j", "2", "--format=webp",
                     "--no-antialias", "-q", "a.lzh", "dir"},
                    &line)
                  .outcome,
              ParseOutcome::Run);
    EXPECT_EQ(line.mode, Mode::ExportAll);
    EXPECT_EQ(line.outDir, "out");
    // Sources stay separate words in the order given; they are not joined into one name as in the
    // window.
    EXPECT_EQ(line.words, (std::vector<std::string>{"a.lzh", "dir"}));
    EXPECT_EQ(line.jobs, 2);
    EXPECT_EQ(line.format, ExportFormatChoice::Webp);
    // The option and its value are stored as one word, --cell=4x8, although they were given as
    // two. The batch's own -j, --format and -q are not handed on.
    EXPECT_EQ(line.exportOptions, (std::vector<std::string>{"--cell=4x8", "--no-antialias"}));
    const struct {
        std::vector<std::string> words;
        // The beginning of the message, not all of it.
        const char* error;
    } bad[] = {
        {{"--export-all", "out"}, "no source named"},
        {{"--export-all", "out", "--format", "bmp", "a"}, "--format takes gif, webp, png or html"},
        {{"--export-all", "out", "--format", "html", "--to", "9", "a"}, "a web export plays"},
        {{"--export-all", "out", "--format", "png", "--loop", "2", "a"}, "a PNG takes --at"},
        {{"--export-all", "out", "--thumbnail", "t.png", "a"}, "--thumbnail applies to --export"},
        {{"--export", "o.gif", "-j", "2", "a"}, "--jobs applies to --export-all"},
    };
    for (const auto& c : bad) {
        // Reuses the line filled above, since only the result is read from here on.
        const ParseResult result = Parse(c.words, &line);
        ASSERT_EQ(result.outcome, ParseOutcome::Usage) << c.error;
        // Position 0 means the message has to start with the text. The row with -j shows that a
        // short option is reported by its long name, --jobs.
        EXPECT_EQ(result.error.find(c.error), 0u) << result.error;
    }
}

TEST(CommandLine, HelpNamesEveryOptionWithinEightyColumns) {
    const std::string help = HelpText("  keys\n");
    const std::string exportHelp = ExportHelpText();
    // Each entry is the text as the help shows it, with the placeholder for its value, so renaming
    // a placeholder has to be followed here.
    for (const char* name :
         {"--dump FILE", "--after=N", "--tick-ms=MS", "--speed=F", "--baud=N", "--export OUT FILE",
          "--export-all OUTDIR SOURCE...", "--cell=WxH", "-q, --quiet", "-V, --version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    for (const char* name : {"--tick-ms=MS", "--cell=WxH", "--loop=N", "-h, --help"})
        EXPECT_NE(exportHelp.find(name), std::string::npos) << name;
    // The export help is kept to the export: naming another mode there would be a mistake.
    EXPECT_EQ(exportHelp.find("--dump"), std::string::npos);
    // Pointers let one loop go over both texts without copying them.
    for (const std::string* text : {&help, &exportHelp}) {
        size_t start = 0;
        // Walks from newline to newline. The length is counted in bytes and leaves the newline
        // out, so a line of exactly 80 passes.
        for (size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << text->substr(start, end - start);
    }
}

}  // namespace
