// Names of animation files as the program shows them: upper-cased for the
// caption and the "Open error" text, decoded for the window system, and
// the full path that a command-line text names.
#pragma once

#include <string>

bool IsValidUtf8(const std::string& bytes);
// Bytes "a".."z" become "A".."Z"; nothing else changes. In a name that is
// not valid UTF-8 the bytes are Shift_JIS, and the trail byte of a
// double-byte character is left alone.
std::string UpperCaseName(const std::string& name);
// The name as UTF-8 text: unchanged when it is valid UTF-8, else decoded
// from code page 932 (a byte that is no character shows as U+FFFD).
std::string DisplayName(const std::string& name);
// text taken as a path relative to directory unless it starts with "/";
// "." and ".." components and repeated slashes resolved without looking at
// the file system.
std::string FullPathOf(const std::string& text, const std::string& directory);
