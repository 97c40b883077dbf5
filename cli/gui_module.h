// The window and the export live in a module of their own, loaded only when
// they are asked for, so the headless and terminal modes start without the
// window system's libraries (they cost a sixth of a --dump of 16 MB).
#pragma once

#include <string>

// True when the command line asks for an export (any word before "--" is
// --export or --export=...).
bool WantsExport(int argc, char** argv);

// Play in a window, paced as given; the module's exit code, or 1 with a
// message when the module cannot be loaded.
int RunWindow(int argc, char** argv, const std::string& commandLine, double tickMs, double speed,
              long baud);
// The export command; the module's exit code, or 1 when it cannot be loaded.
int RunExport(int argc, char** argv);
