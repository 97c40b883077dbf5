// What the terminal player's status line costs in bytes: each file is played
// through the terminal player on a clock moved one tick at a time (at the
// default pace), a frame drawn after every tick as the session draws them,
// with the status shown below the screen (80 x 26) and without it; the
// bytes sent are summed until a second after the end of the file.
//
//   tty_status_bytes FILE...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/seek.h"
#include "playback/text_stream.h"
#include "tty/tty_player.h"
#include "tty/tty_render.h"

namespace {

int64_t g_now = 0;
int64_t Clock() {
    return g_now;
}

uint64_t PlayedBytes(const std::vector<uint8_t>& data, StatusMode mode, int rows, double* seconds) {
    g_now = 1'000'000'000;
    ResetPacing();
    g_pacing.clock = Clock;
    ConfigurePacing(kDefaultTickMs, 1, 0);
    StartTtyPlayer(TextStreamFromMemory(data.data(), data.size()), "file.esc");
    OpenPlayerTimeline(TextStreamFromMemory(data.data(), data.size()), false);
    TtyView view;
    ResetView(view, rows, kScreenCols, true);
    std::string frame;
    uint64_t bytes = 0;
    const int64_t start = g_now;
    int64_t endedAt = -1;
    while (endedAt < 0 || g_now < endedAt + 1'000'000) {
        g_now += TickPeriodMicros();
        PlayDueLines();
        IndexPlayerTimeline(kIndexSliceBytes);
        frame.clear();
        RenderFrame(view, TtyLine(view, mode), frame);
        bytes += frame.size();
        if (endedAt < 0 && CommandEnabled(kRePlayCommand)) endedAt = g_now;
    }
    *seconds = static_cast<double>(endedAt - start) / 1e6;
    StopTtyPlayer();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("%-28s %8s %10s %10s %8s %10s\n", "file", "seconds", "no status", "status", "more",
                "at 25 rows");
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        double seconds = 0;
        const uint64_t without = PlayedBytes(data, kStatusNever, 26, &seconds);
        const uint64_t with = PlayedBytes(data, kStatusAuto, 26, &seconds);
        const uint64_t at25 = PlayedBytes(data, kStatusAuto, 25, &seconds);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("%-28s %8.1f %10llu %10llu %7.2f%% %10llu\n", name.c_str(), seconds,
                    static_cast<unsigned long long>(without), static_cast<unsigned long long>(with),
                    100.0 * (static_cast<double>(with) - static_cast<double>(without)) /
                        static_cast<double>(without),
                    static_cast<unsigned long long>(at25));
    }
    return 0;
}
