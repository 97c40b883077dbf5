// Interpreting 16 MB of synthetic animation with the headless platform, and
// the reader alone for comparison.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/animation_generator.h"
#include "bench/play_memory.h"
#include "playback/text_stream.h"

namespace {

constexpr size_t kAnimationSize = 16u << 20;

// Built on the first call and then shared by both benchmarks. Each fetches it before its timed
// loop, so generating the text is not measured.
const std::string& Animation() {
    static const std::string animation = GenerateAnimation(1, kAnimationSize);
    return animation;
}

// The pointer is good only while s lives and is unchanged.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

void BM_InterpretAnimation(benchmark::State& state) {
    const std::string& animation = Animation();
    UseHeadlessPlayback();
    // Overwritten in each iteration, so the counter shows the lines of one play, not a sum.
    long lines = 0;
    for (auto _ : state) {
        lines = PlayFromMemory(Bytes(animation), animation.size());
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * animation.size()));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_InterpretAnimation)->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state) {
    const std::string& animation = Animation();
    char buffer[kLineBufferSize];
    for (auto _ : state) {
        // Reading uses the stream up, so each iteration opens a new one; opening and closing are
        // part of the measured time.
        TextStream* stream = TextStreamFromMemory(Bytes(animation), animation.size());
        long lines = 0;
        // Only a negative result ends the loop; a result of 0 still counts as a line.
        while (ReadTextLine(stream, buffer) >= 0)
            ++lines;
        CloseTextStream(stream);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * animation.size()));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
