// End-to-end speed and size of the export: read, interpret, draw, compare,
// encode and write, over an animation of 1000 ticks in which about 5 % of
// the 2000 cells change from one tick to the next. Prints frames a second,
// bytes a frame and the peak memory, for GIF and WebP, with and without
// antialiasing. Memory stays flat in the length of the file: the peak of a
// five times longer export is the same.
//
// Usage: export_benchmark [TICKS [gif|webp]]   (default 1000, both formats)
#include <sys/resource.h>
#include <sys/wait.h>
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

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Wall time is what the goal counts; the CPU time moves less with the load
// of a shared machine.
void Run(const std::string& folder, const std::string& input, long ticks, const char* extension,
         bool antialias) {
    CommandLine o;
    o.file = input;
    o.output = folder + "/out." + extension;
    o.antialias = antialias;
    o.quiet = true;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (ExportFile(o) != 0) std::exit(1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    const auto bytes = std::filesystem::file_size(o.output);
    std::printf(
        "%-5s %-13s %6ld frames  %5.0f frames/s (%5.0f of CPU)  %5.2f KB/frame  peak %ld MB\n",
        extension, antialias ? "antialiased" : "hard-edged", ticks, ticks / seconds, ticks / cpu,
        static_cast<double>(bytes) / 1024.0 / static_cast<double>(ticks), PeakKilobytes() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const long ticks = argc > 1 ? std::atol(argv[1]) : 1000;
    const std::string only = argc > 2 ? argv[2] : "";
    char folder[] = "/tmp/vidro-export-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string input = std::string(folder) + "/bench.esc";
    const std::string longInput = std::string(folder) + "/long.esc";
    std::ofstream(input, std::ios::binary) << Animation(ticks);
    std::ofstream(longInput, std::ios::binary) << Animation(ticks * 5);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_RUNTIME_DIR", folder);
    struct Job {
        const std::string* input;
        long ticks;
        const char* extension;
        bool antialias;
    };
    // Five times as many frames end with the same peak: memory is flat.
    const Job jobs[] = {
        {&input, ticks, "gif", true},         {&input, ticks, "gif", false},
        {&longInput, ticks * 5, "gif", true}, {&input, ticks, "webp", true},
        {&input, ticks, "webp", false},       {&longInput, ticks * 5, "webp", true}};
    int status = 0;
    for (const Job& job : jobs) {
        if (!only.empty() && only != job.extension) continue;
        // Each export in a process of its own, so that its peak is its own.
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            QApplication application(argc, argv);
            UseQtPlatform();
            Run(folder, *job.input, job.ticks, job.extension, job.antialias);
            std::fflush(stdout);
            ::_exit(0);
        }
        int result = 1;
        if (child < 0 || ::waitpid(child, &result, 0) != child || result != 0) status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
