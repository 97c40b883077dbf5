#include "playback/text_stream.h"

#include <fcntl.h>
#include <unistd.h>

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
        size_t i = s->pos;
        const size_t end = s->len;
        while (i < end && n < kLineBufferSize - 1) {
            const uint8_t b = data[i];
            if (b == CR || b == LF || b == CTRL_Z) break;
            buffer[n++] = static_cast<char>(b);
            ++i;
        }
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
