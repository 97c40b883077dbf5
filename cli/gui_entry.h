// The two entries of the window and export module, shared by the module and
// the program that loads it.
#pragma once

inline constexpr const char* kGuiModuleName = "vidro-gui.so";
inline constexpr const char* kWindowEntryName = "VidroPlayInWindow";
inline constexpr const char* kExportEntryName = "VidroExport";

using VidroWindowEntry = int (*)(int argc, char** argv, const char* commandLine, double tickMs,
                                 double speed, long baud);
using VidroExportEntry = int (*)(int argc, char** argv);
