// The timeline on 16 MB of synthetic animation: building its index against
// playing the file as --dump does, and showing any line once it is indexed,
// with and without the drawn surface of a window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <string>

#include "bench/animation_generator.h"
#include "bench/play_memory.h"
#include "playback/timeline.h"

namespace {

constexpr size_t kAnimationSize = 16u << 20;

const std::string& Animation() {
    static const std::string animation = GenerateAnimation(1, kAnimationSize);
    return animation;
}

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

void BM_PlayAsDump(benchmark::State& state) {
    const std::string& animation = Animation();
    UseHeadlessPlayback();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayFromMemory(Bytes(animation), animation.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * animation.size()));
}
BENCHMARK(BM_PlayAsDump)->Unit(benchmark::kMillisecond);

// With the drawn surface (the window's) and without (the terminal's).
void IndexTimelineOf(benchmark::State& state, bool drawn) {
    const std::string& animation = Animation();
    UseHeadlessPlayback();
    size_t bytes = 0;
    long lines = 0;
    for (auto _ : state) {
        Timeline t;
        t.keepDrawn = drawn;
        TimelineFromMemory(t, Bytes(animation), animation.size());
        IndexTimeline(t);
        bytes = TimelineBytes(t);
        lines = TimelineLines(t);
        CloseTimeline(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * animation.size()));
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["index_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["index_per_file_byte"] =
        static_cast<double>(bytes) / static_cast<double>(animation.size());
}

void BM_IndexTimelineDrawn(benchmark::State& state) {
    IndexTimelineOf(state, true);
}
BENCHMARK(BM_IndexTimelineDrawn)->Unit(benchmark::kMillisecond);

void BM_IndexTimelineStored(benchmark::State& state) {
    IndexTimelineOf(state, false);
}
BENCHMARK(BM_IndexTimelineStored)->Unit(benchmark::kMillisecond);

// Lines in a random order over the whole file; the counters give the mean
// and the slowest.
void ShowLines(benchmark::State& state, bool drawn) {
    const std::string& animation = Animation();
    UseHeadlessPlayback();
    static Timeline timelines[2];
    Timeline& t = timelines[drawn ? 1 : 0];
    if (t.stream == nullptr) {
        t.keepDrawn = drawn;
        TimelineFromMemory(t, Bytes(animation), animation.size());
        IndexTimeline(t);
    }
    std::mt19937 random(1);
    std::uniform_int_distribution<long> pick(0, TimelineLines(t));
    DrawnSurface surface;
    double slowest = 0;
    double slowestCpu = 0;  // the thread's CPU time: what a loaded machine does not stretch
    auto cpuMicros = [] {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    };
    for (auto _ : state) {
        const long n = pick(random);
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = cpuMicros();
        benchmark::DoNotOptimize(RestoreLine(t, n, drawn ? &surface : nullptr));
        slowestCpu = std::max(slowestCpu, cpuMicros() - startCpu);
        const double took =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        slowest = std::max(slowest, took);
    }
    state.counters["slowest_us"] = slowest;
    state.counters["slowest_cpu_us"] = slowestCpu;
}

// The lines that cost most: each the last before a keyframe, so that the
// most lines are played after the keyframe before it. The mean is the time
// of the worst case, free of the outliers a loaded machine adds.
void ShowLastLinesBeforeKeyframes(benchmark::State& state, bool drawn) {
    const std::string& animation = Animation();
    UseHeadlessPlayback();
    Timeline t;
    t.keepDrawn = drawn;
    TimelineFromMemory(t, Bytes(animation), animation.size());
    IndexTimeline(t);
    DrawnSurface surface;
    size_t k = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            RestoreLine(t, t.keyframes[k]->line - 1, drawn ? &surface : nullptr));
        k = k + 1 < t.keyframes.size() ? k + 1 : 1;
    }
    CloseTimeline(t);
}

void BM_ShowWorstLineDrawn(benchmark::State& state) {
    ShowLastLinesBeforeKeyframes(state, true);
}
BENCHMARK(BM_ShowWorstLineDrawn)->Unit(benchmark::kMicrosecond);

void BM_ShowWorstLineStored(benchmark::State& state) {
    ShowLastLinesBeforeKeyframes(state, false);
}
BENCHMARK(BM_ShowWorstLineStored)->Unit(benchmark::kMicrosecond);

void BM_ShowAnyLineDrawn(benchmark::State& state) {
    ShowLines(state, true);
}
BENCHMARK(BM_ShowAnyLineDrawn)->Unit(benchmark::kMicrosecond);

void BM_ShowAnyLineStored(benchmark::State& state) {
    ShowLines(state, false);
}
BENCHMARK(BM_ShowAnyLineStored)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
