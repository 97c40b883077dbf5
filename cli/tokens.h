// `vidro --tokens`: what the interpreter recognises in each line, one line
// per text run, control and ESC sequence, without carrying any of it out.
#pragma once

#include <cstddef>
#include <string>

// Appends the tokens of one line (line[length] is its NUL), each as
// "<line> text <count> \"<bytes>\"", "<line> TAB" (CR, LF), "<line> ESC
// \"<bytes>\" <name> <form> <fields>..." or "<line> ESC dropped".
void AppendLineTokens(long line, const char* text, size_t length, std::string& out);
