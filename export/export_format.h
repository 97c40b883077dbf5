// The export formats, told by the output's extension. Needs no Qt, so that
// the command line can check the name before the export module is loaded.
#pragma once

#include <string>

enum class ExportFormat { Gif, Webp, Png, Html, Glyphs, Cast };

// The format named by the extension of path (.gif, .webp, .png, .html or
// .htm, .glyphs, .cast; any case).
inline bool FormatFromPath(const std::string& path, ExportFormat* format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "gif") {
        *format = ExportFormat::Gif;
    } else if (extension == "webp") {
        *format = ExportFormat::Webp;
    } else if (extension == "png") {
        *format = ExportFormat::Png;
    } else if (extension == "html" || extension == "htm") {
        *format = ExportFormat::Html;
    } else if (extension == "glyphs") {
        *format = ExportFormat::Glyphs;
    } else if (extension == "cast") {
        *format = ExportFormat::Cast;
    } else {
        return false;
    }
    return true;
}
