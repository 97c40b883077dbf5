// interpret_driver [--seed N] [--index stored|drawn] SIZE: generates SIZE
// bytes of animation, then plays them headless, or builds the timeline's
// index of them (the terminal's, of the stored screen, or the window's, with
// the drawn surface). Under callgrind (--instr-atstart=no) only the playing
// or indexing is counted, so the total divided by SIZE is the cost per byte.
#ifdef VIDRO_HAVE_CALLGRIND_H
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/animation_generator.h"
#include "bench/play_memory.h"
#include "playback/timeline.h"
#include "screen/screen_model.h"

int main(int argc, char** argv) {
    uint64_t seed = 1;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
        seed = std::strtoull(argv[i + 1], nullptr, 10);
        i += 2;
    }
    const char* index = nullptr;
    if (i + 1 < argc && std::strcmp(argv[i], "--index") == 0) {
        index = argv[i + 1];
        i += 2;
    }
    const bool known =
        index == nullptr || std::strcmp(index, "stored") == 0 || std::strcmp(index, "drawn") == 0;
    if (argc - i != 1 || !known) {
        std::fputs("usage: interpret_driver [--seed N] [--index stored|drawn] SIZE\n", stderr);
        return 2;
    }
    const size_t size = std::strtoull(argv[i], nullptr, 10);
    const std::string animation = GenerateAnimation(seed, size);
    UseHeadlessPlayback();

    const auto* bytes = reinterpret_cast<const uint8_t*>(animation.data());
    if (index != nullptr) {
        Timeline t;
        t.keepDrawn = std::strcmp(index, "drawn") == 0;
        TimelineFromMemory(t, bytes, animation.size());
        CALLGRIND_START_INSTRUMENTATION;
        IndexTimeline(t);
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("%zu bytes, %ld lines, index of %zu bytes\n", animation.size(),
                    TimelineLines(t), TimelineBytes(t));
        CloseTimeline(t);
        return 0;
    }
    CALLGRIND_START_INSTRUMENTATION;
    const long lines = PlayFromMemory(bytes, animation.size());
    CALLGRIND_STOP_INSTRUMENTATION;

    std::printf("%zu bytes, %ld lines, cursor %d %d\n", animation.size(), lines,
                g_terminal.cursorRow, g_terminal.cursorCol);
    return 0;
}
