// A full RepaintScreen at 12 x 21 cells (960 x 525) on the Qt surface, with
// a screen of mixed single- and double-byte text in a few colour pairs, the
// way an animation leaves it. The glyph cache is warm after the first run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "platform/qt/qt_platform.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

namespace {

void FillScreen() {
    ResetScreenModel();
    static const Rgb kColours[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 0}};
    const char* text = "VIDRO \x8A\xBF\x8E\x9A\x82\xA9\x82\xC8 \xB1\xB2\xB3 0123456789 ";
    const int n = static_cast<int>(std::strlen(text));
    for (int place = 0; place < kScreenCells; ++place) {
        Cell& cell = g_screen.cells[place];
        cell.ch = static_cast<uint8_t>(text[place % n]);
        cell.fg = kColours[(place / 7) % 4];
        cell.bg = (place / 80) % 3 == 0 ? Rgb{0, 0, 128} : kBlack;
    }
}

void BM_RepaintScreen(benchmark::State& state) {
    HWND window = CreateSurfaceWindow(80 * 12, 25 * 21, nullptr);
    LOGFONT lf{};
    lf.lfHeight = 21;
    lf.lfWidth = 12;
    std::strcpy(lf.lfFaceName, kDefaultFaceName);
    g_fontState.font = CreateFontIndirect(&lf);
    g_cellSize = {12, 21};
    FillScreen();
    RepaintScreen(window);  // fills the glyph cache
    for (auto _ : state) {
        RepaintScreen(window);
        benchmark::DoNotOptimize(WindowSurface(window)->constBits());
    }
    DeleteObject(g_fontState.font);
    DestroyWindow(window);
}
BENCHMARK(BM_RepaintScreen)->Unit(benchmark::kMicrosecond);

// The first repaint after a resize: a new font, so every glyph is rendered afresh.
void BM_RepaintScreenNewFont(benchmark::State& state) {
    HWND window = CreateSurfaceWindow(80 * 12, 25 * 21, nullptr);
    LOGFONT lf{};
    lf.lfHeight = 21;
    lf.lfWidth = 12;
    std::strcpy(lf.lfFaceName, kDefaultFaceName);
    g_cellSize = {12, 21};
    FillScreen();
    for (auto _ : state) {
        g_fontState.font = CreateFontIndirect(&lf);
        RepaintScreen(window);
        DeleteObject(g_fontState.font);
    }
    DestroyWindow(window);
}
BENCHMARK(BM_RepaintScreenNewFont)->Unit(benchmark::kMicrosecond);

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// A shown window, with the widget's update requests, and one turn of the
// event loop to present the surface.
void BM_RepaintShownWindow(benchmark::State& state) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "RepaintBench";
    RegisterClass(&wc);
    HWND window = CreateWindow("RepaintBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 81 * 12,
                               25 * 21 + 28, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    LOGFONT lf{};
    lf.lfHeight = 21;
    lf.lfWidth = 12;
    std::strcpy(lf.lfFaceName, kDefaultFaceName);
    g_fontState.font = CreateFontIndirect(&lf);
    g_cellSize = {12, 21};
    FillScreen();
    RepaintScreen(window);
    for (auto _ : state) {
        RepaintScreen(window);
        ProcessQtEventsOnce();
    }
    DeleteObject(g_fontState.font);
    DestroyWindow(window);
}
BENCHMARK(BM_RepaintShownWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    UseQtPlatform();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
