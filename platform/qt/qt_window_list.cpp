// Every window record the platform made, kept until exit, so that a handle
// can always be checked: a destroyed window's handle is no live window.
#include <memory>
#include <vector>

#include "platform/qt/qt_internal.h"

namespace {

std::vector<std::unique_ptr<QtWindow>> g_windows;

}  // namespace

QtWindow* NewWindowRecord() {
    g_windows.push_back(std::make_unique<QtWindow>());
    return g_windows.back().get();
}

bool IsLiveWindow(QtWindow* window) {
    if (window == nullptr) return false;
    for (const auto& w : g_windows) {
        if (w.get() == window) return !w->destroyed;
    }
    return false;
}

// Widgets of windows never destroyed, or destroyed after the last turn of
// the event loop, go with the application.
void DeleteWindowWidgets() {
    for (const auto& w : g_windows)
        delete w->widget.data();
}
