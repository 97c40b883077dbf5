/*
 * Turns timer messages and key presses into playback calls. PacedTick decides what a timer message
 * plays: with the paced timer off it goes straight to Tick, otherwise g_pacing decides whether
 * lines are due. ChangeSpeed sets the timer again after a step, because the period that
 * PacedTimerPeriod works out follows the tick period. The two key handlers return false for a key
 * they do not take, so that their caller can go on with it.
 */
#include "shell/live_controls.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/read_ahead.h"
#include "playback/seek.h"
#include "playback/status_line.h"
#include "shell/screen_text.h"
#include "shell/shell_state.h"

namespace {

constexpr UINT kRequestedPeriodMs = 10;
// WM_CHAR delivers Ctrl+C as this control character, not as the letter "c".
constexpr WPARAM kCtrlC = 0x03;

}  // namespace

UINT PacedTimerPeriod() {
    // Lines due by their bytes are looked for every 10 ms.
    if (g_pacing.model == kPaceBaud) return kRequestedPeriodMs;
    // Microseconds / 2000 is half a tick in whole milliseconds: 12000 gives 6, 55000 gives 27,
    // which is cut to 10, and 1500 gives 0, which is raised to 1.
    const int64_t half = TickPeriodMicros() / 2000;
    return static_cast<UINT>(std::clamp<int64_t>(half, 1, kRequestedPeriodMs));
}

LRESULT PacedTick(HWND window) {
    if (!g_shell.pacedTimer) return Tick(window);
    if (g_pacing.model == kPaceBaud) {
        // Lines are due by their bytes, not two a tick: they are played here.
        PlayLetThroughLines(window);
        return 0;
    }
    if (!TakeTick()) return 0;
    return Tick(window);
}

void RestartLivePacing() {
    if (g_shell.pacedTimer) RestartPacing();
}

std::string SpeedNote() {
    return "Speed " + SpeedText();
}

void ChangeSpeed(HWND window, int direction) {
    // The step comes before SetTimer, so that the period is worked out from the new speed. Setting
    // timer 0 of the same window again replaces it and adds no second one.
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

void StepBackWhilePaused(HWND window) {
    if (g_player.paused == 0) {
        ShowOverlayText(window, "',' goes one line back while paused (Space pauses)");
        return;
    }
    // Going back is a seek, the same one as Shift+Left, which works without a pause too.
    SeekBy(window, kSeekLines, -1);
}

bool HandleSeekKey(HWND window, WPARAM virtualKey, LPARAM lParam) {
    // Tested before the digits and arrows, so that a key pressed with Alt never seeks.
    if (lParam & kAltKeyFlag) return false;
    const bool shift = (lParam & kShiftKeyFlag) != 0;
    // The virtual keys of the digits equal their characters, so "7" gives 7 tenths, that is 70 %.
    if (virtualKey >= '0' && virtualKey <= '9') {
        SeekBy(window, kSeekTenths, static_cast<int>(virtualKey - '0'));
        return true;
    }
    switch (virtualKey) {
        case VK_LEFT:
            // Shift changes the unit as well as the amount: -1 then counts lines, not seconds.
            SeekBy(window, shift ? kSeekLines : kSeekSeconds, shift ? -1 : -kSeekStepSeconds);
            return true;
        case VK_RIGHT:
            SeekBy(window, shift ? kSeekLines : kSeekSeconds, shift ? 1 : kSeekStepSeconds);
            return true;
        case VK_HOME:
            SeekBy(window, kSeekStart, 0);
            return true;
        case VK_END:
            SeekBy(window, kSeekEnd, 0);
            return true;
        default:
            return false;
    }
}

bool HandleLiveChar(HWND window, WPARAM character) {
    switch (character) {
        // On a US keyboard "=" and "_" share the keys of "+" and "-", so the speed changes with or
        // without Shift.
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
        case ',':
            StepBackWhilePaused(window);
            return true;
        case kCtrlC:
            CopyScreen(window);
            return true;
        default:
            return false;
    }
}

void CopyScreen(HWND window) {
    SetClipboardText(window, FormatScreenText(false, g_shell.copyStyle).c_str());
}
