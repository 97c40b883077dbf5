// vidro --tty end to end: the real binary on a pseudo-terminal, its output
// read back through a terminal emulator. Nothing here waits on a clock: the
// test blocks on the terminal's output and on the child's exit, with a
// deadline only against a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "vterm_screen.h"

namespace {

constexpr int kDeadlineMs = 20'000;

// Rows 0..3 of the fixture, the last two after the screen has been cleared.
const char kFixture[] =
    "\x1b[1;33mfirst \x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\n"
    "\x1b[msecond\n"
    "third\n"
    "\x1b[2J\x1b[44mfourth\n"
    "\x1b[m\x1b[5;10Hfifth \x84\xa1\x84\xa2\n";

std::string FixturePath() {
    static const std::string path = [] {
        char name[] = "/tmp/vidro-tty-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, kFixture, sizeof kFixture - 1),
                  static_cast<ssize_t>(sizeof kFixture - 1));
        close(fd);
        return std::string(name);
    }();
    return path;
}

class TtyChild {
public:
    // stdinFile: standard input from this file instead of the terminal,
    // which stays the controlling terminal.
    TtyChild(std::vector<std::string> args, int rows = 26, int cols = 80,
             const std::string& stdinFile = "")
        : term(rows, cols) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty";
            return;
        }
        tcgetattr(slave_, &cooked);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            if (stdinFile.empty()) {
                dup2(slave_, 0);
            } else {
                const int file = open(stdinFile.c_str(), O_RDONLY);
                dup2(file, 0);
            }
            dup2(slave_, 1);
            dup2(slave_, 2);
            close(master_);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            setenv("COLORTERM", "truecolor", 1);
            std::vector<char*> argv;
            static std::string binary = VIDRO_BINARY;
            argv.push_back(binary.data());
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~TtyChild() {
        if (!exited_ && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, pidfd_})
            if (fd >= 0) close(fd);
    }

    // Reads the output until done() holds; false when the deadline passed
    // or the child ended first.
    bool ReadUntil(const std::function<bool()>& done) {
        for (int waited = 0; !done();) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
            if (poll(fds, 2, 1000) == 0) {
                if (++waited * 1000 >= kDeadlineMs) return false;
                continue;
            }
            const bool ended = (fds[1].revents & POLLIN) != 0;
            Drain();
            if (ended) return done();
        }
        return true;
    }

    // Waits for the child to end, then takes the rest of its output.
    int WaitForExit() {
        pollfd fd{pidfd_, POLLIN, 0};
        for (int waited = 0; poll(&fd, 1, 1000) == 0;) {
            Drain();
            if (++waited * 1000 >= kDeadlineMs) return -1;
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        Drain();
        return status;
    }

    // Waits until the child has stopped (suspended), then takes what it wrote
    // before stopping; false if it ended or the deadline passed.
    bool WaitForStop() {
        for (int waited = 0; waited < kDeadlineMs; waited += 20) {
            int status = 0;
            const pid_t got = waitpid(pid_, &status, WUNTRACED | WNOHANG);
            if (got == pid_) {
                Drain();
                return WIFSTOPPED(status);
            }
            pollfd fd{master_, POLLIN, 0};
            poll(&fd, 1, 20);
            Drain();
        }
        return false;
    }

    // Waits for the child to end without reading its output; the exit
    // status, or -1 when it still runs after ms.
    int WaitForExitUnread(int ms) {
        pollfd fd{pidfd_, POLLIN, 0};
        if (poll(&fd, 1, ms) != 1) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return status;
    }
    // The terminal stops taking output, as after Ctrl-S.
    void StopOutput() { tcflow(slave_, TCOOFF); }

    void Send(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void Signal(int signal) { kill(pid_, signal); }

    // A new size for the terminal; the kernel tells the program (SIGWINCH).
    void Resize(int rows, int cols) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        term.Resize(rows, cols);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    termios Settings() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }

    VtermScreen term;
    std::string output;
    termios cooked{};

private:
    void Drain() {
        char buffer[4096];
        ssize_t n;
        while ((n = read(master_, buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<size_t>(n));
            term.Feed(std::string(buffer, static_cast<size_t>(n)));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
};

void ExpectRestored(const TtyChild& child) {
    EXPECT_FALSE(child.term.altScreen) << "back on the main screen";
    EXPECT_TRUE(child.term.cursorVisible);
    const termios now = child.Settings();
    EXPECT_EQ(now.c_lflag, child.cooked.c_lflag) << "ICANON, ECHO and ISIG back";
    EXPECT_EQ(now.c_iflag, child.cooked.c_iflag);
    EXPECT_EQ(now.c_oflag, child.cooked.c_oflag);
    const size_t leave = child.output.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_NE(child.output.find("\x1b[?25h"), std::string::npos);
}

TEST(TtyEndToEnd, PlaysTheFileAndQuitsWithTheTerminalRestored) {
    for (const char* quit : {"q", "\x03"}) {
        SCOPED_TRACE(quit[0] == 'q' ? "q" : "Ctrl-C");
        TtyChild child({"--tty", FixturePath(), "--tick-ms=1"});
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(4) == "         fifth ┌ ┐"; }))
            << child.output;
        EXPECT_TRUE(child.term.altScreen);
        EXPECT_FALSE(child.term.cursorVisible);
        EXPECT_EQ(child.term.Row(0), "fourth");
        EXPECT_EQ(child.term.Background(0, 0), (Rgb{0, 0, 255}));
        EXPECT_EQ(child.term.Row(1), "");
        EXPECT_EQ(child.Settings().c_lflag & (ICANON | ECHO), 0u) << "raw while playing";
        child.Send(quit);
        const int status = child.WaitForExit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ExpectRestored(child);
    }
}

TEST(TtyEndToEnd, PlaysStandardInputWithTheKeysFromTheTerminal) {
    TtyChild child({"--tty", "-", "--tick-ms=1"}, 26, 80, FixturePath());
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(4) == "         fifth ┌ ┐"; }))
        << child.output;
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TtyEndToEnd, StepsLineByLineWhilePaused) {
    // The first tick would come after ten seconds: only the steps play.
    TtyChild child({"--tty", FixturePath(), "--tick-ms=10000"});
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.altScreen; }));
    child.Send(" ...");
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(2) == "third"; })) << child.output;
    EXPECT_EQ(child.term.Row(0), "first こんにちは");
    EXPECT_EQ(child.term.Foreground(0, 0), (Rgb{255, 255, 0}));
    EXPECT_EQ(child.term.Width(0, 6), 2);
    EXPECT_EQ(child.term.Row(1), "second");
    EXPECT_EQ(child.term.Row(3), "") << "exactly three lines";
    child.Send("+");
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(25).rfind("speed 1.5x", 0) == 0; }));
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TtyEndToEnd, ASignalRestoresTheTerminalAndEndsTheProgramByThatSignal) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(strsignal(signal));
        TtyChild child({"--tty", FixturePath(), "--tick-ms=1"});
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0) == "fourth"; }));
        child.Signal(signal);
        const int status = child.WaitForExit();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        ExpectRestored(child);
    }
}

TEST(TtyEndToEnd, ASignalEndsTheProgramAlsoWhenTheTerminalTakesNoOutput) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TtyChild child({"--tty", FixturePath(), "--tick-ms=1"});
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0) == "fourth"; }));
        child.StopOutput();
        child.Signal(signal);
        const int status = child.WaitForExitUnread(5000);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(TtyEndToEnd, SuspendingGivesTheTerminalBackUntilContinued) {
    TtyChild child({"--tty", FixturePath(), "--tick-ms=1"});
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(4) == "         fifth ┌ ┐"; }));
    child.Send("\x1a");  // Ctrl-Z
    ASSERT_TRUE(child.WaitForStop());
    ExpectRestored(child);
    child.Signal(SIGCONT);
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.altScreen && child.term.Row(4) == "         fifth ┌ ┐";
    })) << child.output;
    EXPECT_FALSE(child.term.cursorVisible);
    EXPECT_EQ(child.Settings().c_lflag & (ICANON | ECHO), 0u);
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
    ExpectRestored(child);
}

TEST(TtyEndToEnd, ASmallTerminalShowsAClippedViewWithANoteUntilItGrows) {
    TtyChild child({"--tty", FixturePath(), "--tick-ms=1"}, 12, 40);
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(4) == "         fifth ┌ ┐" && !child.term.Row(11).empty();
    })) << child.output;
    EXPECT_EQ(child.term.Row(11), "rows 1-11, columns 1-40, following the c");
    child.Resize(26, 100);
    const std::string centred(10, ' ');
    // The screen and the status row below it may come in separate writes.
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(11).empty() && child.term.Row(4) == centred + "         fifth ┌ ┐" &&
               !child.term.Row(25).empty();
    })) << child.output;
    EXPECT_EQ(child.term.Row(0), centred + "fourth");
    EXPECT_EQ(child.term.Row(25).rfind(centred + "vidro-tty-", 0), 0u)
        << "the status once everything fits: " << child.term.Row(25);
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(TtyEndToEnd, AFifoWithoutAWriterKeepsTheKeysWorkingAndPlaysWhatComes) {
    char dir[] = "/tmp/vidro-tty-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/f.esc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TtyChild child({"--tty", fifo, "--tick-ms=1"});
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(25).rfind("waiting for a writer on " + fifo, 0) == 0;
    })) << child.output;
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_EQ(write(writer, "hello\nwor", 9), 9);
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0) == "hello"; })) << child.output;
    // The writer stays open and quiet: the keys still work.
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
    EXPECT_EQ(child.term.Row(1), "") << "half a line is not played";
    close(writer);
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST(TtyEndToEnd, AFileAnotherProgramHoldsLockedIsAnOpenError) {
    const int holder = open(FixturePath().c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    TtyChild child({"--tty", FixturePath()});
    const int status = child.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(child.output.find("Open error: '" + FixturePath() + "'"), std::string::npos)
        << child.output;
    close(holder);
}

// Every row says which it is; the file ends with the cursor at the top.
std::string LabelledPath() {
    static const std::string path = [] {
        std::string bytes;
        for (int r = 1; r <= 25; ++r)
            bytes += "\x1b[" + std::to_string(r) + ";1Hrow " + std::to_string(r) + "\x1b[1;1H\n";
        bytes += "\x1b[1;1H";
        char name[] = "/tmp/vidro-rows-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        return std::string(name);
    }();
    return path;
}

TEST(TtyEndToEnd, TheScreenFitsTheCommonTerminalSizes) {
    struct Case {
        int rows;
        int cols;
        int top;          // the terminal row of screen row 1
        int left;         // the terminal column of screen column 1
        int line;         // the terminal row of the status line
        int shown;        // the screen rows that show
        bool statusOver;  // the status shows only for a moment after a key, over a row
    };
    const Case cases[] = {
        {24, 80, 0, 0, 23, 23, true},
        {25, 80, 0, 0, 24, 25, true},
        {26, 80, 0, 0, 25, 25, false},
        {40, 120, 7, 20, 32, 25, false},
    };
    const std::string name = LabelledPath().substr(5);  // the status names the file
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        TtyChild child({"--tty", LabelledPath(), "--tick-ms=1"}, c.rows, c.cols);
        const std::string pad(static_cast<size_t>(c.left), ' ');
        auto lineIs = [&](const std::string& text) {
            return child.term.Row(c.line).rfind(pad + text, 0) == 0;
        };
        auto rowsShow = [&] {
            for (int r = 0; r < c.shown; ++r) {
                if (child.term.Row(c.top + r) != pad + "row " + std::to_string(r + 1)) return false;
            }
            return true;
        };
        const std::string note = "rows 1-23 of 25, following the cursor; 25 rows show all";
        if (c.statusOver) {
            // At the end, with the cursor on the top row: the view starts there.
            ASSERT_TRUE(child.ReadUntil([&] {
                return rowsShow() && (c.rows == 25 || child.term.Row(c.line) == note);
            })) << child.output;
            child.Send("x");  // any key shows the status
            ASSERT_TRUE(child.ReadUntil([&] {
                return lineIs(name) &&
                       child.term.Row(c.line).find("at the end") != std::string::npos;
            })) << child.term.Row(c.line);
            // A moment later the row (or the note) is back.
            ASSERT_TRUE(child.ReadUntil([&] {
                return rowsShow() && (c.rows == 25 || child.term.Row(c.line) == note);
            })) << child.term.Row(c.line);
        } else {
            ASSERT_TRUE(child.ReadUntil([&] {
                return rowsShow() && lineIs(name) &&
                       child.term.Row(c.line).find("at the end") != std::string::npos;
            })) << child.output;
            for (int r = 0; r < c.top; ++r)
                EXPECT_EQ(child.term.Row(r), "");
        }
        child.Send("q");
        EXPECT_EQ(child.WaitForExit(), 0);
    }
}

TEST(TtyEndToEnd, TheStatusOptionShowsOrHidesTheStatus) {
    const std::string name = LabelledPath().substr(5);
    {
        // always: at 25 rows the status keeps the last row.
        TtyChild child({"--tty", LabelledPath(), "--tick-ms=1", "--status=always"}, 25, 80);
        ASSERT_TRUE(child.ReadUntil([&] {
            return child.term.Row(23) == "row 24" &&
                   child.term.Row(24).find("at the end") != std::string::npos;
        })) << child.output;
        EXPECT_EQ(child.term.Row(24).rfind(name, 0), 0u);
        child.Send("q");
        EXPECT_EQ(child.WaitForExit(), 0);
    }
    {
        // never: nothing below the screen, also after a key.
        TtyChild child({"--tty", LabelledPath(), "--tick-ms=1", "--status", "never"}, 26, 80);
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(24) == "row 25"; }));
        child.Send("x");
        child.Send("q");
        EXPECT_EQ(child.WaitForExit(), 0);
        EXPECT_EQ(child.output.find(name), std::string::npos) << child.output;
    }
}

TEST(TtyEndToEnd, SeekKeysGoToTheEndAndBackWithTheStatusSayingWhere) {
    // The first tick would come after ten seconds: only the seeks move.
    TtyChild child({"--tty", LabelledPath(), "--tick-ms=10000"});
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(25).find("line 0 / 26  00:00 / 02:10") != std::string::npos;
    })) << child.term.Row(25);
    child.Send("\x1b[F");  // End
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(24) == "row 25" &&
               child.term.Row(25).find("line 26 / 26  02:10 / 02:10") != std::string::npos;
    })) << child.term.Row(25);
    EXPECT_EQ(child.term.Row(0), "row 1");
    child.Send("\x1b[D");  // Left: 5 s back
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(25).find("line 24 / 26  02:00 / 02:10") != std::string::npos;
    })) << child.term.Row(25);
    EXPECT_EQ(child.term.Row(23), "row 24");
    EXPECT_EQ(child.term.Row(24), "") << "exactly as playing to line 24 shows it";
    child.Send("\x1b[H");  // Home
    ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0).empty(); })) << child.output;
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
}

// A folder of three one-line animations, made once.
std::string PlaylistFolder() {
    static const std::string path = [] {
        char name[] = "/tmp/vidro-tty-list-XXXXXX";
        const std::string folder = mkdtemp(name);
        for (const char* file : {"a.esc", "b.esc", "c.esc"}) {
            std::ofstream(folder + "/" + file)
                << "\x1b[2J" << std::string(3, file[0] - 0x20) << "\n";
        }
        return folder;
    }();
    return path;
}

// The same three files packed in one archive, in a folder of its own (in
// theirs, its members would join the folder's playlist), made once.
std::string PlaylistArchive() {
    static const std::string path = [] {
        char name[] = "/tmp/vidro-tty-tar-XXXXXX";
        const std::string archive = std::string(mkdtemp(name)) + "/l.tar";
        const std::string command =
            "tar -cf '" + archive + "' -C '" + PlaylistFolder() + "' a.esc b.esc c.esc";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return archive;
    }();
    return path;
}

// What a command writes to standard output.
std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The rows of vidro --print after line (trailing blanks trimmed).
std::vector<std::string> PrintedRows(const std::string& file, long after) {
    const std::string text = CommandOutput(std::string(VIDRO_BINARY) + " --print " + file +
                                           " --color=never --after " + std::to_string(after));
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string row = text.substr(start, end - start);
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

// The fixture's lines with characters that are as wide on a terminal as on
// the screen (the box drawing of the fifth line is narrow on a terminal).
std::string WideOnlyPath() {
    static const std::string path = [] {
        const std::string text =
            "\x1b[1;33mfirst \x82\xb1\x82\xf1\n\x1b[msecond\nthird\n"
            "\x1b[2J\x1b[44mfourth\n\x1b[m\x1b[5;10Hfifth \x82\xa0\n";
        char name[] = "/tmp/vidro-tty-wide-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        return std::string(name);
    }();
    return path;
}

// A folder, and an archive (whose members all hold the one archive file
// locked while they play).
TEST(TtyEndToEnd, PlaysAFolderOrAnArchiveAsAPlaylistWithNextAndPrevious) {
    for (const std::string& source : {PlaylistFolder(), PlaylistArchive()}) {
        SCOPED_TRACE(source);
        // A long hold: only the keys change the file.
        TtyChild child({"--tty", source, "--tick-ms=1", "--hold=3600"});
        auto status = [&] { return child.term.Row(25); };
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0) == "AAA"; })) << child.output;
        EXPECT_NE(status().find("a.esc (1/3)"), std::string::npos) << status();
        child.Send("n");
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0) == "BBB"; })) << status();
        EXPECT_NE(status().find("b.esc (2/3)"), std::string::npos) << status();
        child.Send("p");
        ASSERT_TRUE(child.ReadUntil([&] { return child.term.Row(0) == "AAA"; })) << status();
        child.Send("p");  // the first file has none before it
        ASSERT_TRUE(child.ReadUntil([&] {
            return status().find("first file") != std::string::npos;
        })) << status();
        EXPECT_EQ(child.term.Row(0), "AAA");
        child.Send("q");
        EXPECT_EQ(child.WaitForExit(), 0);
    }
}

// A folder plays its .ESC files; with --all every file it holds.
TEST(TtyEndToEnd, AllPlaysEveryFileOfAFolder) {
    char name[] = "/tmp/vidro-tty-all-XXXXXX";
    const std::string folder = mkdtemp(name);
    std::ofstream(folder + "/a.esc") << "AAA\n";
    std::ofstream(folder + "/notes.txt") << "NOTES\n";
    for (const bool all : {false, true}) {
        std::vector<std::string> args = {"--tty", folder, "--tick-ms=1", "--hold=3600"};
        if (all) args.push_back("--all");
        TtyChild child(args);
        const std::string count = all ? "(1/2)" : "(1/1)";
        ASSERT_TRUE(child.ReadUntil([&] {
            return child.term.Row(0) == "AAA" &&
                   child.term.Row(25).find(count) != std::string::npos;
        })) << child.output;
        if (all) {
            child.Send("n");
            ASSERT_TRUE(child.ReadUntil([&] {
                return child.term.Row(0) == "NOTES" &&
                       child.term.Row(25).find("/notes.txt (2/2)") != std::string::npos;
            })) << child.term.Row(25);
        }
        child.Send("q");
        EXPECT_EQ(child.WaitForExit(), 0);
    }
    std::remove((folder + "/a.esc").c_str());
    std::remove((folder + "/notes.txt").c_str());
    ::rmdir(folder.c_str());
}

TEST(TtyEndToEnd, SeveralFilesPlayOneAfterAnotherAndTheLastWaits) {
    const std::string folder = PlaylistFolder();
    TtyChild child({"--tty", folder + "/c.esc", folder + "/a.esc", "--tick-ms=1", "--hold=0.01"});
    ASSERT_TRUE(child.ReadUntil([&] {
        return child.term.Row(0) == "AAA" && child.term.Row(25).find("(2/2)") != std::string::npos;
    })) << child.output;
    child.Send("n");  // the last file: it stays
    ASSERT_TRUE(
        child.ReadUntil([&] { return child.term.Row(25).find("last file") != std::string::npos; }));
    EXPECT_EQ(child.term.Row(0), "AAA");
    child.Send("q");
    EXPECT_EQ(child.WaitForExit(), 0);
}

// --once ends the player with status 0 once the range has played, on its
// last picture; --from starts at a picture without playing what is before.
// On standard input, which has no timeline, the range is reached by reading
// on, with the same pictures.
TEST(TtyEndToEnd, OnceEndsWhenTheRangeHasPlayed) {
    struct Case {
        std::vector<std::string> args;
        long after;            // the picture it ends on
        bool showsEarlyLines;  // whether line 2 ("second") is ever drawn
    };
    const Case cases[] = {
        {{"--tick-ms=1"}, 5, true},
        {{"--tick-ms=1", "--to", "3"}, 3, true},
        {{"--tick-ms=1", "--from", "4", "--to", "5"}, 5, false},
        {{"--tick-ms=1", "--from", "4", "--baud", "115200"}, 5, false},
        // Ticks of 0.1 s: lines 1 and 2 show at 0.1 s, 3 and 4 at 0.2 s.
        {{"--tick-ms=100", "--to", "0:00.150"}, 2, true},
        {{"--tick-ms=100", "--from", "0:00.200"}, 5, false},
        {{"--tick-ms=100", "--from", "0:00.100", "--to", "4"}, 4, true},
        // At 115200 baud (11520 bytes a second) line 4 ends at byte 50 of
        // the file, at 4.3 ms; line 5 at byte 69, at 6.0 ms.
        {{"--baud", "115200", "--from", "0:00.005"}, 5, false},
        {{"--baud", "115200", "--from", "3", "--to", "0:00.005"}, 4, true},
    };
    for (const Case& c : cases)
        for (const bool standardInput : {false, true}) {
            std::vector<std::string> args = {"--tty", standardInput ? "-" : WideOnlyPath(),
                                             "--once"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::string shown = standardInput ? "(standard input) " : "";
            for (const std::string& a : c.args)
                shown += a + " ";
            TtyChild child(args, 26, 80, standardInput ? WideOnlyPath() : "");
            const int status = child.WaitForExit();
            ASSERT_TRUE(WIFEXITED(status)) << shown << status;
            EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
            // The alternate screen as it was before the terminal was given back.
            std::string output = child.output;
            const size_t leave = output.rfind("\x1b[?1049l");
            ASSERT_NE(leave, std::string::npos) << shown;
            output.erase(leave);
            VtermScreen screen(26, 80);
            screen.Feed(output);
            const std::vector<std::string> printed = PrintedRows(WideOnlyPath(), c.after);
            ASSERT_EQ(printed.size(), 25u);
            for (int r = 0; r < 25; ++r)
                EXPECT_EQ(screen.Row(r), printed[static_cast<size_t>(r)]) << shown << "row " << r;
            EXPECT_EQ(output.find("second") != std::string::npos, c.showsEarlyLines) << shown;
        }
}

// vidro --export out.cast: asciinema's own player (asciinema cat, on a
// pseudo-terminal as it needs one) draws the screen --print gives at the
// end, and the events come when the lines show on the players' clock.
TEST(CastExport, AsciinemaCatDrawsThePrintedScreenAtTheTimesOfTheLines) {
    if (std::system("command -v asciinema >/dev/null 2>&1") != 0) GTEST_SKIP() << "no asciinema";
    const std::string cast =
        testing::TempDir() + "/vidro-test-" + std::to_string(getpid()) + ".cast";
    // The ends of the five lines, in bytes.
    const long ends[] = {18, 28, 34, 50, 69};
    struct Case {
        std::string options;
        std::vector<int64_t> times;  // of the events, in microseconds
    };
    std::vector<int64_t> bytes = {0};
    for (long end : ends)
        bytes.push_back((end * 1'000'000 + 239) / 240);  // 1200 baud at speed 2: 240 a second
    const Case cases[] = {
        {"", {0, 54925, 109850, 164775, 164775 + 2'000'000}},
        {"--baud 1200 --speed 2 --end-hold 0.5",
         {0, bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[5] + 500'000}},
    };
    for (const Case& c : cases) {
        const std::string command = std::string(VIDRO_BINARY) + " --export " + cast + " " +
                                    WideOnlyPath() + " --quiet " + c.options;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string played =
            CommandOutput("script -qec 'asciinema cat " + cast + "' /dev/null </dev/null");
        VtermScreen screen(25, 80);
        screen.Feed(played);
        const std::vector<std::string> printed = PrintedRows(WideOnlyPath(), 5);
        ASSERT_EQ(printed.size(), 25u);
        for (int r = 0; r < 25; ++r)
            EXPECT_EQ(screen.Row(r), printed[static_cast<size_t>(r)]) << c.options << " row " << r;

        std::ifstream in(cast);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line.rfind("{\"version\": 2, \"width\": 80, \"height\": 25,", 0), 0u) << line;
        EXPECT_NE(line.find("\"title\": \"vidro-tty-wide-"), std::string::npos) << line;
        std::vector<int64_t> times;
        while (std::getline(in, line)) {
            ASSERT_EQ(line.rfind("[", 0), 0u) << line;
            times.push_back(std::llround(std::strtod(line.c_str() + 1, nullptr) * 1e6));
        }
        EXPECT_EQ(times, c.times) << c.options;
    }
    std::remove(cast.c_str());
}

// The recording shows each cell as --print does: 5C and 7E, controls, the
// half-width katakana, a code of the user-defined area, a bad second byte,
// and a lead byte in column 79, blank in both (no view in characters can
// show half of its character).
TEST(CastExport, ShowsTheEdgeCellsAsPrintDoes) {
    if (std::system("command -v asciinema >/dev/null 2>&1") != 0) GTEST_SKIP() << "no asciinema";
    // Names of this process's own: other runs of the suite may be at work.
    const std::string own = testing::TempDir() + "/vidro-edge-" + std::to_string(getpid());
    const std::string file = own + ".esc";
    const std::string cast = own + ".cast";
    {
        std::ofstream out(file, std::ios::binary);
        out << "a\x01"
               "b\x7f"
               "c\\d~e\xb1\n"
               "\xf0\x40|\x81\x20|\x82\xa0\n"
               "\x1b[3;80H\x82\xa0";
    }
    const std::string command =
        std::string(VIDRO_BINARY) + " --export " + cast + " " + file + " --quiet";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    VtermScreen screen(25, 80);
    screen.Feed(CommandOutput("script -qec 'asciinema cat " + cast + "' /dev/null </dev/null"));
    std::vector<std::string> expected = PrintedRows(file, 3);
    ASSERT_EQ(expected.size(), 25u);
    EXPECT_EQ(expected[0], "a b c\u00a5d\u203ee\uff71");
    EXPECT_EQ(expected[1], "\u3013|\u3013|\u3042");
    EXPECT_EQ(expected[2], "");
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(screen.Row(r), expected[static_cast<size_t>(r)]) << "row " << r;
    std::remove(file.c_str());
    std::remove(cast.c_str());
}

TEST(TtyEndToEnd, RefusesWithoutATerminalAndChecksThePacingOptions) {
    struct Case {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"--tty " + FixturePath() + " </dev/null", 1},
        {"--tty /nonexistent/file.esc", 1},
        {"--tty " + FixturePath() + " /nonexistent/file.esc", 1},
        {"--tty " + FixturePath() + " --hold=-1", 2},
        {"--tty " + FixturePath() + " --speed=0.1", 2},
        {"--tty " + FixturePath() + " --speed 17", 2},
        {"--tty " + FixturePath() + " --baud=299", 2},
        {"--tty " + FixturePath() + " --baud=9600x", 2},
        {"--tty " + FixturePath() + " --tick-ms=0", 2},
        {"--tty " + FixturePath() + " --status=sometimes", 2},
        {"--print " + FixturePath() + " --baud 115200 --speed 16", 0},
    };
    for (const Case& c : cases) {
        const std::string command = std::string(VIDRO_BINARY) + " " + c.args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << command;
    }
}

}  // namespace
