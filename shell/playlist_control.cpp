/*
 * Opens playlist files in the window, passes over those that fail, and keeps the caption and the
 * system menu in step. StartPlaylist builds the items and hands over to OpenPlaylist;
 * PlayAnotherFile moves on from the current file, on command or through PlayNextAfterHold. Both
 * open through OpenCurrentItem, which takes the item at g_playlist.current and replaces the path,
 * title and file in g_player, so the index must be set before it is called. PlayAnotherFile also
 * restarts the run, which OpenPlaylist does not do itself.
 */
#include "shell/playlist_control.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "collection/open_animation.h"
#include "collection/sources.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/seek.h"
#include "playback/text_stream.h"
#include "shell/file_names.h"
#include "shell/shell_state.h"

namespace {

void CloseFile() {
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
}

// Opens the current item into the file fields; false with why set.
bool OpenCurrentItem(HWND window, std::string& why) {
    const PlaylistItem* item = CurrentPlaylistItem();
    // Without a current item nothing is closed and why stays empty.
    if (item == nullptr) return false;
    // The old file is closed before the next is opened, because both may be members of one
    // archive, whose file is held with an exclusive lock.
    CloseFile();
    // Path and title are set before the open, so that after a failure SaySkipped names the file
    // that failed.
    g_player.path = item->path;
    g_player.title = item->shown;
    // A member of an archive holds its archive file locked as a file is held.
    g_player.file = OpenAnimation(item->path, Lock::Exclusive, &why);
    // The timeline reads the file a second time, for the status and seeking.
    OpenPlayerTimeline(g_player.file != nullptr ? OpenAnimationAgain(item->path) : nullptr, true);
    if (g_player.file == nullptr) return false;
    SetCaption(window);
    return true;
}

void SaySkipped(HWND window, const std::string& why) {
    const std::string note = "Skipped " + DisplayName(UpperCaseName(g_player.title)) + ": " + why;
    std::fprintf(stderr, "vidro: %s\n", note.c_str());
    ShowOverlayText(window, note.c_str());
}

}  // namespace

void SetCaption(HWND window) {
    std::string caption = "VIDRO - " + DisplayName(UpperCaseName(g_player.title));
    if (g_playlist.open) caption += " " + PlaylistPosition();
    SetWindowText(window, caption.c_str());
}

bool StartPlaylist(HWND window, const std::vector<std::string>& sources, bool bareNames) {
    std::vector<std::string> problems;
    std::vector<PlaylistItem> items = PlaylistOfSources(sources, g_playlist.all, &problems);
    if (bareNames) {
        for (PlaylistItem& item : items) {
            const size_t slash = item.shown.find_last_of('/');
            // Only a plain file still shown by its whole path is shortened: "/demo/a.esc" becomes
            // "a.esc". Members of archives keep the name they have.
            if (item.member.empty() && item.shown == item.path && slash != std::string::npos)
                item.shown = item.shown.substr(slash + 1);
        }
    }
    // A problem with one source does not stop the others: it is reported on stderr, and the items
    // that were found still play.
    for (const std::string& problem : problems)
        std::fprintf(stderr, "vidro: %s\n", problem.c_str());
    if (items.empty()) {
        // Nothing to play: as a file that cannot be opened.
        SetPlaylistItems({});
        // However many sources were given, the box names the first.
        g_player.path = sources.empty() ? std::string() : sources[0];
        g_player.title = g_player.path;
        MessageBeep(MB_ICONHAND);
        MessageBox(nullptr, DisplayName(UpperCaseName(g_player.path)).c_str(), "Open error",
                   MB_ICONHAND | MB_OK);
        return false;
    }
    SetPlaylistItems(std::move(items));
    return OpenPlaylist(window);
}

bool OpenPlaylist(HWND window) {
    const size_t first = g_playlist.current;
    const size_t n = g_playlist.items.size();
    // Starts at the current item and wraps round: with three items and current at 2 the order is
    // 2, 0, 1. An empty list never enters the loop, so the remainder is not taken with n at 0.
    for (size_t tried = 0; tried < n; ++tried) {
        std::string why;
        if (OpenCurrentItem(window, why)) return true;
        // A single file gets only the error box below, not a note as well.
        if (n > 1) SaySkipped(window, why);
        g_playlist.current = (g_playlist.current + 1) % n;
    }
    g_playlist.current = first;
    // The tries left the path of the last item tried in g_player; the box is to name the one that
    // was asked for first.
    if (const PlaylistItem* item = CurrentPlaylistItem()) g_player.path = item->path;
    MessageBeep(MB_ICONHAND);
    MessageBox(nullptr, DisplayName(UpperCaseName(g_player.path)).c_str(), "Open error",
               MB_ICONHAND | MB_OK);
    return false;
}

void PlayAnotherFile(HWND window, int direction) {
    const size_t before = g_playlist.current;
    if (!StepPlaylist(direction)) return;
    bool opened = false;
    // Files that fail are passed over in the same direction. The search ends when one opens, when
    // there is no further step, when the steps lead back to the file that played, or after as many
    // tries as there are items.
    for (size_t tried = 0; tried < g_playlist.items.size() && !opened; ++tried) {
        std::string why;
        opened = OpenCurrentItem(window, why);
        if (!opened) {
            SaySkipped(window, why);
            if (!StepPlaylist(direction) || g_playlist.current == before) break;
        }
    }
    if (!opened) {
        // None in that direction opens: the file that played plays again.
        g_playlist.current = before;
        // The first try already closed the file that played, so returning to it means opening it
        // again.
        std::string why;
        if (!OpenCurrentItem(window, why)) SaySkipped(window, why);
    }
    // Runs for the old file too, since it was opened anew and plays from its start.
    RestartAfterFileChange(window);
    RestartRun();
    // The position has changed, so either command may have gained or lost its file.
    UpdatePlaylistCommands(window);
}

void PlayNextAfterHold(HWND window) {
    // A pause holds the picture for as long as it lasts.
    if (g_playlist.open && g_player.paused == 0 && PlaylistHoldPassed(g_pacing.clock()))
        PlayAnotherFile(window, +1);
}

void UpdatePlaylistCommands(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (g_playlist.open) {
        // The flag records that the entries are in the menu. This function runs after every file
        // change, and without the flag each call would append them again.
        if (!g_shell.playlistCommands) {
            AppendMenu(menu, MF_SEPARATOR, kPlaylistSeparator, nullptr);
            AppendMenu(menu, MF_STRING, kNextFileCommand, "Next File");
            AppendMenu(menu, MF_STRING, kPreviousFileCommand, "Previous File");
            g_shell.playlistCommands = true;
        }
        SetCommandState(window, kNextFileCommand, PlaylistCanStep(+1));
        SetCommandState(window, kPreviousFileCommand, PlaylistCanStep(-1));
    } else if (g_shell.playlistCommands) {
        // The commands are disabled while their entries still exist, then deleted.
        SetCommandState(window, kNextFileCommand, false);
        SetCommandState(window, kPreviousFileCommand, false);
        DeleteMenu(menu, kPreviousFileCommand, MF_BYCOMMAND);
        DeleteMenu(menu, kNextFileCommand, MF_BYCOMMAND);
        // Deleting goes by identifier, not by position, which is why the separator has one of its
        // own.
        DeleteMenu(menu, kPlaylistSeparator, MF_BYCOMMAND);
        g_shell.playlistCommands = false;
    }
}
