// The animation file being played and the playback flags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"

struct TextStream;

struct PlayerState {
    TextStream* file;   // none before start-up opens it and while File Change has it closed
    std::string path;   // full path, as given or chosen
    std::string title;  // the name shown in the caption
    int16_t paused;
    int16_t endless;
    int16_t metEnd;   // a line request met the end without endless repeat (cleared by a restart)
    int16_t stops;    // where --to ends the file: a PlayerStop
    uint64_t stopAt;  // kStopAtPosition: the reader position after the last line to play;
                      // kStopPastPosition: a line that ends after it is past the end
    long stopLine;    // kStopAfterLines: the last line to play
    long linesRead;   // lines the player's reader has read from the start of the file
};

// How --to ends the file: at a place the timeline knows (a file), or, where
// there is no timeline (a pipe), after a number of lines or at the first
// line that ends past a position (a time on the byte clock).
enum PlayerStop : int16_t { kStopNone, kStopAtPosition, kStopAfterLines, kStopPastPosition };

extern PlayerState g_player;

// The screen model reset (blank cells, cursor home, default colours), and
// the paused and endless flags cleared.
void ResetScreen();

// The start of a play without a window, as the headless modes, the terminal
// player, the recording and the web export's glyph survey make it: backend
// installed (by default the platform without a window system), cells of
// 8 x 16, the screen reset as above, and the start string (line 0) played.
// With a window, the blank screen is drawn into it first and the start
// string draws there too, so that a backend that notes the drawing sees it.
void StartHeadlessScreen(const PlatformBackend& backend = HeadlessPlatformBackend(),
                         HWND window = nullptr);
