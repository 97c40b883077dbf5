/*
 * Resets the screen only once the animation has opened, then returns a stream that the caller
 * closes.
 */
#include "cli/headless_play.h"

#include "collection/open_animation.h"
#include "playback/player_state.h"

TextStream* BeginHeadlessPlay(const std::string& path, std::string* error) {
    TextStream* stream = OpenAnimation(path, Lock::None, error);
    if (stream == nullptr) return nullptr;
    StartHeadlessScreen();
    return stream;
}
