// Start-up, the message loop and shutdown of the player.
#pragma once

#include "platform/platform.h"

// previousInstance is non-null when another instance has registered the
// window class; commandLine is the whole argument text (empty: the open-file
// dialog). Returns the exit code: 0 for every normal end, also when no file
// was chosen or it could not be opened; 1 when no window could be made.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
            int showCommand);
