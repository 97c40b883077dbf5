#include "playback/end_of_file.h"

#include "playback/commands.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/text_stream.h"

void RewindFile() {
    g_player.metEnd = 0;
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
    return g_player.file != nullptr && g_player.stops != 0 &&
           TextStreamPosition(g_player.file) >= g_player.stopAt;
}
