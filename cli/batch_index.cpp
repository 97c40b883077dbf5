// The batch's index: index.json, read back by the next run, and index.html.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/export_all.h"
#include "text/escape.h"

namespace {

// A reader of the JSON this file writes: objects, arrays, strings, numbers.
struct JsonReader {
    // A reference, so the text must outlive the reader.
    const std::string& text;
    size_t at = 0;
    // Cleared at a syntax error and never set again, so one check after a nested read covers
    // everything inside it.
    bool ok = true;

    void Space() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }
    // Consumes c if it comes next after blanks. A mismatch leaves ok alone, so callers can probe
    // for an optional comma or bracket and decide themselves whether its absence is an error.
    bool Take(char c) {
        Space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Returns the text between two quotes with its escapes undone. A missing opening or closing
    // quote clears ok, and what was read so far is returned.
    std::string String() {
        std::string out;
        if (!Take('"')) {
            ok = false;
            return out;
        }
        while (at < text.size() && text[at] != '"') {
            char c = text[at++];
            if (c == '\\' && at < text.size()) {
                c = text[at++];
                if (c == 'u' && at + 4 <= text.size()) {
                    const unsigned code = static_cast<unsigned>(
                        std::strtoul(text.substr(at, 4).c_str(), nullptr, 16));
                    at += 4;
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    // The bytes are already appended, so the append at the bottom of the loop must
                    // be skipped.
                    continue;
                }
                // An escaped quote, backslash or slash matches none of these tests and stands for
                // itself.
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
                if (c == 'r') c = '\r';
                if (c == 'b') c = '\b';
                if (c == 'f') c = '\f';
            }
            out += c;
        }
        if (!Take('"')) ok = false;
        return out;
    }
    // Any value; strings and numbers come back as text, others are skipped.
    std::string Value() {
        Space();
        if (at >= text.size()) {
            ok = false;
            return "";
        }
        if (text[at] == '"') return String();
        // Containers are walked by recursion only to move the position past them; their contents
        // are dropped and the result is empty text.
        if (text[at] == '{' || text[at] == '[') {
            const char close = text[at] == '{' ? '}' : ']';
            ++at;
            // An empty container has to be caught here, since the loop expects at least one
            // element and would clear ok at the closing bracket.
            if (Take(close)) return "";
            do {
                if (close == '}') {
                    String();
                    if (!Take(':')) ok = false;
                }
                Value();
            } while (ok && Take(','));
            if (!Take(close)) ok = false;
            return "";
        }
        // A bare token runs up to a comma, a closing bracket, a blank or a newline and is returned
        // unconverted; the caller parses the digits.
        const size_t start = at;
        while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
               text[at] != ' ' && text[at] != '\n')
            ++at;
        // Nothing consumed means a delimiter stands where a value should, as in "[,".
        if (at == start) ok = false;
        return text.substr(start, at - start);
    }
    // Reads one object into a map of texts. A repeated key keeps its last value, and a nested
    // container is stored as empty text. After an error the map may be partial, so check ok before
    // using it.
    std::map<std::string, std::string> Object() {
        std::map<std::string, std::string> fields;
        if (!Take('{')) {
            ok = false;
            return fields;
        }
        if (Take('}')) return fields;
        do {
            const std::string key = String();
            if (!Take(':')) ok = false;
            fields[key] = Value();
        } while (ok && Take(','));
        if (!Take('}')) ok = false;
        return fields;
    }
};

// A relative path as a URL: every byte but letters, digits, "/" and "-._~"
// percent-encoded, so "#", "?", "%" and blanks in names still link.
std::string UrlPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        // Unsigned, so that bytes from 0x80 up print as two hex digits instead of as a
        // sign-extended negative number.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // Room for the percent sign, two digits and the terminator: a blank becomes %20.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", b);
            out += escape;
        }
    }
    return out;
}

std::string Duration(double ms) {
    // Rounding to tenths comes before the split so that a carry reaches the minutes: 59960 ms is
    // 600 tenths and prints as 1:00.0, not 0:60.0.
    const long tenths = static_cast<long>(ms / 100 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

}  // namespace

// Writes one entry per line. The keys must stay in step with those ParseIndexJson looks up.
std::string IndexJson(const std::vector<BatchEntry>& entries) {
    std::string out = "{\n  \"animations\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
        const BatchEntry& e = entries[i];
        char numbers[160];
        // The duration is written in seconds with three decimals, so 83450 ms becomes 83.450;
        // ParseIndexJson multiplies by 1000 again.
        std::snprintf(numbers, sizeof numbers,
                      "\"bytes\": %llu, \"lines\": %ld, \"duration\": %.3f, ",
                      static_cast<unsigned long long>(e.bytes), e.lines, e.durationMs / 1000);
        // The comma goes before every entry but the first, so none trails the last.
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"source\": " + JsonString(e.source) +
               ", \"member\": " + JsonString(e.member) + ", " + numbers +
               "\"output\": " + JsonString(e.output) +
               ", \"thumbnail\": " + JsonString(e.thumbnail) +
               ", \"digest\": " + JsonString(e.digest) + ", \"options\": " + JsonString(e.options) +
               "}";
    }
    out += entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Stops at the first syntax error and returns the entries completed before it, so a truncated
// index gives a shorter list and empty text gives none.
std::vector<BatchEntry> ParseIndexJson(const std::string& text) {
    std::vector<BatchEntry> entries;
    JsonReader reader{text};
    if (!reader.Take('{')) return entries;
    do {
        const std::string key = reader.String();
        if (!reader.Take(':')) return entries;
        if (key != "animations") {
            reader.Value();
            // In a do-while loop this jumps to the condition, so the comma before the next key is
            // still consumed.
            continue;
        }
        if (!reader.Take('[')) return entries;
        if (reader.Take(']')) continue;
        do {
            std::map<std::string, std::string> f = reader.Object();
            // Tested before the entry is built, so a half-read object is not added.
            if (!reader.ok) return entries;
            BatchEntry e;
            // A missing key yields empty text here, and zero for the numbers below.
            e.source = f["source"];
            e.member = f["member"];
            e.bytes = std::strtoull(f["bytes"].c_str(), nullptr, 10);
            e.lines = std::strtol(f["lines"].c_str(), nullptr, 10);
            e.durationMs = std::strtod(f["duration"].c_str(), nullptr) * 1000;
            e.output = f["output"];
            e.thumbnail = f["thumbnail"];
            e.digest = f["digest"];
            e.options = f["options"];
            // An entry lacking its output or its digest is dropped without ending the parse.
            if (!e.output.empty() && !e.digest.empty()) entries.push_back(e);
        } while (reader.Take(','));
        if (!reader.Take(']')) return entries;
    } while (reader.ok && reader.Take(','));
    return entries;
}

// Builds the page as one string: a head with the number of entries, a figure for each, and a
// script only when some output is a web page.
std::string IndexHtml(const std::vector<BatchEntry>& entries) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>VIDRO: " +
        std::to_string(entries.size()) +
        " animations</title>\n"
        "<style>\n"
        "body { background: #181818; color: #ddd; font-family: sans-serif; margin: 1.5em; }\n"
        "a { color: #9cf; }\n"
        ".sheet { display: grid; grid-template-columns: repeat(auto-fill, minmax(330px, 1fr));"
        " gap: 1.2em; }\n"
        "figure { margin: 0; }\n"
        "img { width: 320px; height: 200px; object-fit: contain; background: #000;"
        " border: 1px solid #444; }\n"
        "figcaption { font-size: 0.85em; margin-top: 0.3em; overflow-wrap: anywhere; }\n"
        "iframe.player { display: block; width: 322px; height: 232px; border: 0; }\n"
        "</style>\n</head>\n<body>\n<h1>" +
        std::to_string(entries.size()) + " animations</h1>\n<div class=\"sheet\">\n";
    bool pages = false;
    for (const BatchEntry& e : entries) {
        const std::string name = e.member.empty() ? e.source : e.source + " :: " + e.member;
        // Percent-encoding leaves no quote, ampersand or angle bracket, so the link goes into the
        // attribute as it is, while the name needs EscapeHtml.
        const std::string link = UrlPath(e.output);
        // A web page plays in place of its picture.
        const bool page = e.output.ends_with(".html");
        pages = pages || page;
        // The "play" class goes on the picture's link alone; the script finds its targets by it.
        out += "<figure><a href=\"" + link + "\"" + (page ? " class=\"play\"" : "") +
               "><img src=\"" + UrlPath(e.thumbnail) + "\" alt=\"" + EscapeHtml(name) +
               "\" loading=\"lazy\"></a>\n<figcaption><a href=\"" + link + "\">" +
               EscapeHtml(name) + "</a><br>" + Duration(e.durationMs) + ", " +
               std::to_string(e.lines) + " lines</figcaption></figure>\n";
    }
    out += "</div>\n";
    if (pages) {
        // A click on a picture puts its page there, playing; the caption's
        // link still opens the page alone.
        out +=
            "<script>\n"
            "document.addEventListener('click', (event) => {\n"
            "  const link = event.target.closest('a.play');\n"
            "  if (!link || event.button !== 0 || event.ctrlKey || event.shiftKey) return;\n"
            "  event.preventDefault();\n"
            "  const frame = document.createElement('iframe');\n"
            "  frame.className = 'player';\n"
            "  frame.title = link.querySelector('img').alt;\n"
            "  frame.allow = 'fullscreen';\n"
            "  frame.src = link.href;\n"
            "  link.replaceWith(frame);\n"
            "});\n"
            "</script>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}
