// vidro --export OUT FILE: renders an animation file to an animated GIF or
// WebP, or to a PNG of one moment, without a display, with the pixels the
// window would show.
#pragma once

#include "cli/options.h"
#include "export/still_export.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>

// The export itself, for a parsed command line: selects Qt's offscreen
// platform, creates the application and calls ExportFile.
int RunExport(const CommandLine& options);
// Runs work with Qt's offscreen platform, an application and the Qt
// platform layer in place, for one export or many; work's result.
int WithExportPlatform(const std::function<int()>& work);

// What an export made: its frames and, for an animation, its length.
struct ExportReport {
    long frames = 0;
    int64_t lengthMicros = -1;  // -1: no animation (a picture, a page)
};
// The export with a QApplication and the Qt platform layer in place; the
// exit status. Nothing it sets up outlives it, so one process may export
// many files in turn.
int ExportFile(const CommandLine& options, ExportReport* report = nullptr);
// The PNG of a picture already played (PlayPicture), drawn by the window
// system as the window draws it, into the picture's output; its glyphs are
// added to the glyph cache, so that the next picture of them needs no
// window system. The exit status; needs what ExportFile needs.
int ExportPlayedPicture(const CommandLine& options, PlayedPicture& picture);

// The window's start-up on a window that is never shown, with a client area
// of exactly 80 x 25 cells: the font for the cell size, the blank screen of
// the first paint, then the start string. Frames are this window's surface.
HWND StartExportScreen(const CommandLine& options);
void EndExportScreen(HWND window);
