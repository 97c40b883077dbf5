// Names of files and archive members as text: the bytes stay the name, and
// what is shown is UTF-8.
#pragma once

#include <string>

bool IsValidUtf8(const std::string& bytes);
// The name as UTF-8 text: unchanged when it is valid UTF-8, else decoded
// from code page 932 (Cp932ToUtf8: what is no character shows as U+FFFD).
std::string DisplayName(const std::string& name);
