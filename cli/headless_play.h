// Playing a file without a window, as start-up does: the screen reset, the
// start string (line 0), then every line the reader yields (lines 1, 2, ...).
#pragma once

#include <string>

#include "interpreter/interpret_line.h"
#include "playback/text_stream.h"

// Opens path and plays the start string onto a reset screen; nullptr with
// *error set (an errno value) when the file cannot be opened.
TextStream* BeginHeadlessPlay(const std::string& path, int* error);

// Calls after(lineNumber) once each line is interpreted; returning false
// stops. Returns 0, or the errno of a failed open. A template, so that the
// call for every line costs nothing.
template <typename After>
int PlayHeadless(const std::string& path, After after) {
    int error = 0;
    TextStream* stream = BeginHeadlessPlay(path, &error);
    if (stream == nullptr) return error;
    long line = 0;
    if (after(line)) {
        const char* text;
        for (int n; (n = NextTextLine(stream, &text)) >= 0;) {
            InterpretLine(nullptr, text, static_cast<size_t>(n));
            if (!after(++line)) break;
        }
    }
    CloseTextStream(stream);
    return 0;
}
