#include "playback/end_of_file.h"

#include "playback/commands.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/text_stream.h"

void RewindFile() {
    if (g_player.file != nullptr) RewindTextStream(g_player.file);
}

void MeetEndOfFile(HWND window) {
    SetCommandState(window, kRePlayCommand, true);
    if (g_player.endless != 0) {
        RewindFile();
    } else if (g_playlist.open) {
        // In a playlist the end starts the hold before the next file.
        NotePlaylistItemEnded(g_pacing.clock());
    }
}
