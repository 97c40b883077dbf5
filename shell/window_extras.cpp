#include "shell/window_extras.h"

#include <string>

#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "shell/file_selection.h"
#include "shell/screen_text.h"
#include "shell/shell_state.h"

namespace {

std::string DroppedName(HDROP drop) {
    const UINT length = DragQueryFile(drop, 0, nullptr, 0);
    std::string name(length, '\0');
    if (length > 0) {
        DragQueryFile(drop, 0, name.data(), length + 1);
    }
    return name;
}

// The bare file name, as the open-file dialog gives it for the caption.
std::string FileTitle(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void PlayDroppedFile(HWND window, HDROP drop) {
    const bool haveFile = DragQueryFile(drop, kDragQueryCount, nullptr, 0) > 0;
    const std::string path = haveFile ? DroppedName(drop) : std::string();
    DragFinish(drop);
    if (path.empty()) return;
    // As "File Change" with this file chosen: the current file is closed
    // first (it holds the lock, so dropping the file being played works),
    // and a file that does not open ends the program after "Open error".
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    g_player.path = path;
    g_player.title = FileTitle(path);
    if (!OpenChosenFile(window)) PostQuitMessage(0);
    RestartAfterFileChange(window);
    RestartRun();
}

void ToggleFullScreen(HWND window) {
    g_shell.fullScreen = !g_shell.fullScreen;
    ShowWindow(window, g_shell.fullScreen ? SW_SHOWFULLSCREEN : SW_SHOWNORMAL);
}

void CopyScreen(HWND window) {
    SetClipboardText(window, FormatScreenText(false).c_str());
}
