#include "shell/qt/play_in_window.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "platform/qt/qt_platform.h"
#include "shell/shell_state.h"
#include "shell/status_overlay.h"
#include "shell/win_main.h"

namespace {

constexpr const char* kNoDisplay =
    "vidro: no display to open a window on (DISPLAY and WAYLAND_DISPLAY name none that "
    "can be reached);\n"
    "       to play without one use --tty, --print, --dump or --trace\n";

// True until the application has its window system.
bool g_starting = true;
bool g_verbose = false;

// Qt gives up with a fatal error when no window system it tries can be
// reached (a display that refuses, an unknown host, a stale socket); while
// the application starts that is no crash but the missing display. Qt's
// warnings ("XDG_RUNTIME_DIR not set" and the like) show only when asked for,
// but for the one that ends the program.
void QtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && g_starting) {
        std::fputs(kNoDisplay, stderr);
        // What the window system said, for the user who expected a display.
        std::fprintf(stderr, "       (%s)\n", qUtf8Printable(message));
        std::fflush(stderr);
        ::_exit(1);
    }
    // The window system's connection broke under an open window (the X
    // server or the compositor died): Qt ends the program with status 1 right
    // after this warning, so it is said here, as the missing display is.
    if (!g_starting && type == QtWarningMsg &&
        message.contains(QLatin1String("connection broke"))) {
        std::fputs("vidro: the display went away (the window system's connection broke)\n", stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg || type == QtCriticalMsg || g_verbose) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    }
}

}  // namespace

int PlayInWindow(int argc, char** argv, const std::string& commandLine, bool overlay,
                 bool verbose) {
    // What can be ruled out without Qt is; Qt's own attempt decides the rest.
    if (!QtDisplayAvailable()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    g_verbose = verbose;
    qInstallMessageHandler(QtMessages);
    QApplication application(argc, argv);
    g_starting = false;
    // A window system with no screen (a frame buffer that is not there) can
    // show no window either; it ends as when Qt gives up (its plugin's
    // input devices are not ours to tear down).
    if (QGuiApplication::primaryScreen() == nullptr) {
        std::fputs(kNoDisplay, stderr);
        std::fflush(stderr);
        ::_exit(1);
    }
    QApplication::setApplicationName("vidro");
    UseQtPlatform();
    // The pace is g_pacing's (tick period and speed, changed live by the
    // speed keys); the platform's timer only has to come often enough.
    SetTimerGranularity(0);
    g_shell.pacedTimer = true;
    ResetStatusOverlay();
    g_shell.statusOverlay = overlay;
    return WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL);
}
