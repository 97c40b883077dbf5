// vidro --export OUT FILE: renders an animation file to an animated GIF or
// WebP, or to a PNG of one moment, without a display, with the pixels the
// window would show.
#pragma once

#include "cli/options.h"
#include "platform/platform.h"

// The export itself, for a parsed command line: selects Qt's offscreen
// platform, creates the application and calls ExportFile.
int RunExport(const CommandLine& options);
// The export with a QApplication and the Qt platform layer in place.
int ExportFile(const CommandLine& options);

// The window's start-up on a window that is never shown, with a client area
// of exactly 80 x 25 cells: the font for the cell size, the blank screen of
// the first paint, then the start string. Frames are this window's surface.
HWND StartExportScreen(const CommandLine& options);
void EndExportScreen(HWND window);
