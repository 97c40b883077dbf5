// The two entries of the window and export module, shared by the module and
// the program that loads it.
#pragma once

#include "cli/options.h"

inline constexpr const char* kGuiModuleName = "vidro-gui.so";
inline constexpr const char* kWindowEntryName = "VidroPlayInWindow";
inline constexpr const char* kExportEntryName = "VidroExport";

using VidroWindowEntry = int (*)(int argc, char** argv, const CommandLine& line);
using VidroExportEntry = int (*)(const CommandLine& line);
