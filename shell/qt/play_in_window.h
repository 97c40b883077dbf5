// Playing in a window: the shell's start-up and message loop over the Qt
// implementation of the platform layer.
#pragma once

#include <string>

// commandLine is the text that names the file (empty: the open-file dialog).
// Paced by g_pacing as configured. Returns the program's exit code; 1 with a
// message on standard error when no window system can be reached. overlay
// false: no status overlay and no pause mark (--no-overlay).
// verbose: Qt's own warnings and remarks go to standard error too.
int PlayInWindow(int argc, char** argv, const std::string& commandLine, bool overlay = true,
                 bool verbose = false);
