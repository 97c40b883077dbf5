// interpret_driver [--seed N] SIZE: generates SIZE bytes of animation, then
// plays them headless. Under callgrind (--instr-atstart=no) only the playing
// is counted, so the total divided by SIZE is the cost per byte.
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
#include "screen/screen_model.h"

int main(int argc, char** argv) {
    uint64_t seed = 1;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
        seed = std::strtoull(argv[i + 1], nullptr, 10);
        i += 2;
    }
    if (argc - i != 1) {
        std::fputs("usage: interpret_driver [--seed N] SIZE\n", stderr);
        return 2;
    }
    const size_t size = std::strtoull(argv[i], nullptr, 10);
    const std::string animation = GenerateAnimation(seed, size);
    UseHeadlessPlayback();

    CALLGRIND_START_INSTRUMENTATION;
    const long lines =
        PlayFromMemory(reinterpret_cast<const uint8_t*>(animation.data()), animation.size());
    CALLGRIND_STOP_INSTRUMENTATION;

    std::printf("%zu bytes, %ld lines, cursor %d %d\n", animation.size(), lines,
                g_terminal.cursorRow, g_terminal.cursorCol);
    return 0;
}
