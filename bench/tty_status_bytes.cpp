// What the terminal player's status line costs in bytes: each file is played
// through the terminal player on a clock moved one tick at a time (at the
// default pace), a frame drawn after every tick as the session draws them,
// without the status and with it in each size where it shows: below the
// screen at 80 x 26 and 120 x 40 (by default), over the last row at 80 x 25
// and over the note at 80 x 24 (--status=always); the bytes sent are summed
// until a second after the end of the file.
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

uint64_t PlayedBytes(const std::vector<uint8_t>& data, StatusMode mode, int rows, int cols,
                     double* seconds, int* lineSends = nullptr) {
    g_now = 1'000'000'000;
    ResetPacing();
    g_pacing.clock = Clock;
    ConfigurePacing(kDefaultTickMs, 1, 0);
    StartTtyPlayer(TextStreamFromMemory(data.data(), data.size()), "file.esc");
    OpenPlayerTimeline(TextStreamFromMemory(data.data(), data.size()), false);
    TtyView view;
    ResetView(view, rows, cols, true);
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
    if (lineSends != nullptr) *lineSends = view.lineSends;
    StopTtyPlayer();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    struct Size {
        const char* name;
        StatusMode mode;
        int rows, cols;
    };
    static constexpr Size kSizes[] = {{"80x26", kStatusAuto, 26, 80},
                                      {"120x40", kStatusAuto, 40, 120},
                                      {"80x25 always", kStatusAlways, 25, 80},
                                      {"80x24 always", kStatusAlways, 24, 80}};
    std::printf("%-20s %7s %9s", "file", "seconds", "no status");
    for (const Size& size : kSizes)
        std::printf(" %13s", size.name);
    std::printf(" %6s\n", "sends");
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        double seconds = 0;
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        const uint64_t without = PlayedBytes(data, kStatusNever, 26, 80, &seconds);
        std::printf("%-20s %7.1f %9llu", name.c_str(), seconds,
                    static_cast<unsigned long long>(without));
        int sends = 0;
        for (const Size& size : kSizes) {
            // The same size without the status: at 24 rows the note shows.
            const uint64_t base = PlayedBytes(data, kStatusNever, size.rows, size.cols, &seconds);
            const uint64_t with = PlayedBytes(data, size.mode, size.rows, size.cols, &seconds,
                                              size.rows == 26 ? &sends : nullptr);
            std::printf(" %12.2f%%", 100.0 *
                                         (static_cast<double>(with) - static_cast<double>(base)) /
                                         static_cast<double>(base));
        }
        // How often the line was sent at 80 x 26 (the first and the end among them).
        std::printf(" %6d\n", sends);
    }
    return 0;
}
