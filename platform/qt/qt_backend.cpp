// The table of the Qt implementation and the display check.
#include <sys/stat.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool QtDisplayAvailable() {
    if (!Env("QT_QPA_PLATFORM").empty()) return true;
    const std::string wayland = Env("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::string path =
            wayland[0] == '/' ? wayland : Env("XDG_RUNTIME_DIR") + "/" + wayland;
        if (Exists(path)) return true;
    }
    const std::string display = Env("DISPLAY");
    if (display.empty()) return false;
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    if (colon != 0) return true;  // a remote or named display: let Qt try it
    // ":N" or ":N.S": the local server's socket.
    const std::string number = display.substr(1, display.find('.', 1) - 1);
    return Exists("/tmp/.X11-unix/X" + number);
}

void UseQtPlatform() {
    static PlatformBackend table = [] {
        PlatformBackend b = HeadlessPlatformBackend();
        FillSurfaceTable(b);
        FillWindowTable(b);
        FillMessageTable(b);
        FillMenuTable(b);
        FillDialogTable(b);
        FillExtrasTable(b);
        return b;
    }();
    SetPlatformBackend(&table);
    RestartMessagePump();
    // Once per application, also when a later one replaces the first.
    qRemovePostRoutine(DeleteWindowWidgets);
    qAddPostRoutine(DeleteWindowWidgets);
}
