// Code page 932 (Shift_JIS as the old platform had it) and UTF-8: how the
// screen's bytes, the names of files, captions, message texts and font
// names become text, in every part of the program (none decodes on its own).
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

// Text of code page 932 as UTF-8, as browsers decode Shift_JIS: what is no
// character shows as U+FFFD. A lead byte and a byte from 0x80 up after it
// are one such mark together; a lead byte before an ASCII byte, or at the
// end, is one by itself, and the ASCII byte is read again as itself.
std::string Cp932ToUtf8(const std::string& bytes);

// UTF-8 text as code page 932 (for names kept in its bytes, such as a font's
// face name); a character it lacks becomes '?'. Where it has a character
// twice, the first pair is taken, apart from the copies of lead bytes
// 0xED and 0xEE, as browsers encode Shift_JIS.
std::string Utf8ToCp932(const std::string& text);

// Writes code as UTF-8 at out (room for 4 bytes); returns the bytes written.
int PutUtf8(char* out, char32_t code);
void AppendUtf8(std::string& out, char32_t code);
