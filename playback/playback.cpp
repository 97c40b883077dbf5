#include "playback/playback.h"

#include "interpreter/interpret_line.h"
#include "playback/end_of_file.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/read_ahead.h"
#include "playback/text_stream.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

LRESULT Tick(HWND window) {
    PostMessage(window, WM_USER, 0, 0);
    PostMessage(window, WM_USER, 0, 0);
    return 0;
}

void PumpLine(HWND window) {
    if (g_player.paused != 0) return;
    if (g_player.file == nullptr) return;
    char line[kLineBufferSize];
    const int n = ReadPlayerLine(line);
    if (n == kTextLineLater) return;  // a pipe with nothing yet
    if (n < 0) {
        MeetEndOfFile(window);
        return;
    }
    InterpretLine(window, line, static_cast<size_t>(n));
}

void PlayOneLine(HWND window) {
    if (g_player.file == nullptr) return;
    const int16_t paused = g_player.paused;
    g_player.paused = 0;
    if (g_pacing.model == kPaceBaud) {
        // The line read ahead comes first; a second try only after the end.
        if (HoldNextLine(window) || HoldNextLine(window)) PlayHeldLine(window);
    } else {
        // A second try only when the first met the end and rewound.
        for (int attempt = 0; attempt < 2 && g_player.file != nullptr; ++attempt) {
            const uint64_t before = TextStreamPosition(g_player.file);
            PumpLine(window);
            if (TextStreamPosition(g_player.file) >= before) break;
        }
    }
    g_player.paused = paused;
}

LRESULT PausePlayback(HWND window) {
    g_player.paused = 1;
    SetCommandState(window, kPauseCommand, false);
    SetCommandState(window, kContinueCommand, true);
    return 0;
}

LRESULT ContinuePlayback(HWND window) {
    g_player.paused = 0;
    SetCommandState(window, kContinueCommand, false);
    SetCommandState(window, kPauseCommand, true);
    return 0;
}

// Neither restart touches the paused flag: while paused, the new run waits
// for "Continue".
LRESULT RePlay(HWND window) {
    ClearScreen(window);
    InterpretLine(window, kStartString);
    RewindFile();
    RestartPlaylistItem();
    g_player.endless = 0;
    SetCommandState(window, kRePlayCommand, false);
    SetCommandState(window, kEndresCommand, true);
    return 0;
}

LRESULT Endres(HWND window) {
    InterpretLine(window, kStartString);
    RewindFile();
    RestartPlaylistItem();
    g_player.endless = 1;
    SetCommandState(window, kRePlayCommand, true);
    SetCommandState(window, kEndresCommand, false);
    return 0;
}

void RestartAfterFileChange(HWND window) {
    RestartPlaylistItem();
    ClearScreen(window);
    ResetScreen();
    SetStartCommandStates(window);
    // Another file: the end and the range of the first are forgotten.
    g_player.metEnd = 0;
    g_player.stops = kStopNone;
    g_player.linesRead = 0;
}

void RestartRun() {
    ForgetHeldLine();
    RestartPacing();
}
