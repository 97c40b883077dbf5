#include "cli/headless_play.h"

#include <cerrno>

#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

int PlayHeadless(const std::string& path, const std::function<bool(long)>& after) {
    TextStream* stream = OpenTextStream(path.c_str());
    if (stream == nullptr) return errno != 0 ? errno : EIO;
    SetPlatformBackend(&HeadlessPlatformBackend());
    g_cellSize = CellSize{8, 16};
    ResetScreen();
    InterpretLine(nullptr, kStartString);
    long line = 0;
    if (after(line)) {
        char buffer[kLineBufferSize];
        while (ReadTextLine(stream, buffer) >= 0) {
            InterpretLine(nullptr, buffer);
            if (!after(++line)) break;
        }
    }
    CloseTextStream(stream);
    return 0;
}
