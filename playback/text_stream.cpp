#include "playback/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CTRL_Z = 0x1A;
}  // namespace

struct TextStream {
    int fd = -1;                      // -1 for a stream over memory
    const uint8_t* memory = nullptr;  // the memory, or the chunk buffer
    size_t memorySize = 0;
    uint8_t* chunk = nullptr;
    size_t pos = 0;  // next byte in the chunk
    size_t len = 0;  // bytes in the chunk
    uint64_t consumed = 0;
    bool ended = false;  // end of file, a Ctrl-Z or a read error met
};

namespace {

// Refills the chunk; false at the end of the file or on an error.
bool Fill(TextStream* s) {
    if (s->ended) return false;
    if (s->fd < 0) {
        if (s->memory == nullptr || s->pos >= s->len) {
            s->ended = true;
            return false;
        }
        return true;
    }
    for (;;) {
        const ssize_t n = ::read(s->fd, s->chunk, kChunk);
        if (n > 0) {
            s->pos = 0;
            s->len = static_cast<size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        s->ended = true;
        return false;
    }
}

bool NeedsDecision(uint8_t b) {
    return b == CR || b == LF || b == CTRL_Z;
}

// Copies data[i..stop) to out up to the first CR, LF or Ctrl-Z and returns
// where it stopped. All three are below 0x1B, so eight bytes at a time are
// copied while none of them is below 0x1B; a word that has one is looked at
// byte by byte.
size_t CopyPlain(const uint8_t* data, size_t i, size_t stop, char* out) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    const uint8_t* from = data + i;
    const uint8_t* const end = data + stop;
    while (end - from >= 8) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        if (((word - kOnes * 0x1B) & ~word & kHighBits) == 0) {
            std::memcpy(out, &word, 8);
            from += 8;
            out += 8;
            continue;
        }
        for (const uint8_t* const wordEnd = from + 8; from < wordEnd; ++from, ++out) {
            if (NeedsDecision(*from)) return static_cast<size_t>(from - data);
            *out = static_cast<char>(*from);
        }
    }
    for (; from < end; ++from, ++out) {
        if (NeedsDecision(*from)) break;
        *out = static_cast<char>(*from);
    }
    return static_cast<size_t>(from - data);
}

}  // namespace

TextStream* TextStreamFromDescriptor(int fd) {
    auto* s = new TextStream;
    s->fd = fd;
    s->chunk = new uint8_t[kChunk];
    return s;
}

TextStream* OpenTextStream(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // A directory opens, but every read of it fails; it is no file to play.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    return TextStreamFromDescriptor(fd);
}

TextStream* TextStreamFromMemory(const uint8_t* data, size_t size) {
    auto* s = new TextStream;
    s->memory = data;
    s->memorySize = size;
    s->len = size;
    return s;
}

void CloseTextStream(TextStream* s) {
    if (s == nullptr) return;
    if (s->fd >= 0) ::close(s->fd);
    delete[] s->chunk;
    delete s;
}

int ReadTextLine(TextStream* s, char* buffer) {
    int n = 0;
    bool any = false;  // a CR read counts for nothing, as the text mode drops it
    while (n < kLineBufferSize - 1) {
        if (s->pos >= s->len && !Fill(s)) break;
        const uint8_t* data = s->fd < 0 ? s->memory : s->chunk;
        // Copy up to the next byte that needs a decision.
        const size_t end = s->len;
        const size_t room = static_cast<size_t>(kLineBufferSize - 1 - n);
        const size_t i = CopyPlain(data, s->pos, s->pos + std::min(end - s->pos, room), buffer + n);
        n += static_cast<int>(i - s->pos);
        s->consumed += i - s->pos;
        s->pos = i;
        if (n > 0) any = true;
        if (i == end || n == kLineBufferSize - 1) continue;
        const uint8_t b = data[i];
        if (b == CTRL_Z) {
            s->ended = true;
            s->pos = s->len;
            break;
        }
        s->pos = i + 1;
        ++s->consumed;
        if (b == CR) continue;
        buffer[n++] = static_cast<char>(LF);
        any = true;
        break;
    }
    buffer[n] = '\0';
    return any ? n : -1;
}

void RewindTextStream(TextStream* s) {
    s->ended = false;
    s->consumed = 0;
    if (s->fd < 0) {
        s->pos = 0;
        s->len = s->memorySize;
        return;
    }
    ::lseek(s->fd, 0, SEEK_SET);
    s->pos = 0;
    s->len = 0;
}

uint64_t TextStreamPosition(const TextStream* s) {
    return s->consumed;
}
