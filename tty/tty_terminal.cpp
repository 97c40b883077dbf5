#include "tty/tty_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The alternate screen, the cursor hidden, autowrap off (a glyph in the last
// column must not scroll the screen), default colours, cleared.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT, SIGTRAP};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// Read by the signal handlers, so set up before they are installed.
volatile sig_atomic_t g_taken = 0;
int g_inFd = -1;
int g_outFd = -1;
struct termios g_saved;
struct termios g_raw;
struct sigaction g_previous[kEndingCount];
struct sigaction g_previousWinch;
struct sigaction g_previousStop;
int g_resizePipe[2] = {-1, -1};

// Writes what the terminal takes at once and gives up on the rest, for the
// signal handlers: a terminal that has stopped reading must not keep the
// program from ending.
void WriteWithoutWaiting(int fd, const char* text, size_t length) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        length -= static_cast<size_t>(n);
    }
    // The open file is shared with the shell, which expects it blocking.
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

// when: TCSAFLUSH on a normal exit, so that keys not yet read do not reach
// the shell; TCSANOW in a signal handler, which must not wait for output.
void Restore(int when) {
    if (g_taken == 0) return;
    g_taken = 0;
    if (when == TCSANOW) {
        WriteWithoutWaiting(g_outFd, kLeave, sizeof kLeave - 1);
    } else {
        WriteFully(g_outFd, kLeave, sizeof kLeave - 1);
    }
    tcsetattr(g_inFd, when, &g_saved);
}

// SA_RESETHAND has put the default action back; raising the signal again
// ends the program the way the signal would have without us.
void OnEndingSignal(int signal) {
    const int saved = errno;
    Restore(TCSANOW);
    errno = saved;
    raise(signal);
}

void NoticeResize() {
    const char byte = 0;
    if (write(g_resizePipe[1], &byte, 1) < 0) {
        // A full pipe already holds a notice.
    }
}

void OnResize(int) {
    const int saved = errno;
    NoticeResize();
    errno = saved;
}

// Suspended (SIGTSTP, or Ctrl-Z through RaiseSuspend): the shell gets its
// terminal back as it was; once continued, the terminal is taken again and
// the loop told to draw everything anew, as after a resize.
void OnStop(int) {
    const int saved = errno;
    const bool taken = g_taken != 0;
    Restore(TCSANOW);
    raise(SIGSTOP);
    if (taken) {
        tcsetattr(g_inFd, TCSANOW, &g_raw);
        WriteFully(g_outFd, kEnter, sizeof kEnter - 1);
        g_taken = 1;
        NoticeResize();
    }
    errno = saved;
}

bool MakeResizePipe() {
    if (g_resizePipe[0] >= 0) return true;
    if (pipe(g_resizePipe) != 0) return false;
    for (int fd : g_resizePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

}  // namespace

bool WriteFully(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool EnterTerminal(int inFd, int outFd, std::string& error) {
    if (isatty(inFd) != 1 || isatty(outFd) != 1) {
        error = "--tty needs a terminal for its input and output";
        return false;
    }
    if (tcgetattr(inFd, &g_saved) != 0) {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    if (!MakeResizePipe()) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    g_inFd = inFd;
    g_outFd = outFd;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < kEndingCount; ++i)
        sigaction(kEndingSignals[i], &action, &g_previous[i]);
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &g_previousWinch);
    action.sa_handler = OnStop;
    sigaction(SIGTSTP, &action, &g_previousStop);

    struct termios raw = g_saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    g_raw = raw;
    g_taken = 1;
    if (tcsetattr(inFd, TCSAFLUSH, &raw) != 0 || !WriteFully(outFd, kEnter, sizeof kEnter - 1)) {
        error = std::string("cannot set the terminal up: ") + std::strerror(errno);
        LeaveTerminal();
        return false;
    }
    return true;
}

void LeaveTerminal() {
    Restore(TCSAFLUSH);
    if (g_inFd < 0) return;
    for (int i = 0; i < kEndingCount; ++i)
        sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    sigaction(SIGWINCH, &g_previousWinch, nullptr);
    sigaction(SIGTSTP, &g_previousStop, nullptr);
    g_inFd = -1;
}

bool TerminalSize(int fd, int& rows, int& cols) {
    struct winsize size;
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    cols = size.ws_col;
    return true;
}

bool TerminalHasTrueColour() {
    const char* value = std::getenv("COLORTERM");
    return value != nullptr &&
           (std::strcmp(value, "truecolor") == 0 || std::strcmp(value, "24bit") == 0);
}

int ResizeNoticeFd() {
    return g_resizePipe[0];
}

void DrainResizeNotices() {
    char buffer[64];
    while (g_resizePipe[0] >= 0 && read(g_resizePipe[0], buffer, sizeof buffer) > 0) {
    }
}
