// The entries of the window and export module. The module carries its own
// copy of the core; the pacing chosen on the command line is handed over.
#include "cli/gui_entry.h"

#include <type_traits>

#include "export/export_command.h"
#include "playback/pacing.h"
#include "shell/qt/play_in_window.h"
#include "shell/shell_state.h"

extern "C" __attribute__((visibility("default"))) int VidroPlayInWindow(int argc, char** argv,
                                                                        const CommandLine& line) {
    ResetPacing();
    ConfigurePacing(line.tickMs, line.speed, line.baud);
    g_shell.playFrom = line.from;
    g_shell.playTo = line.to;
    g_shell.rangePending = Given(line.from) || Given(line.to);
    g_shell.once = line.once;
    return PlayInWindow(argc, argv, line.file, line.overlay, line.verbose);
}

extern "C" __attribute__((visibility("default"))) int VidroExport(const CommandLine& line) {
    return RunExport(line);
}

// The loader casts the symbols to these types.
static_assert(std::is_same_v<decltype(&VidroPlayInWindow), VidroWindowEntry>);
static_assert(std::is_same_v<decltype(&VidroExport), VidroExportEntry>);
