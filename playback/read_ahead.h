// The byte-rate model's read-ahead: the next line is read before it is due,
// so that its length is known, and held until the clock has let all of its
// bytes through. Shared by the window and the terminal.
#pragma once

#include "platform/platform.h"
#include "playback/text_stream.h"

struct HeldLine {
    char line[kLineBufferSize];
    long cost;  // bytes it took from the file, CRs included
    bool holding;
};

extern HeldLine g_heldLine;

// Reads the next line into the hold unless one is held; false when none
// could be read. At the end of the file it meets the end as the line pump
// does: "RePlay" enabled, and in endless repeat the rewind.
bool HoldNextLine(HWND window);
// Plays the held line and empties the hold.
void PlayHeldLine(HWND window);
// The line held for a run that a restart or another file has replaced.
void ForgetHeldLine();
// Unless paused: plays every line whose bytes the clock has let through,
// meeting the end of the file at most once a call (an endless run goes on
// with its first line at once, and an empty file does not keep the caller
// spinning).
void PlayLetThroughLines(HWND window);
// How long until the held line is due; 0 when it is.
int64_t MicrosUntilHeldLine();
