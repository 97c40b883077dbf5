/*
 * Keeps one line in a single slot together with its cost in bytes, so that the pacing clock can be
 * asked about it before it is played. HoldNextLine fills the slot, and playing or forgetting the
 * line empties it.
 */
#include "playback/read_ahead.h"

#include "interpreter/interpret_line.h"
#include "playback/end_of_file.h"
#include "playback/pacing.h"
#include "playback/player_state.h"

HeldLine g_heldLine;

bool HoldNextLine(HWND window) {
    HeldLine& held = g_heldLine;
    if (held.holding) return true;
    if (g_player.file == nullptr) return false;
    const uint64_t before = TextStreamPosition(g_player.file);
    const int n = ReadPlayerLine(held.line);
    if (n == kTextLineLater) return false;
    if (n < 0) {
        MeetEndOfFile(window);
        return false;
    }
    held.cost = static_cast<long>(TextStreamPosition(g_player.file) - before);
    held.holding = true;
    return true;
}

void PlayHeldLine(HWND window) {
    g_heldLine.holding = false;
    InterpretLine(window, g_heldLine.line);
}

void ForgetHeldLine() {
    g_heldLine.holding = false;
}

void PlayLetThroughLines(HWND window) {
    if (g_player.paused != 0) return;
    bool metEnd = false;
    for (;;) {
        if (!HoldNextLine(window)) {
            // The first failure may have been an end that rewound the file, so one more read is
            // tried; a second failure ends the call.
            if (metEnd) break;
            metEnd = true;
            continue;
        }
        if (!LetThrough(g_heldLine.cost)) break;
        PlayHeldLine(window);
    }
}

int64_t MicrosUntilHeldLine() {
    return g_heldLine.holding ? MicrosUntilDue(g_heldLine.cost) : 0;
}
