// vidro --export OUT FILE: renders an animation file to an animated GIF or
// WebP, or to a PNG of one moment, without a display, with the pixels the
// window would show.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

struct ExportOptions {
    std::string output;
    std::string input;
    int cellWidth = 8;
    int cellHeight = 16;
    int64_t tickMicros = 54925;  // the window's default pacing
    long from = 1;               // first line shown in a frame
    long to = -1;                // last line played; -1: the end of the file
    long at = -1;                // PNG: the picture after this line; -1: the last
    int loop = 0;                // how often the animation plays; 0 for ever
    bool antialias = true;
    bool quiet = false;
};

// Parses and runs the export; returns the exit status: 0 written, 1 failed
// (nothing written), 2 bad usage.
int RunExportCommand(int argc, char** argv);

// The export itself, for a parsed command line: selects Qt's offscreen
// platform, creates the application and calls ExportFile.
int RunExport(const ExportOptions& options);
// The export with a QApplication and the Qt platform layer in place.
int ExportFile(const ExportOptions& options);

// The window's start-up on a window that is never shown, with a client area
// of exactly 80 x 25 cells: the font for the cell size, the blank screen of
// the first paint, then the start string. Frames are this window's surface.
HWND StartExportScreen(const ExportOptions& options);
void EndExportScreen(HWND window);

extern const char* const kExportHelp;
