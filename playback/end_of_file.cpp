/*
 * Reads the player's lines and decides where its file ends. PlayerAtStop compares the stream
 * position or the count kept by ReadPlayerLine with the limit. MeetEndOfFile rewinds in endless
 * mode and otherwise sets metEnd.
 */
#include "playback/end_of_file.h"

#include "playback/commands.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/text_stream.h"

void RewindFile() {
    g_player.metEnd = 0;
    // The count goes back with the stream, or a limit in lines would stop an endless repeat at
    // once.
    g_player.linesRead = 0;
    if (g_player.file != nullptr) RewindTextStream(g_player.file);
}

void MeetEndOfFile(HWND window) {
    SetCommandState(window, kRePlayCommand, true);
    if (g_player.endless != 0) {
        RewindFile();
    } else {
        g_player.metEnd = 1;
        // In a playlist the end starts the hold before the next file.
        if (g_playlist.open) NotePlaylistItemEnded(g_pacing.clock());
    }
}

bool PlayerAtStop() {
    if (g_player.file == nullptr) return false;
    switch (g_player.stops) {
        case kStopAtPosition:
        case kStopPastPosition:  // every line from here ends past it
            return TextStreamPosition(g_player.file) >= g_player.stopAt;
        case kStopAfterLines:
            return g_player.linesRead >= g_player.stopLine;
        default:
            return false;
    }
}

int ReadPlayerLine(char* buffer) {
    if (PlayerAtStop()) return -1;
    const int n = ReadTextLine(g_player.file, buffer);
    if (n < 0) return n;
    // Only reading the line shows that it crosses the limit; it is then dropped before being
    // counted.
    if (g_player.stops == kStopPastPosition && TextStreamPosition(g_player.file) > g_player.stopAt)
        return -1;
    ++g_player.linesRead;
    return n;
}
