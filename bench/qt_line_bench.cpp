// One line request of the player (read, interpret, draw) on the Qt surface
// of a shown window, playing the bundled demo the way the window does: the
// file is opened by the shell (FileFromCommandLine, OpenChosenFile), the
// window has the shell's window procedure, and every line is one PumpLine.
// A line that leaves part of the window invalid (a scroll) also pays for
// the WM_PAINT that follows it.
//
// Every iteration plays the whole file once from its first line; each
// line is timed on its own, and the counters give the median, the 90th and
// 99th percentiles and the slowest line in microseconds. The goal is a
// median of at most 200 us.
//
// The screen is 1920 x 1080 (offscreen platform), which gives the start-up
// font 12 x 21 cells and the shown window, after its first WM_SIZE, 12 x 19.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "interpreter/interpret_line.h"
#include "platform/qt/qt_platform.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "resources/resources.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/file_selection.h"
#include "shell/font.h"
#include "shell/window_procedure.h"

namespace {

// Start-up as the player does it, up to the first line; nullptr when the
// demo cannot be opened.
HWND OpenDemoWindow() {
    RegisterResources();
    InitFont();
    WNDCLASS windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = WNDPROC;
    windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 0));
    windowClass.lpszClassName = "VIDRO";
    RegisterClass(&windowClass);
    HWND window = CreateWindow("VIDRO", "VIDRO", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               81 * g_cellSize.width, 25 * g_cellSize.height, nullptr, nullptr,
                               nullptr, nullptr);
    FileFromCommandLine(VIDRO_DEMO_FILE);
    if (window == nullptr || !OpenChosenFile(window)) return nullptr;
    ResetScreenModel();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    InterpretLine(window, kStartString);
    ProcessQtEventsOnce();
    return window;
}

// The WM_PAINT that the message loop would hand over after the line.
void PaintIfInvalid(HWND window) {
    RECT update;
    if (GetUpdateRect(window, &update, FALSE)) SendMessage(window, WM_PAINT, 0, 0);
}

double Percentile(std::vector<double>& sorted, double fraction) {
    const size_t place = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[place];
}

void BM_LineRequest(benchmark::State& state) {
    // The benchmark runs this function several times; the file stays open
    // (and locked) in between.
    static HWND window = OpenDemoWindow();
    if (window == nullptr) {
        state.SkipWithError("cannot open " VIDRO_DEMO_FILE);
        return;
    }
    std::vector<double> micros;
    micros.reserve(1 << 16);
    long lines = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        RewindTextStream(g_player.file);
        for (;;) {
            const uint64_t before = TextStreamPosition(g_player.file);
            const Clock::time_point start = Clock::now();
            PumpLine(window);
            PaintIfInvalid(window);
            const Clock::time_point end = Clock::now();
            if (TextStreamPosition(g_player.file) == before) break;  // the end of the file
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            ++lines;
            // The surface goes to the screen once a tick, that is every two lines.
            if (lines % 2 == 0) ProcessQtEventsOnce();
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["lines"] = static_cast<double>(micros.size());
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p90_us"] = Percentile(micros, 0.9);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = micros.back();
    state.SetLabel("cells " + std::to_string(g_cellSize.width) + "x" +
                   std::to_string(g_cellSize.height));
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_LineRequest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VIDRO_BENCH_SCREEN_CONFIG, 0);
    QApplication app(argc, argv);
    UseQtPlatform();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
