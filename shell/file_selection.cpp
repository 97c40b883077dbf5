#include "shell/file_selection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "shell/file_names.h"

namespace {

constexpr char kFilter[] = "(*.ESC)\0*.ESC\0(*.*)\0*.*\0";

// Opened so that no other program can open it while we play it: the old
// platform's deny-read-and-write sharing mode. Linux locks are advisory, so
// this holds only against programs that also take the lock.
TextStream* OpenExclusively(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    // A directory opens for reading on Linux but is no file to play.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return TextStreamFromDescriptor(fd);
}

}  // namespace

void ChooseFile(HWND window) {
    OPENFILENAME record;
    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = window;
    record.lpstrFilter = kFilter;
    record.nFilterIndex = 1;
    // The dialog starts from the current path: empty at start-up, the
    // current file on "File Change".
    record.lpstrFile = &g_player.path;
    record.lpstrFileTitle = &g_player.title;
    record.lpstrTitle = "VIDRO";
    record.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // What decides later is whether the title is empty, not the result.
    GetOpenFileName(&record);
}

void FileFromCommandLine(const char* commandLine) {
    g_player.title = commandLine;
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    g_player.path = error ? g_player.title : FullPathOf(g_player.title, directory.string());
}

bool OpenChosenFile(HWND window) {
    if (g_player.title.empty()) return false;
    // The names are shown upper-cased, but Linux matches names with regard
    // to case, so the file is opened by the name as given or chosen.
    g_player.file = OpenExclusively(g_player.path);
    if (g_player.file == nullptr) {
        MessageBeep(MB_ICONHAND);
        MessageBox(nullptr, DisplayName(UpperCaseName(g_player.path)).c_str(), "Open error",
                   MB_ICONHAND | MB_OK);
        return false;
    }
    const std::string caption = "VIDRO - " + DisplayName(UpperCaseName(g_player.title));
    SetWindowText(window, caption.c_str());
    return true;
}

void ChangeFile(HWND window) {
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    ChooseFile(window);
    if (!OpenChosenFile(window)) PostQuitMessage(0);
}
