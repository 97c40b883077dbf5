// generate_animation [--seed N] SIZE OUTPUT: writes SIZE bytes (a number with
// an optional K or M suffix) of synthetic animation to OUTPUT ("-" for
// standard output), streamed, so that large files need little memory.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/animation_generator.h"

namespace {

// Exits with 2, which tells a bad command line from the 1 of a failed open or write. Being
// noreturn, it lets main go on without a return after each call.
[[noreturn]] void Usage() {
    std::fputs("usage: generate_animation [--seed N] SIZE[K|M] OUTPUT\n", stderr);
    std::exit(2);
}

// Reads a decimal number and one optional suffix in units of 1024: "2M" gives 2 * 1048576 =
// 2097152. On false, size is left untouched.
bool ParseSize(const char* text, size_t& size) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (end == text) return false;
    unsigned long long scale = 1;
    if (*end == 'K' || *end == 'k') {
        scale = 1024;
        ++end;
    } else if (*end == 'M' || *end == 'm') {
        scale = 1024 * 1024;
        ++end;
    }
    // Anything after the suffix is refused, so "10KB" fails on its B.
    if (*end != '\0') return false;
    size = static_cast<size_t>(n * scale);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    int i = 1;
    // The option is recognised only in front of SIZE; exactly two arguments must remain after it.
    if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
        seed = std::strtoull(argv[i + 1], nullptr, 10);
        i += 2;
    }
    if (argc - i != 2) Usage();
    size_t size = 0;
    if (!ParseSize(argv[i], size)) Usage();
    const char* path = argv[i + 1];
    FILE* file = std::strcmp(path, "-") == 0 ? stdout : std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "generate_animation: cannot open '%s': %s\n", path,
                     std::strerror(errno));
        return 1;
    }

    AnimationGenerator g = MakeAnimationGenerator(seed);
    std::string chunk;
    size_t written = 0;
    // The generator carries on from chunk to chunk, so the output equals GenerateAnimation's for
    // the same seed and size. A chunk ends on a whole line, slightly past 1 MB, and only the last
    // one is cut to the bytes still wanted.
    while (written < size) {
        chunk.clear();
        while (chunk.size() < (1u << 20))
            AppendAnimationLine(g, chunk);
        const size_t n = std::min(chunk.size(), size - written);
        if (std::fwrite(chunk.data(), 1, n, file) != n) {
            std::fprintf(stderr, "generate_animation: cannot write '%s'\n", path);
            return 1;
        }
        written += n;
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show up here.
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "generate_animation: cannot write '%s'\n", path);
        return 1;
    }
    return 0;
}
