#include "playback/text_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "interpreter/byte_scan.h"

namespace {
constexpr size_t kChunk = 64 * 1024;
// A chunk, the unfinished piece moved in front of it, and the NUL.
constexpr size_t kBufferSize = kChunk + kLineBufferSize;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;
constexpr char CTRL_Z = 0x1A;
}  // namespace

// The pieces are made in place in the buffer: bytes are moved down over the
// CRs removed, and the NUL goes behind the piece. Where that NUL covers a
// byte not yet read, the byte is held and put back on the next call.
struct TextStream {
    int fd = -1;  // -1 for a stream over memory
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    size_t memoryOffset = 0;     // next byte of the memory to hand out
    std::vector<uint8_t> owned;  // the memory, when the stream keeps it
    int heldFd = -1;             // closed with the stream
    size_t readSize = kChunk;
    char* buffer = nullptr;
    size_t pos = 0;  // next byte to read in the buffer
    size_t len = 0;  // bytes in the buffer
    char* heldAt = nullptr;
    char held = 0;
    uint64_t consumed = 0;
    bool ended = false;  // end of file, a Ctrl-Z or a read error met
    bool pipe = false;   // a FIFO or other file read without waiting
    bool fifo = false;   // a FIFO or pipe, whose writer may come later
    bool later = false;  // the last read found nothing yet
    bool noWriter = false;
};

namespace {

// What poll says of fd at once: POLLIN, POLLHUP or 0. The WebAssembly
// build reads only from memory and has no poll.
short Ready(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return POLLHUP;
#else
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1 ? ready.revents : 0;
#endif
}

// Up to room bytes into at; 0 at the end of the file or on an error.
size_t ReadSome(TextStream* s, char* at, size_t room) {
    room = std::min(room, s->readSize);
    if (s->fd < 0) {
        const size_t n = std::min(room, s->memorySize - s->memoryOffset);
        if (n > 0) std::memcpy(at, s->memory + s->memoryOffset, n);
        s->memoryOffset += n;
        return n;
    }
    s->later = false;
    for (;;) {
        const ssize_t n = ::read(s->fd, at, room);
        if (n > 0) {
            s->noWriter = false;
            return static_cast<size_t>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && s->pipe) {
            s->noWriter = false;
            s->later = true;
        } else if (n == 0 && s->fifo) {
            // No writer: none has come yet, or the last has gone (the end).
            const bool hungUp = (Ready(s->fd) & POLLHUP) != 0;
            s->later = s->noWriter = !hungUp;
        }
        return 0;
    }
}

// Called once the buffer is read to its end: moves the piece begun at
// *begin (its bytes up to *write) to the front and reads more behind it.
bool Refill(TextStream* s, size_t* begin, size_t* write) {
    if (s->ended) return false;
    const size_t kept = *write - *begin;
    if (*begin != 0) std::memmove(s->buffer, s->buffer + *begin, kept);
    *begin = 0;
    *write = kept;
    s->pos = s->len = kept;
    const size_t n = ReadSome(s, s->buffer + kept, kChunk);
    if (n == 0) {
        if (s->later) return false;
        s->ended = true;
        return false;
    }
    s->len = kept + n;
    return true;
}

// The first CR, LF or Ctrl-Z in [from, end), or end. All three are below
// ESC, which text rarely holds.
const char* FindDecision(const char* floor, const char* from, const char* end) {
    for (;;) {
        from = FindByteBelow<0x1B>(floor, from, end);
        if (from == end || *from == CR || *from == LF || *from == CTRL_Z) return from;
        ++from;
    }
}

// Opens path, or standard input for "-" (a copy of its descriptor: a pipe
// opened anew would not see that its writer has gone).
int OpenForReading(const char* path, int flags) {
    if (std::strcmp(path, "-") != 0) return ::open(path, O_RDONLY | O_CLOEXEC | flags);
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    // A closed standard input is held write-only (see main): not readable.
    if (fd >= 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        ::close(fd);
        errno = EBADF;
        return -1;
    }
    if (fd >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
}

}  // namespace

TextStream* TextStreamFromDescriptor(int fd) {
    auto* s = new TextStream;
    s->fd = fd;
    s->buffer = new char[kBufferSize];
    return s;
}

int CheckFileToPlay(int fd, bool lock, struct stat* info) {
    if (::fstat(fd, info) != 0) return errno;
    if (S_ISDIR(info->st_mode)) return EISDIR;
    if (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
    return 0;
}

TextStream* OpenPlayedFile(const char* path) {
    const int fd = OpenForReading(path, O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info;
    if (const int error = CheckFileToPlay(fd, true, &info); error != 0) {
        ::close(fd);
        errno = error;
        return nullptr;
    }
    const bool pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode);
    if (!pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    TextStream* s = TextStreamFromDescriptor(fd);
    s->pipe = pipe;
    s->fifo = S_ISFIFO(info.st_mode);
    if (S_ISFIFO(info.st_mode)) {
        // Until something comes, a FIFO without a writer reads as empty.
        s->noWriter = Ready(fd) == 0;
    }
    return s;
}

std::string OpenErrorReason(int error) {
    return error == EWOULDBLOCK ? "another program holds it locked" : std::strerror(error);
}

std::string OpenErrorText(const std::string& path, const std::string& reason) {
    return "Open error: '" + path + "': " + reason;
}

std::string OpenErrorText(const std::string& path, int error) {
    return OpenErrorText(path, OpenErrorReason(error));
}

bool TextStreamWaitsForWriter(const TextStream* s) {
    return s != nullptr && s->noWriter;
}

TextStream* OpenTextStream(const char* path) {
    const int fd = OpenForReading(path, 0);
    if (fd < 0) return nullptr;
    struct stat info;
    if (const int error = CheckFileToPlay(fd, false, &info); error != 0) {
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return TextStreamFromDescriptor(fd);
}

TextStream* TextStreamFromMemory(const uint8_t* data, size_t size) {
    auto* s = new TextStream;
    s->memory = data;
    s->memorySize = data != nullptr ? size : 0;
    s->buffer = new char[kBufferSize];
    return s;
}

TextStream* TextStreamFromBytes(std::vector<uint8_t> bytes, int heldFd) {
    auto* s = new TextStream;
    s->owned = std::move(bytes);
    s->memory = s->owned.data();
    s->memorySize = s->owned.size();
    s->heldFd = heldFd;
    s->buffer = new char[kBufferSize];
    return s;
}

void CloseTextStream(TextStream* s) {
    if (s == nullptr) return;
    if (s->fd >= 0) ::close(s->fd);
    if (s->heldFd >= 0) ::close(s->heldFd);
    delete[] s->buffer;
    delete s;
}

void SetTextStreamReadSize(TextStream* s, size_t bytes) {
    s->readSize = std::clamp<size_t>(bytes, 1, kChunk);
}

int NextTextLine(TextStream* s, const char** line) {
    s->later = false;
    if (s->heldAt != nullptr) {
        *s->heldAt = s->held;
        s->heldAt = nullptr;
    }
    char* const buffer = s->buffer;
    size_t begin = s->pos;
    size_t write = begin;  // behind read once a CR has been removed
    bool any = false;      // a CR read counts for nothing, as the text mode drops it
    for (;;) {
        const size_t n = write - begin;
        if (n >= kLineBufferSize - 1) break;
        if (s->pos >= s->len) {
            if (!Refill(s, &begin, &write)) break;
            continue;
        }
        const size_t read = s->pos;
        const char* const end = buffer + std::min(s->len, read + (kLineBufferSize - 1 - n));
        const char* const stop = FindDecision(buffer, buffer + read, end);
        const size_t run = static_cast<size_t>(stop - (buffer + read));
        if (run > 0 && write != read) std::memmove(buffer + write, buffer + read, run);
        write += run;
        s->pos += run;
        s->consumed += run;
        if (run > 0) any = true;
        if (stop == end) continue;
        if (*stop == CTRL_Z) {
            s->ended = true;
            s->pos = s->len;
            break;
        }
        ++s->pos;
        ++s->consumed;
        if (*stop == CR) continue;
        buffer[write++] = LF;
        any = true;
        break;
    }
    if (s->later && !s->ended) {
        // Nothing more yet: the piece so far is kept and looked at again
        // next time, counted once.
        s->pos = begin;
        s->consumed -= write - begin;
        *line = "";
        return kTextLineLater;
    }
    if (write == s->pos && s->pos < s->len) {
        s->held = buffer[write];
        s->heldAt = buffer + write;
    }
    buffer[write] = '\0';
    *line = buffer + begin;
    return any ? static_cast<int>(write - begin) : -1;
}

int ReadTextLine(TextStream* s, char* buffer) {
    const char* line;
    const int n = NextTextLine(s, &line);
    std::memcpy(buffer, line, static_cast<size_t>(std::max(n, 0)) + 1);
    return n;
}

void RewindTextStream(TextStream* s) {
    s->ended = false;
    s->later = false;
    s->consumed = 0;
    s->heldAt = nullptr;
    s->pos = 0;
    s->len = 0;
    s->memoryOffset = 0;
    if (s->fd >= 0) ::lseek(s->fd, 0, SEEK_SET);
}

bool SeekTextStream(TextStream* s, uint64_t position) {
    if (s->fd >= 0) {
        if (::lseek(s->fd, static_cast<off_t>(position), SEEK_SET) < 0) return false;
    } else {
        s->memoryOffset = static_cast<size_t>(std::min<uint64_t>(position, s->memorySize));
    }
    s->ended = false;
    s->consumed = position;
    s->heldAt = nullptr;
    s->pos = 0;
    s->len = 0;
    return true;
}

uint64_t TextStreamPosition(const TextStream* s) {
    return s->consumed;
}

uint64_t TextStreamSize(const TextStream* s) {
    if (s->fd < 0) return s->memorySize;
    struct stat info;
    return ::fstat(s->fd, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}
