// The progress bar an export draws on standard error when that is a
// terminal: how much of the file is read, the frames written, the time spent
// and the time still needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
    bool enabled = false;
    uint64_t totalBytes = 0;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDrawn;
    bool drawn = false;
};

// enabled: standard error is a terminal and --quiet was not given.
void StartProgress(Progress& progress, bool enabled, uint64_t totalBytes);
// Redraws at most ten times a second.
void UpdateProgress(Progress& progress, uint64_t bytesRead, long frames);
// Clears the bar.
void EndProgress(Progress& progress);

// The text of the bar, for a file read to bytesRead after elapsed seconds.
std::string FormatProgress(uint64_t bytesRead, uint64_t totalBytes, long frames, double elapsed);
