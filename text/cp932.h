// Code page 932 (Shift_JIS as the old platform had it) and UTF-8: how the
// screen's bytes and the names of files become text today, in the terminal
// player, the printed and copied screen, and window titles.
#pragma once

#include <cstddef>
#include <string>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character of one byte, or of a lead and a trail byte, of code page
// 932; false when the bytes are no character of it.
bool DecodeCp932(const char* bytes, size_t count, char32_t* code);

// Appends that character as UTF-8; false, appending nothing, when the bytes
// are no character.
bool AppendCp932(std::string& out, const char* bytes, size_t count);

// Writes code as UTF-8 at out (room for 4 bytes); returns the bytes written.
int PutUtf8(char* out, char32_t code);
void AppendUtf8(std::string& out, char32_t code);
