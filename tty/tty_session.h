// vidro --tty: plays a file in the terminal until q or Ctrl-C.
#pragma once

#include <string>
#include <vector>

#include "playback/timeline.h"
#include "tty/tty_render.h"

struct TtyOptions {
    StatusMode status = kStatusAuto;
    std::string name;        // the file as the status names it (UTF-8); "" for its path's last part
    double holdSeconds = 2;  // between the files of a playlist
    bool loop = false;       // a playlist goes round again
    bool all = false;        // folders and archives play every file, not only the .ESC ones
    // How the status names a file of a playlist (UTF-8); the bytes as they are when none.
    std::string (*shownName)(const std::string& name) = nullptr;
    TimelinePosition from;  // where playing starts; not given: the start
    TimelinePosition to;    // the last line played; not given: the end of the file
    bool once = false;      // end (status 0) once the file, or the playlist, has ended
};

// Plays the sources on the terminal of standard input and output with the
// pacing set up in g_pacing: one file, or the playlist of a folder, an
// archive or several sources. Returns the exit status: 0, or 1 when nothing
// can be opened or there is no usable terminal (the reason on standard
// error).
int PlayInTerminal(const std::vector<std::string>& sources, const TtyOptions& options = {});
