// The window and the export live in a module of their own, loaded only when
// they are asked for, so the headless and terminal modes start without the
// window system's libraries (they cost a sixth of a --dump of 16 MB).
#pragma once

#include <string>

struct CommandLine;

// Play in a window, paced as the command line says; the module's exit code,
// or 1 with a message when the module cannot be loaded.
int RunWindow(int argc, char** argv, const CommandLine& line);
// The module's file, resolved, as Symbol would load it; empty when missing.
std::string GuiModulePath();
// The export; the module's exit code, or 1 when it cannot be loaded.
int RunExportModule(const CommandLine& line);
// The export, from the glyph cache when that can draw it (a PNG of glyphs
// drawn before), else through the module.
int RunExportMode(const CommandLine& line);
// A worker of --export-all on socket (cli/batch_worker.h): the PNGs that
// the glyph cache can draw are made without the window system; from the
// first job that needs it on, the module's worker takes the rest. 1 when
// the module is needed and cannot be loaded.
int RunExportWorker(const CommandLine& line, int socket);
