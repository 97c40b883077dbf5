#include "shell/qt/play_in_window.h"

#include <QApplication>
#include <cstdio>

#include "platform/qt/qt_platform.h"
#include "shell/shell_state.h"
#include "shell/win_main.h"

int PlayInWindow(int argc, char** argv, const std::string& commandLine) {
    // Qt aborts when it cannot reach a display; say so plainly instead.
    if (!QtDisplayAvailable()) {
        std::fputs(
            "vidro: no display to open a window on (DISPLAY and WAYLAND_DISPLAY name none that "
            "can be reached);\n"
            "       to play without one use --tty, --print, --dump or --trace\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("vidro");
    UseQtPlatform();
    // The pace is g_pacing's (tick period and speed, changed live by the
    // speed keys); the platform's timer only has to come often enough.
    SetTimerGranularity(0);
    g_shell.pacedTimer = true;
    return WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL);
}
