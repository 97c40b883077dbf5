// The entries of the window and export module. The module carries its own
// copy of the core; the pacing chosen on the command line is handed over.
#include "cli/gui_entry.h"

#include <type_traits>

#include "export/export_command.h"
#include "playback/pacing.h"
#include "shell/qt/play_in_window.h"

extern "C" __attribute__((visibility("default"))) int VidroPlayInWindow(int argc, char** argv,
                                                                        const char* commandLine,
                                                                        double tickMs, double speed,
                                                                        long baud) {
    ResetPacing();
    ConfigurePacing(tickMs, speed, baud);
    return PlayInWindow(argc, argv, commandLine);
}

extern "C" __attribute__((visibility("default"))) int VidroExport(int argc, char** argv) {
    return RunExportCommand(argc, argv);
}

// The loader casts the symbols to these types.
static_assert(std::is_same_v<decltype(&VidroPlayInWindow), VidroWindowEntry>);
static_assert(std::is_same_v<decltype(&VidroExport), VidroExportEntry>);
