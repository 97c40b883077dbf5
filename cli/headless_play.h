// Playing a file without a window, as start-up does: the screen reset, the
// start string (line 0), then every line the reader yields (lines 1, 2, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Calls after(lineNumber) once the line is interpreted; returning false stops.
// Returns 0, or the errno of a failed open.
int PlayHeadless(const std::string& path, const std::function<bool(long)>& after);
