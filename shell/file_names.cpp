/*
 * Two string conversions on file names, one working byte by byte and one on path text alone; both
 * return a new string and leave their arguments as they were.
 */
#include "shell/file_names.h"

#include <filesystem>

#include "text/cp932.h"
#include "text/shift_jis.h"

std::string UpperCaseName(const std::string& name) {
    std::string out = name;
    // In UTF-8 no byte of a multi-byte character lies in "a".."z".
    const bool shiftJis = !IsValidUtf8(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (shiftJis && IsLeadByte(b) && i + 1 < out.size() &&
            IsTrailByte(static_cast<unsigned char>(out[i + 1]))) {
            // A trail byte can have the value of a small letter: 0x83 0x61 is one character and
            // stays, while 0x61 alone becomes 0x41.
            ++i;
        } else if (b >= 'a' && b <= 'z') {
            out[i] = static_cast<char>(b - 0x20);
        }
    }
    return out;
}

std::string FullPathOf(const std::string& text, const std::string& directory) {
    const std::string whole = !text.empty() && text[0] == '/' ? text : directory + "/" + text;
    std::string path = std::filesystem::path(whole).lexically_normal().string();
    // Normalising keeps a final slash, so "/a/b/" is cut to "/a/b" here; the size test keeps the
    // root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
