// libFuzzer target: the terminal renderer. Random bytes are played onto the
// screen a few lines at a time, and after each step the frame is drawn onto
// a terminal of a random size. The frame must be valid UTF-8, and drawing
// again with nothing changed must send nothing.
//
// Bytes 0-1: terminal rows (1-64) and columns (1-160); byte 2: bit 0 24-bit
// colour, bits 1-7 how many lines a step plays; the rest is the file. At
// most 16 frames are drawn; the last one after the whole file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interpreter/interpret_line.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "screen/screen_model.h"
#include "tty/tty_render.h"

namespace {

bool ValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t more;
        if (b < 0x80) {
            more = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        if (i + more >= text.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += more + 1;
    }
    return true;
}

TtyView g_view;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int rows = 1 + data[0] % 64;
    const int cols = 1 + data[1] % 160;
    const bool trueColour = (data[2] & 1) != 0;
    constexpr long kMaxFrames = 16;
    const int linesPerStep = 1 + (data[2] >> 1);
    data += 3;
    size -= 3;

    StartHeadlessScreen();
    ResetView(g_view, rows, cols, trueColour);

    TextStream* stream = TextStreamFromMemory(data, size);
    std::string out;
    char buffer[kLineBufferSize];
    long line = 0;
    bool more = true;
    while (more) {
        const bool last = line + 1 == kMaxFrames;
        for (int i = 0; (i < linesPerStep || last) && more; ++i) {
            more = ReadTextLine(stream, buffer) >= 0;
            if (more) InterpretLine(nullptr, buffer);
        }
        const std::string status = "line " + std::to_string(++line);
        out.clear();
        RenderFrame(g_view, status, out);
        if (!ValidUtf8(out)) __builtin_trap();
        out.clear();
        RenderFrame(g_view, status, out);
        if (!out.empty()) __builtin_trap();  // nothing changed, nothing sent
    }
    CloseTextStream(stream);
    return 0;
}
