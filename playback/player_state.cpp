#include "playback/player_state.h"

#include "screen/screen_model.h"

PlayerState g_player;

void ResetScreen() {
    ResetScreenModel();
    g_player.endless = 0;
    g_player.paused = 0;
}
