/*
 * Runs the interpreter over a buffer with no window: the backend and cell size are installed once,
 * then each play starts by resetting the shared screen model.
 */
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
    ResetScreenModel();
    InterpretLine(nullptr, kStartString);
    const char* text;
    long lines = 0;
    // A line of length zero still counts; a negative length ends the loop.
    for (int n; (n = NextTextLine(stream, &text)) >= 0; ++lines)
        InterpretLine(nullptr, text, static_cast<size_t>(n));
    CloseTextStream(stream);
    return lines;
}
