/*
 * Keeps one global list with a current index and the time the current item ended. Once an end has
 * been noted, PlaylistHoldPassed compares the clock with it, and StepPlaylist then moves the
 * index. Stepping, replacing the items or restarting the item puts endedAt back to -1, so that the
 * next end starts a hold of its own.
 */
#include "playback/playlist.h"

#include <utility>

Playlist g_playlist{{}, 0, false, false, false, kDefaultHoldMicros, -1};

void ResetPlaylist() {
    g_playlist = Playlist{{}, 0, false, false, false, kDefaultHoldMicros, -1};
}

void SetPlaylistItems(std::vector<PlaylistItem> items) {
    g_playlist.items = std::move(items);
    g_playlist.current = 0;
    g_playlist.open = !g_playlist.items.empty();
    g_playlist.endedAt = -1;
}

const PlaylistItem* CurrentPlaylistItem() {
    if (g_playlist.current >= g_playlist.items.size()) return nullptr;
    return &g_playlist.items[g_playlist.current];
}

bool PlaylistCanStep(int direction) {
    const size_t n = g_playlist.items.size();
    if (!g_playlist.open || n == 0) return false;
    if (g_playlist.loop) return true;
    return direction > 0 ? g_playlist.current + 1 < n : g_playlist.current > 0;
}

bool StepPlaylist(int direction) {
    if (!PlaylistCanStep(direction)) return false;
    const size_t n = g_playlist.items.size();
    // Adding n before taking 1 away keeps the unsigned index from wrapping below zero: with 3
    // items, back from 0 gives (0 + 3 - 1) % 3 = 2.
    g_playlist.current =
        direction > 0 ? (g_playlist.current + 1) % n : (g_playlist.current + n - 1) % n;
    g_playlist.endedAt = -1;
    return true;
}

void NotePlaylistItemEnded(int64_t now) {
    if (g_playlist.endedAt < 0) g_playlist.endedAt = now;
}

bool PlaylistHoldPassed(int64_t now) {
    return g_playlist.endedAt >= 0 && now - g_playlist.endedAt >= g_playlist.holdMicros &&
           PlaylistCanStep(+1);
}

void RestartPlaylistItem() {
    g_playlist.endedAt = -1;
}

std::string PlaylistPosition() {
    if (!g_playlist.open) return {};
    return "(" + std::to_string(g_playlist.current + 1) + "/" +
           std::to_string(g_playlist.items.size()) + ")";
}
