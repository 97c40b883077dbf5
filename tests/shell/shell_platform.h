// The recording platform, extended with what the shell needs from a window
// system: a window class whose procedure receives WM_CREATE and
// WM_DESTROY, dispatch of queued messages to it, DefWindowProc and painting
// logged, and answers a test can set.
#pragma once

#include <cstdio>
#include <string>

#include "platform/recording.h"

struct ShellPlatform {
    WNDPROC_T procedure = nullptr;  // of the registered class
    bool failCreate = false;        // CreateWindow makes no window
    BOOL updateRegion = TRUE;       // what GetUpdateRect answers
    LRESULT defResult = 0;          // what DefWindowProc returns
};

// Installs the extended recording table; returns its answers, reset.
ShellPlatform& UseShellPlatform();

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    // Writes a file of bytes under the folder; returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
};
