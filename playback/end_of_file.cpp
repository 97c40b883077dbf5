#include "playback/end_of_file.h"

#include "playback/commands.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"

void RewindFile() {
    if (g_player.file != nullptr) RewindTextStream(g_player.file);
}

void MeetEndOfFile(HWND window) {
    SetCommandState(window, kRePlayCommand, true);
    if (g_player.endless != 0) RewindFile();
}
