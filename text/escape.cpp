/*
 * Escapes text for JSON and HTML, each in a single pass over the input, so the backslash or & that
 * an escape adds is not escaped again.
 */
#include "text/escape.h"

#include <cstdio>

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 on would be negative and pass for control bytes
        // below.
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
