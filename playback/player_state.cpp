#include "playback/player_state.h"

PlayerState g_player;
