#include "cli/headless_play.h"

#include "collection/open_animation.h"
#include "platform/backend.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

TextStream* BeginHeadlessPlay(const std::string& path, std::string* error) {
    TextStream* stream = OpenAnimation(path, Lock::None, error);
    if (stream == nullptr) return nullptr;
    SetPlatformBackend(&HeadlessPlatformBackend());
    g_cellSize = CellSize{8, 16};
    ResetScreenModel();
    InterpretLine(nullptr, kStartString);
    return stream;
}
