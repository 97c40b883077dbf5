#include "shell/file_selection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "collection/open_animation.h"
#include "collection/sources.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/seek.h"
#include "playback/text_stream.h"
#include "shell/file_names.h"
#include "shell/playlist_control.h"

namespace {

constexpr char kFilter[] =
    "(*.ESC)\0*.ESC\0(*.*)\0*.*\0(Archives)\0*.LZH;*.LHA;*.LZS;*.PMA;*.ZIP\0";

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
    // "-" is standard input, as everywhere on the command line.
    if (g_player.title == "-") {
        g_player.path = g_player.title;
        return;
    }
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    // The member's part of ARCHIVE::MEMBER is a name inside the archive, not
    // a path to resolve: "a/../b" in it names another member than "b".
    std::string archive, member;
    if (SplitMemberWord(g_player.title, &archive, &member)) {
        g_player.path = (error ? archive : FullPathOf(archive, directory.string())) + "::" + member;
        return;
    }
    g_player.path = error ? g_player.title : FullPathOf(g_player.title, directory.string());
}

bool OpenChosenFile(HWND window) {
    if (g_player.title.empty()) return false;
    // The names are shown upper-cased, but Linux matches names with regard
    // to case, so the file is opened by the name as given or chosen.
    // Held with an exclusive lock, so that no other program that asks for
    // the lock too can open the file while it plays (Linux locks are
    // advisory); a FIFO opens without waiting for its writer.
    // A member of an archive holds its archive file so.
    std::string reason;
    g_player.file = OpenAnimation(g_player.path, Lock::Exclusive, &reason);
    // The timeline reads the file a second time, for the status and seeking.
    OpenPlayerTimeline(g_player.file != nullptr ? OpenAnimationAgain(g_player.path) : nullptr,
                       true);
    if (g_player.file == nullptr) {
        // The box names no reason; a user at a terminal learns it here.
        std::fprintf(stderr, "vidro: %s\n", OpenErrorText(g_player.path, reason).c_str());
        MessageBeep(MB_ICONHAND);
        MessageBox(nullptr, DisplayName(UpperCaseName(g_player.path)).c_str(), "Open error",
                   MB_ICONHAND | MB_OK);
        return false;
    }
    SetCaption(window);
    if (TextStreamWaitsForWriter(g_player.file)) {
        std::fprintf(stderr, "vidro: waiting for a writer on '%s'\n", g_player.path.c_str());
    }
    return true;
}

bool OpenChosenSource(HWND window) {
    if (g_player.title.empty()) return false;
    if (IsCollection(g_player.path)) return StartPlaylist(window, {g_player.path});
    SetPlaylistItems({});
    return OpenChosenFile(window);
}

void ChangeFile(HWND window) {
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    const std::string before = g_player.path;
    ChooseFile(window);
    bool opened;
    if (g_playlist.open && g_player.path == before) {
        // Cancelled: the current file of the playlist plays again.
        opened = OpenPlaylist(window);
    } else {
        opened = OpenChosenSource(window);
    }
    UpdatePlaylistCommands(window);
    if (!opened) PostQuitMessage(0);
}
