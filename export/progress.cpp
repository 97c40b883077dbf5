/*
 * Draws a one-line progress bar on standard error and estimates the time left. StartProgress sets
 * the clock going, UpdateProgress redraws the line through FormatProgress, and EndProgress wipes
 * it. The Progress struct holds the state between the calls, so StartProgress has to come first.
 */
#include "export/progress.h"

#include <cstdio>

namespace {

std::string Clock(double seconds) {
    // Rounded to the nearest second: 59.6 gives "1:00", and 3661 gives "1:01:01".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    }
    return text;
}

}  // namespace

std::string FormatProgress(uint64_t bytesRead, uint64_t totalBytes, long frames, double elapsed) {
    constexpr int kWidth = 30;
    // An empty input counts as fully read, which also avoids dividing by zero.
    const double done =
        totalBytes == 0 ? 1.0 : static_cast<double>(bytesRead) / static_cast<double>(totalBytes);
    const double fraction = done > 1.0 ? 1.0 : done;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '-');
    // Assumes the speed so far holds: a quarter done after 10 s leaves 10 * 0.75 / 0.25 = 30 s.
    // With nothing read there is no speed to go by.
    const std::string left = fraction > 0.0 ? Clock(elapsed * (1.0 - fraction) / fraction) : "?";
    char text[160];
    std::snprintf(text, sizeof text, "[%s] %3d%%  %ld frames  %s elapsed  %s left", bar.c_str(),
                  static_cast<int>(fraction * 100), frames, Clock(elapsed).c_str(), left.c_str());
    return text;
}

void StartProgress(Progress& progress, bool enabled, uint64_t totalBytes) {
    progress = Progress{};
    progress.enabled = enabled;
    progress.totalBytes = totalBytes;
    progress.start = std::chrono::steady_clock::now();
}

void UpdateProgress(Progress& progress, uint64_t bytesRead, long frames) {
    if (!progress.enabled) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once because drawn is still false.
    if (progress.drawn && now - progress.lastDrawn < std::chrono::milliseconds(100)) return;
    progress.lastDrawn = now;
    progress.drawn = true;
    const double elapsed = std::chrono::duration<double>(now - progress.start).count();
    // \r and clear-to-end-of-line: the bar is redrawn in place.
    std::fprintf(stderr, "\r%s\x1b[K",
                 FormatProgress(bytesRead, progress.totalBytes, frames, elapsed).c_str());
    std::fflush(stderr);
}

void EndProgress(Progress& progress) {
    if (progress.enabled && progress.drawn) std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    progress.drawn = false;
}
