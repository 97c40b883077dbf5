// The entries of the window and export module, shared by the module and
// the program that loads it.
#pragma once

#include "cli/options.h"

struct PlayedPicture;

inline constexpr const char* kGuiModuleName = "vidro-gui.so";
inline constexpr const char* kWindowEntryName = "VidroPlayInWindow";
inline constexpr const char* kExportEntryName = "VidroExport";
inline constexpr const char* kExportWorkerEntryName = "VidroExportWorker";
inline constexpr const char* kExportPictureEntryName = "VidroExportPicture";

using VidroWindowEntry = int (*)(int argc, char** argv, const CommandLine& line);
using VidroExportEntry = int (*)(const CommandLine& line);
// The PNG of a picture the program has played (export/still_export.h).
using VidroExportPictureEntry = int (*)(const CommandLine& line, PlayedPicture& picture);
// A worker of --export-all: first (when not null, a job already taken from
// the socket, and played when it is a PNG's picture), then the jobs of the
// socket (cli/batch_worker.h), each exported with the batch's options,
// until the batch closes it.
struct BatchJob;
using VidroExportWorkerEntry = int (*)(const CommandLine& line, int socket, const BatchJob* first,
                                       PlayedPicture* played);
