// vidro --export OUT.cast FILE: what the terminal player writes to an 80 x 25
// terminal, as an asciicast v2 recording (the format of asciinema), with the
// time of every change on the players' clock. No terminal is needed.
#pragma once

#include <cstdint>
#include <string>

#include "playback/text_stream.h"
#include "playback/timeline.h"

struct OutputFile;

struct CastOptions {
    std::string title;
    TimelinePace pace;
    TimelinePosition from;
    TimelinePosition to;
    int64_t endHoldMicros;
};

struct CastResult {
    long events;
    int64_t lengthMicros;
    long lastLine;
    std::string problem;  // why the range cannot play (a usage error), or ""
};

// Plays input from its start onto the screen model (headless) and writes
// the recording to out; false when writing fails or the range cannot play
// (result->problem says why).
bool WriteCast(TextStream* input, const CastOptions& options, OutputFile& out, CastResult* result);
