// vidro: the player's one binary. The headless modes (--dump, --trace,
// --print) need no display.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/export_all.h"
#include "cli/gui_module.h"
#include "cli/headless_play.h"
#include "cli/list_sources.h"
#include "cli/options.h"
#include "cli/screen_text.h"
#include "cli/tokens.h"
#include "collection/collection.h"
#include "collection/open_animation.h"
#include "collection/sources.h"
#include "playback/pacing.h"
#include "shell/file_names.h"
#include "shell/shortcuts.h"
#include "tty/tty_session.h"

namespace {

static_assert(static_cast<int>(StatusChoice::Auto) == kStatusAuto &&
              static_cast<int>(StatusChoice::Always) == kStatusAlways &&
              static_cast<int>(StatusChoice::Never) == kStatusNever);

// Writes all of text or fails; a short write is an error, never a partial line.
bool WriteAll(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int CannotOpen(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "vidro: cannot open '%s': %s\n", path.c_str(), reason.c_str());
    return 1;
}

// An archive named alone is no one file to show (its bytes are no
// animation): the modes that show one file point to its members instead.
bool RefusedAsArchive(const std::string& path) {
    if (KindOfSource(path) != SourceKind::Archive) return false;
    CannotOpen(path, "it is an archive: name one of its files as '" + path +
                         "::MEMBER' (see 'vidro --list " + path + "')");
    return true;
}

// A member that is itself an archive plays as its bytes (an archive inside
// an archive is not opened): said, so that its noise is no surprise.
void NoteArchiveInArchive(const std::string& word) {
    std::string archive, member;
    if (SplitMemberWord(word, &archive, &member) && HasArchiveName(member))
        std::fprintf(stderr,
                     "vidro: %s: an archive inside an archive is not opened; its bytes play as "
                     "they are\n",
                     ShownName(word).c_str());
}

int Finish() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vidro: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// A standard stream that was closed is held by /dev/null opened the other
// way, so that reading or writing it fails as it would have (EBADF) and no
// file the program opens later takes its number and receives its text.
void HoldClosedStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

int RunSnapshot(const CommandLine& o) {
    long shown = 0;
    std::string error;
    const bool opened = PlayHeadless(o.file, &error, [&](long line) {
        shown = line;
        return o.after < 0 || line < o.after;
    });
    if (!opened) return CannotOpen(o.file, error);
    if (o.mode == Mode::Dump) {
        if (!WriteAll(FormatCellDump(shown))) return Finish();
    } else {
        // Auto: colour on a terminal, unless NO_COLOR is set (and not empty).
        const char* noColour = std::getenv("NO_COLOR");
        const bool colour = o.colour == ColourChoice::Always ||
                            (o.colour == ColourChoice::Auto && ::isatty(STDOUT_FILENO) == 1 &&
                             (noColour == nullptr || noColour[0] == '\0'));
        const TextStyle style = o.ascii ? TextStyle::kAscii : TextStyle::kScreen;
        if (!WriteAll(FormatScreenText(colour, style))) return Finish();
    }
    return Finish();
}

int RunTokens(const CommandLine& o) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::string error;
    TextStream* stream = BeginHeadlessPlay(o.file, &error);
    if (stream == nullptr) return CannotOpen(o.file, error);
    std::string out;
    AppendLineTokens(0, kStartString, sizeof kStartString - 1, out);
    bool ok = WriteAll(out);
    const char* text;
    long line = 0;
    for (int n; ok && (n = NextTextLine(stream, &text)) >= 0;) {
        out.clear();
        AppendLineTokens(++line, text, static_cast<size_t>(n), out);
        ok = WriteAll(out);
    }
    CloseTextStream(stream);
    return Finish();
}

int RunTrace(const CommandLine& o) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    bool ok = true;
    std::string error;
    const bool opened = PlayHeadless(o.file, &error, [&](long line) {
        ok = WriteAll(FormatTraceLine(line));
        return ok;
    });
    if (!opened) return CannotOpen(o.file, error);
    return Finish();
}

// The last check of every mode: what it wrote to standard output and
// standard error has gone out, or the status says that it has not (a
// message that cannot be written is no success either).
int Delivered(int status) {
    errno = 0;
    const bool out = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    const int reason = errno;
    const bool err = std::fflush(stderr) == 0 && std::ferror(stderr) == 0;
    if (status != 0 || (out && err)) return status;
    if (!out)
        std::fprintf(stderr, "vidro: cannot write the output%s%s\n", reason != 0 ? ": " : "",
                     reason != 0 ? std::strerror(reason) : "");
    return 1;
}

// The status of what the command line asks for.
int RunMode(int argc, char** argv, const CommandLine& o) {
    switch (o.mode) {
        case Mode::Tty: {
            const std::vector<std::string> sources = SourcesFromWords(o.words);
            TtyOptions tty;
            tty.status = static_cast<StatusMode>(o.status);
            tty.name = DisplayName(sources[0].substr(sources[0].find_last_of('/') + 1));
            tty.holdSeconds = o.holdSeconds;
            tty.loop = o.playlistLoop;
            tty.all = o.all;
            tty.shownName = DisplayName;
            tty.from = o.from;
            tty.to = o.to;
            tty.once = o.once;
            return PlayInTerminal(sources, tty);
        }
        case Mode::Dump:
        case Mode::Print:
            return RunSnapshot(o);
        case Mode::Trace:
            return RunTrace(o);
        case Mode::Tokens:
            return RunTokens(o);
        case Mode::ExportAll:
            return ExportAll(o);
        case Mode::Export:
            return RunExportMode(o);
        case Mode::Window:
            return RunWindow(argc, argv, o);
        case Mode::List:
            return ListSources(o.words);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStreams();
    const CommandLine o = ParseOrExit(argc, argv, kShortcutHelp);
    ResetPacing();
    ConfigurePacing(o.tickMs, o.speed, o.baud);
    const bool oneFile = o.mode == Mode::Dump || o.mode == Mode::Print || o.mode == Mode::Trace ||
                         o.mode == Mode::Tokens || o.mode == Mode::Export;
    if (oneFile && RefusedAsArchive(o.file)) return 1;
    if (oneFile) {
        NoteArchiveInArchive(o.file);
    } else if (o.mode == Mode::Tty || o.mode == Mode::Window) {
        for (const std::string& source : SourcesFromWords(o.words))
            NoteArchiveInArchive(source);
    } else if (o.mode == Mode::ExportAll) {
        for (const std::string& word : o.words)
            NoteArchiveInArchive(word);
    }
    return Delivered(RunMode(argc, argv, o));
}
