// The animation file being played and the playback flags.
#pragma once

#include <cstdint>
#include <string>

struct TextStream;

struct PlayerState {
    TextStream* file;   // none before start-up opens it and while File Change has it closed
    std::string path;   // full path, as given or chosen
    std::string title;  // the name shown in the caption
    int16_t paused;
    int16_t endless;
};

extern PlayerState g_player;

// The screen model reset (blank cells, cursor home, default colours), and
// the paused and endless flags cleared.
void ResetScreen();
