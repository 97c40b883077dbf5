// vidro --tty: plays a file in the terminal until q or Ctrl-C.
#pragma once

#include <string>

#include "playback/timeline.h"
#include "tty/tty_render.h"

struct TtyOptions {
    StatusMode status = kStatusAuto;
    std::string name;       // the file as the status names it (UTF-8); "" for its path's last part
    TimelinePosition from;  // where playing starts; not given: the start
    TimelinePosition to;    // the last line played; not given: the end of the file
    bool once = false;      // end (status 0) once the file has ended
};

// Plays path on the terminal of standard input and output with the pacing
// set up in g_pacing. Returns the exit status: 0, or 1 when the file cannot
// be opened or there is no usable terminal (the reason on standard error).
int PlayInTerminal(const std::string& path, const TtyOptions& options = {});
