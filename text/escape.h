// Text written into the JSON and HTML files the exports make.
#pragma once

#include <string>

// One JSON string: the bytes quoted, control bytes and DEL as \u00XX; bytes
// from 0x80 on are taken to be UTF-8 and left as they are.
std::string JsonString(const std::string& bytes);

// Text for an HTML element or a quoted attribute: & < > " as entities.
std::string EscapeHtml(const std::string& text);
