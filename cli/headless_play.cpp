#include "cli/headless_play.h"

#include <cerrno>

#include "platform/backend.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

TextStream* BeginHeadlessPlay(const std::string& path, int* error) {
    TextStream* stream = OpenTextStream(path.c_str());
    if (stream == nullptr) {
        *error = errno != 0 ? errno : EIO;
        return nullptr;
    }
    SetPlatformBackend(&HeadlessPlatformBackend());
    g_cellSize = CellSize{8, 16};
    ResetScreen();
    InterpretLine(nullptr, kStartString);
    return stream;
}
