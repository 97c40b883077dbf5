// The application shell's process-wide record, filled during start-up and
// kept until exit.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "playback/timeline.h"
#include "text/cell_glyphs.h"

struct ShellState {
    HINSTANCE instance;      // stored when the main window is created
    FARPROC aboutProc;       // the About box procedure, made once at window creation
    HMENU systemMenu;        // the system menu with the player's commands appended
    HBRUSH backgroundBrush;  // the class brush (black), kept as long as the class: for the process
    HWND window;             // the main window, from its creation to shutdown
    bool pacedTimer;         // ticks come from g_pacing, not from every WM_TIMER
    bool fullScreen;         // F11 has made the window cover the screen
    bool statusOverlay;      // the status overlay and pause mark show (not with --no-overlay)
    bool playlistCommands;   // "Next File" and "Previous File" are in the menu
    TextStyle copyStyle;     // how Ctrl+C copies 5C and 7E (--ascii: as ASCII)
    // Several sources named on the command line, making a playlist; empty
    // when the command-line text names the one file, folder or archive.
    std::vector<std::string> startSources;
    // The command line's --from and --to, applied at the first tick once the
    // file plays (rangePending), and --once: close the window at the end.
    TimelinePosition playFrom;
    TimelinePosition playTo;
    bool rangePending;
    bool once;
};

extern ShellState g_shell;
