/*
 * Holds the player's global state and the reset behind a windowless start: backend, cell size and
 * blank screen are in place before the start string is interpreted.
 */
#include "playback/player_state.h"

#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

PlayerState g_player;

void ResetScreen() {
    ResetScreenModel();
    g_player.endless = 0;
    g_player.paused = 0;
}

void StartHeadlessScreen(const PlatformBackend& backend, HWND window) {
    SetPlatformBackend(&backend);
    g_cellSize = CellSize{8, 16};
    ResetScreen();
    RepaintScreen(window);
    InterpretLine(window, kStartString);
}
