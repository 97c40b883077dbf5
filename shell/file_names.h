// Names of animation files as the program shows them: upper-cased for the
// caption and the "Open error" text, decoded for the window system, and
// the full path that a command-line text names.
#pragma once

#include <string>

#include "text/display_name.h"

// Bytes "a".."z" become "A".."Z"; nothing else changes. In a name that is
// not valid UTF-8 the bytes are Shift_JIS, and the trail byte of a
// double-byte character is left alone.
std::string UpperCaseName(const std::string& name);
// text taken as a path relative to directory unless it starts with "/";
// "." and ".." components and repeated slashes resolved without looking at
// the file system.
std::string FullPathOf(const std::string& text, const std::string& directory);
