#include "shell/window_extras.h"

#include <string>
#include <utility>
#include <vector>

#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "shell/file_selection.h"
#include "shell/playlist_control.h"
#include "shell/shell_state.h"

namespace {

std::string DroppedName(HDROP drop, UINT index) {
    const UINT length = DragQueryFile(drop, index, nullptr, 0);
    std::string name(length, '\0');
    if (length > 0) {
        DragQueryFile(drop, index, name.data(), length + 1);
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
    const UINT count = DragQueryFile(drop, kDragQueryCount, nullptr, 0);
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        std::string path = DroppedName(drop, i);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    DragFinish(drop);
    if (paths.empty()) return;
    // As "File Change" with this file chosen: the current file is closed
    // first (it holds the lock, so dropping the file being played works),
    // and a file that does not open ends the program after "Open error".
    // A folder or an archive, or several files, make a playlist.
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    bool opened;
    if (paths.size() > 1) {
        opened = StartPlaylist(window, paths, true);
    } else {
        g_player.path = paths[0];
        g_player.title = FileTitle(paths[0]);
        opened = OpenChosenSource(window);
    }
    UpdatePlaylistCommands(window);
    if (!opened) PostQuitMessage(0);
    RestartAfterFileChange(window);
    RestartRun();
}

void ToggleFullScreen(HWND window) {
    g_shell.fullScreen = !g_shell.fullScreen;
    ShowWindow(window, g_shell.fullScreen ? SW_SHOWFULLSCREEN : SW_SHOWNORMAL);
}
