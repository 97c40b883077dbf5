#include "collection/output_path.h"

#include <vector>

namespace {

constexpr size_t kMaxComponent = 200;

// One component made harmless: control bytes (and NUL) become "_", and a
// long one is cut at a character boundary of UTF-8.
std::string CleanComponent(std::string part) {
    for (char& c : part) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == ':') c = '_';
    }
    if (part.size() > kMaxComponent) {
        size_t cut = kMaxComponent;
        while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80)
            --cut;
        part.resize(cut);
    }
    return part;
}

}  // namespace

std::string SafeOutputPath(const std::string& shownName) {
    std::string name = shownName;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    // A drive letter: "C:" in front.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        name.erase(0, 2);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") parts.push_back(CleanComponent(part));
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path.empty() ? "_" : path;
}
