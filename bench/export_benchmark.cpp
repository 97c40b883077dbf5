// End-to-end speed and size of the export: read, interpret, draw, compare,
// encode and write, over an animation of 1000 ticks in which about 5 % of
// the 2000 cells change from one tick to the next. Prints frames a second,
// bytes a frame and the peak memory, for GIF and WebP, with and without
// antialiasing. Memory stays flat in the length of the file: the peak after
// a five times longer GIF export is the same.
//
// Usage: export_benchmark [TICKS]   (default 1000)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "export/export_command.h"
#include "platform/qt/qt_platform.h"

namespace {

uint64_t Next(uint64_t& state) {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Two lines a tick, each writing 50 cells of text in a colour at a random
// place: about 100 of the 2000 cells change each tick.
std::string Animation(long ticks) {
    uint64_t state = 42;
    std::string text = "\x1b[2J";
    for (long i = 0; i < ticks * 2; ++i) {
        char head[32];
        // Rows 1 to 24 only: a line feed on row 25 would scroll the screen.
        const int row = static_cast<int>(Next(state) % 24) + 1;
        const int col = static_cast<int>(Next(state) % 31) + 1;
        const int bright = static_cast<int>(Next(state) % 2);
        const int colour = 31 + static_cast<int>(Next(state) % 7);
        std::snprintf(head, sizeof head, "\x1b[%d;%dH\x1b[%d;%dm", row, col, bright, colour);
        text += head;
        for (int c = 0; c < 50; ++c) {
            if (Next(state) % 10 == 0 && c < 48) {
                text += "\x82";  // a hiragana, two cells
                text += static_cast<char>(0x9f + Next(state) % 80);
                ++c;
            } else {
                text += static_cast<char>(' ' + 1 + Next(state) % 94);
            }
        }
        text += "\r\n";
    }
    return text;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Run(const std::string& folder, const std::string& input, long ticks, const char* extension,
         bool antialias) {
    ExportOptions o;
    o.input = input;
    o.output = folder + "/out." + extension;
    o.antialias = antialias;
    o.quiet = true;
    const auto start = std::chrono::steady_clock::now();
    if (ExportFile(o) != 0) std::exit(1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto bytes = std::filesystem::file_size(o.output);
    std::printf("%-5s %-13s %6ld frames  %7.0f frames/s  %6.2f KB/frame  peak %ld MB\n", extension,
                antialias ? "antialiased" : "hard-edged", ticks, ticks / seconds,
                static_cast<double>(bytes) / 1024.0 / static_cast<double>(ticks),
                PeakKilobytes() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const long ticks = argc > 1 ? std::atol(argv[1]) : 1000;
    char folder[] = "/tmp/vidro-export-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string input = std::string(folder) + "/bench.esc";
    const std::string longInput = std::string(folder) + "/long.esc";
    std::ofstream(input, std::ios::binary) << Animation(ticks);
    std::ofstream(longInput, std::ios::binary) << Animation(ticks * 5);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseQtPlatform();
    Run(folder, input, ticks, "gif", true);
    Run(folder, input, ticks, "gif", false);
    // The same peak after five times as many GIF frames: memory is flat.
    Run(folder, longInput, ticks * 5, "gif", true);
    // libwebp's animation encoder keeps the encoded frames until the end.
    Run(folder, input, ticks, "webp", true);
    Run(folder, input, ticks, "webp", false);
    std::filesystem::remove_all(folder);
    return 0;
}
