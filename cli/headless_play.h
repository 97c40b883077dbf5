// Playing a file without a window, as start-up does: the screen reset, the
// start string (line 0), then every line the reader yields (lines 1, 2, ...).
#pragma once

#include <string>

#include "interpreter/interpret_line.h"
#include "playback/text_stream.h"

// Opens path (a file or ARCHIVE::MEMBER) and plays the start string onto a
// reset screen; nullptr with *error set (the reason) when it cannot be opened.
TextStream* BeginHeadlessPlay(const std::string& path, std::string* error);

// Calls after(lineNumber) once each line is interpreted; returning false
// stops. Returns false with *error when path cannot be opened. A template,
// so that the call for every line costs nothing.
template <typename After>
bool PlayHeadless(const std::string& path, std::string* error, After after) {
    TextStream* stream = BeginHeadlessPlay(path, error);
    if (stream == nullptr) return false;
    long line = 0;
    if (after(line)) {
        const char* text;
        for (int n; (n = NextTextLine(stream, &text)) >= 0;) {
            InterpretLine(nullptr, text, static_cast<size_t>(n));
            if (!after(++line)) break;
        }
    }
    CloseTextStream(stream);
    return true;
}
