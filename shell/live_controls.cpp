#include "shell/live_controls.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "shell/shell_state.h"
#include "shell/window_extras.h"

namespace {

constexpr UINT kRequestedPeriodMs = 10;
constexpr WPARAM kCtrlC = 0x03;

}  // namespace

UINT PacedTimerPeriod() {
    const int64_t half = TickPeriodMicros() / 2000;
    return static_cast<UINT>(std::clamp<int64_t>(half, 1, kRequestedPeriodMs));
}

LRESULT PacedTick(HWND window) {
    if (g_shell.pacedTimer && !TakeTick()) return 0;
    return Tick(window);
}

std::string SpeedNote() {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Speed %gx (%.1f lines a second)", g_pacing.speed,
                  1e6 * kLinesPerTick / static_cast<double>(TickPeriodMicros()));
    return buffer;
}

void ChangeSpeed(HWND window, int direction) {
    StepSpeed(direction);
    // The timer must come at least as often as the faster ticks.
    if (g_shell.pacedTimer) SetTimer(window, 0, PacedTimerPeriod(), nullptr);
    ShowOverlayText(window, SpeedNote().c_str());
}

void StepWhilePaused(HWND window) {
    if (g_player.paused == 0) {
        ShowOverlayText(window, "'.' plays one line while paused (Space pauses)");
        return;
    }
    PlayOneLine(window);
}

bool HandleLiveChar(HWND window, WPARAM character) {
    switch (character) {
        case '+':
        case '=':
            ChangeSpeed(window, +1);
            return true;
        case '-':
        case '_':
            ChangeSpeed(window, -1);
            return true;
        case '.':
            StepWhilePaused(window);
            return true;
        case kCtrlC:
            CopyScreen(window);
            return true;
        default:
            return false;
    }
}
