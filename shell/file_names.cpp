#include "shell/file_names.h"

#include <vector>

#include "text/cp932.h"
#include "text/shift_jis.h"

bool IsValidUtf8(const std::string& bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        size_t length;
        unsigned int code;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        if (i + length > n) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = code << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string UpperCaseName(const std::string& name) {
    std::string out = name;
    // In UTF-8 no byte of a multi-byte character lies in "a".."z".
    const bool shiftJis = !IsValidUtf8(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (shiftJis && IsLeadByte(b) && i + 1 < out.size() &&
            IsTrailByte(static_cast<unsigned char>(out[i + 1]))) {
            ++i;
        } else if (b >= 'a' && b <= 'z') {
            out[i] = static_cast<char>(b - 0x20);
        }
    }
    return out;
}

std::string DisplayName(const std::string& name) {
    if (IsValidUtf8(name)) return name;
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (IsLeadByte(b) && i + 1 < name.size() && AppendCp932(out, name.data() + i, 2)) {
            ++i;
        } else if (!AppendCp932(out, name.data() + i, 1)) {
            AppendUtf8(out, kReplacementCharacter);
        }
    }
    return out;
}

std::string FullPathOf(const std::string& text, const std::string& directory) {
    const std::string whole = !text.empty() && text[0] == '/' ? text : directory + "/" + text;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}
