#include "bench/play_memory.h"

#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

void UseHeadlessPlayback() {
    SetPlatformBackend(&HeadlessPlatformBackend());
    g_cellSize = CellSize{8, 16};
}

long PlayFromMemory(const uint8_t* data, size_t size) {
    TextStream* stream = TextStreamFromMemory(data, size);
    ResetScreen();
    InterpretLine(nullptr, kStartString);
    char buffer[kLineBufferSize];
    long lines = 0;
    while (ReadTextLine(stream, buffer) >= 0) {
        InterpretLine(nullptr, buffer);
        ++lines;
    }
    CloseTextStream(stream);
    return lines;
}
