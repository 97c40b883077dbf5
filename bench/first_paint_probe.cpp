// Start to first paint of the window player, measured from outside the
// started process: the parent takes the monotonic clock, forks and execs
// this same binary, which starts the player exactly as "vidro FILE" does
// (QApplication, the Qt platform layer, WinMain) with one difference: the
// platform's EndPaint is wrapped so that the end of the first WM_PAINT
// sends the clock back through a pipe, and the child then exits at once.
// It also reports when main was entered (the cost of exec and loading the
// libraries) and when ShowWindow was called.
//
//   first_paint_probe [--runs N] FILE     default 15 runs
//
// Prints every run and the medians in milliseconds; exits 1 when a run
// fails or does not paint within 10 s.
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/qt/qt_platform.h"
#include "playback/pacing.h"
#include "shell/shell_state.h"
#include "shell/win_main.h"

namespace {

int64_t NowNanos() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the child reports, in the order it happens.
enum Mark : int { kMainEntered = 0, kWindowShown = 1, kFirstPaint = 2, kMarks = 3 };

int g_reportFd = -1;
PlatformBackend g_wrapped;
BOOL (*g_showWindow)(HWND, int);
void (*g_endPaint)(HWND, const PAINTSTRUCT*);

void Report(Mark mark) {
    const int64_t record[2] = {mark, NowNanos()};
    if (write(g_reportFd, record, sizeof record) != sizeof record) _exit(3);
}

BOOL ShowWindowMarked(HWND window, int command) {
    static bool reported = false;
    if (!reported) {
        reported = true;
        Report(kWindowShown);
    }
    return g_showWindow(window, command);
}

void EndPaintMarked(HWND window, const PAINTSTRUCT* paint) {
    g_endPaint(window, paint);
    Report(kFirstPaint);
    _exit(0);
}

// The player's start-up, as PlayInWindow does it.
int RunChild(int argc, char** argv, const char* file) {
    Report(kMainEntered);
    if (!QtDisplayAvailable()) {
        std::fputs("first_paint_probe: no display\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("vidro");
    UseQtPlatform();
    g_wrapped = CurrentPlatformBackend();
    g_showWindow = g_wrapped.showWindow;
    g_endPaint = g_wrapped.endPaint;
    g_wrapped.showWindow = ShowWindowMarked;
    g_wrapped.endPaint = EndPaintMarked;
    SetPlatformBackend(&g_wrapped);
    ResetPacing();
    SetTimerGranularity(0);
    g_shell.pacedTimer = true;
    WinMain(nullptr, nullptr, file, SW_SHOWNORMAL);
    // The first paint never came.
    return 1;
}

// One start of the player; false when it did not paint. marks[i] are
// milliseconds since the exec.
bool RunOnce(const char* self, const char* file, double marks[kMarks]) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const int64_t start = NowNanos();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(self, self, "--child", fd.c_str(), file, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    bool seen[kMarks] = {};
    int64_t record[2];
    ssize_t got;
    // A child that never paints (an "Open error" box waiting for a click)
    // is stopped after 10 s.
    pollfd wait{fds[0], POLLIN, 0};
    while (poll(&wait, 1, 10000) == 1 &&
           (got = read(fds[0], record, sizeof record)) == sizeof record) {
        if (record[0] >= 0 && record[0] < kMarks) {
            seen[record[0]] = true;
            marks[record[0]] = static_cast<double>(record[1] - start) / 1e6;
        }
    }
    close(fds[0]);
    if (!seen[kFirstPaint]) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return seen[kMainEntered] && seen[kWindowShown] && seen[kFirstPaint] && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        g_reportFd = std::atoi(argv[2]);
        return RunChild(1, argv, argv[3]);
    }
    int runs = 15;
    int first = 1;
    if (argc >= 3 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (argc != first + 1) {
        std::fputs("usage: first_paint_probe [--runs N] FILE\n", stderr);
        return 2;
    }
    const char* file = argv[first];
    std::vector<double> marks[kMarks];
    for (int run = 0; run < runs; ++run) {
        double m[kMarks] = {};
        if (!RunOnce("/proc/self/exe", file, m)) {
            std::fprintf(stderr, "first_paint_probe: run %d did not paint\n", run + 1);
            return 1;
        }
        std::printf("run %2d: main %6.1f ms, ShowWindow %6.1f ms, first paint %6.1f ms\n", run + 1,
                    m[kMainEntered], m[kWindowShown], m[kFirstPaint]);
        for (int i = 0; i < kMarks; ++i)
            marks[i].push_back(m[i]);
    }
    std::printf("median of %d: main %.1f ms, ShowWindow %.1f ms, first paint %.1f ms\n", runs,
                Median(marks[kMainEntered]), Median(marks[kWindowShown]),
                Median(marks[kFirstPaint]));
    return 0;
}
