// Playback controlled live from the keyboard: the speed and one-line steps,
// and the timer pacing that the speed changes.
#pragma once

#include <string>

#include "platform/platform.h"

// The window's timer period in milliseconds: 10, as the program asks for,
// or half the tick period when a fast speed makes ticks come more often
// (byte-rate pacing: always 10).
UINT PacedTimerPeriod();
// WM_TIMER. Unpaced, every timer message is a tick; paced (g_shell.pacedTimer),
// only those that find a tick of g_pacing due, so that the speed sets the
// pace; in the byte-rate model the lines whose bytes are let through play.
LRESULT PacedTick(HWND window);
// After "Continue": the clock starts afresh, so a pause is no credit of
// bytes to be played in a burst.
void RestartLivePacing();
// "+" (direction > 0) or "-": one step of the speed ladder; the new speed
// shows over the picture for a moment.
void ChangeSpeed(HWND window, int direction);
// ".": while paused, plays exactly one more line; otherwise a note says how.
void StepWhilePaused(HWND window);
// WM_KEYDOWN of the seek keys: Left / Right 5 s back / on, with Shift one
// line; Home, End; 0 to 9 to 0 % to 90 % of the run. True when handled.
bool HandleSeekKey(HWND window, WPARAM virtualKey, LPARAM lParam);
// ",": while paused, one line back; otherwise a note says how.
void StepBackWhilePaused(HWND window);
// WM_CHAR: + = - _ . , and Ctrl+C (copy the screen). True when handled.
bool HandleLiveChar(HWND window, WPARAM character);
// Ctrl+C: the screen as UTF-8 text on the clipboard, one line a row,
// trailing blanks trimmed.
void CopyScreen(HWND window);
// The text of the speed note.
std::string SpeedNote();
