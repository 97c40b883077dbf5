// Playback control: the timer tick that asks for lines, the line pump that
// reads and plays one line per request, and the playback commands.
#pragma once

#include "platform/platform.h"
#include "playback/commands.h"

// WM_TIMER: posts two line requests (WM_USER, 0, 0) to window; returns 0.
LRESULT Tick(HWND window);
// WM_USER: unless paused or no file is open, reads one line and interprets
// it; at the end of the file enables "RePlay" and, in endless repeat,
// rewinds; otherwise, in a playlist, the end starts the hold before the
// next file.
void PumpLine(HWND window);
// One line now, also while paused (the flag is left as it was): a step of
// the "." key. At the end of the file in endless repeat it goes on to the
// first line; at the end without it nothing is played. In the byte-rate
// model the line read ahead is the one played, whatever the clock says.
void PlayOneLine(HWND window);

// The playback commands; each returns 0 for the window procedure.
LRESULT PausePlayback(HWND window);
LRESULT ContinuePlayback(HWND window);
LRESULT RePlay(HWND window);
LRESULT Endres(HWND window);
// What "File Change" does to the screen and the playback state once the new
// file is open (or has failed to open): clear, reset, and the menu states of
// a fresh start.
void RestartAfterFileChange(HWND window);
// After a restart or another file: the line read ahead for the old run is
// dropped and the pace starts afresh.
void RestartRun();
