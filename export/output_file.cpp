/*
 * Collects the bytes of an export and puts them under the output's name once they are complete.
 * BeginOutput resolves the path and opens a descriptor, WriteOutput and PatchOutput send bytes to
 * it, and CommitOutput or AbandonOutput ends the sequence. The OutputFile carries the state
 * between these calls: a recorded error makes later writes and the commit fail, while fd and
 * tempPath tell what is still to be closed or removed. The name of a temporary file is also kept
 * in one process-wide array for the signal handler, so one export at a time can be registered
 * there.
 */
#include "export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

constexpr size_t kBufferSize = 1 << 16;
// Symbolic links followed to the file they name, at most.
constexpr int kMaxLinks = 40;

// The named temporary file of the export in progress, for the signal
// handler; an interrupted export removes it before the process ends.
char g_pendingTemp[4096];

extern "C" void RemovePendingTemp(int signal) {
    // The handler works from a fixed array and unlink, because a handler may not allocate memory
    // or touch a std::string.
    if (g_pendingTemp[0] != '\0') ::unlink(g_pendingTemp);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so its parent sees the real cause and not an ordinary exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void SetPendingTemp(const std::string& path) {
    // The terminating zero needs room too: a path of 4095 bytes fits, one of 4096 is not
    // registered.
    if (path.size() >= sizeof g_pendingTemp) return;
    std::memcpy(g_pendingTemp, path.c_str(), path.size() + 1);
    static bool installed = false;
    if (!installed) {
        installed = true;
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                            SIGVTALRM, SIGPROF, SIGXCPU}) {
            // signal returns the previous setting. A signal that was ignored, as SIGHUP is under
            // nohup, is set back to ignored, so it does not start ending the process.
            if (std::signal(s, RemovePendingTemp) == SIG_IGN) std::signal(s, SIG_IGN);
        }
    }
}

bool Fail(OutputFile& out, const std::string& what, int error) {
    // The first failure is the cause and later ones tend to follow from it, so a message already
    // there stays. The result is always false, which lets a caller report and return in one
    // statement.
    if (out.error.empty()) out.error = what + ": " + std::strerror(error);
    return false;
}

std::string Folder(const std::string& path) {
    // The slash is kept so that a name can be appended directly: "a/b.png" gives "a/", and "b.png"
    // gives "", the current folder.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file that path names once its symbolic links are followed (the last
// one may name a file that does not exist yet); false with errno set.
bool FollowLinks(const std::string& path, std::string* target) {
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        // A failing lstat ends the chain as well: a name that is not there yet is a valid target
        // to create.
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = at;
            return true;
        }
        if (links == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::string content(4096, '\0');
        const ssize_t n = ::readlink(at.c_str(), content.data(), content.size());
        if (n < 0) return false;
        // readlink writes no terminating zero and returns the length, so the string is cut to it.
        content.resize(static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: "out/a.png" pointing to
        // "b.png" leads to "out/b.png".
        at = content[0] == '/' ? content : Folder(at) + content;
    }
}

// A short hidden name in folder, so that the longest valid output name still
// has a valid temporary beside it.
std::string TempName(const std::string& folder) {
    static std::mt19937 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + ".vidro-";
    for (int i = 0; i < 8; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Repeats until all bytes are out, since one call may take just a part of them. With an offset,
// pwrite leaves the file position alone, so that later plain writes still append at the end.
bool WriteFully(int fd, const unsigned char* data, size_t size, off_t* offset) {
    while (size > 0) {
        const ssize_t n =
            offset != nullptr ? ::pwrite(fd, data, size, *offset) : ::write(fd, data, size);
        // Interrupted before a byte was taken: the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A result of zero sets no errno, yet the callers build their message from it.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        if (offset != nullptr) *offset += n;
    }
    return true;
}

bool Flush(OutputFile& out) {
    if (!out.error.empty()) return false;
    if (out.buffer.empty()) return true;
    if (!WriteFully(out.fd, out.buffer.data(), out.buffer.size(), nullptr)) {
        return Fail(out, "cannot write '" + out.path + "'", errno);
    }
    out.buffer.clear();
    return true;
}

// Gives the unnamed file of fd the name target: directly when target does
// not exist, else under a temporary name renamed over it. No signal can
// stop it halfway, which would leave the temporary name behind.
bool LinkIntoPlace(int fd, const std::string& target) {
    sigset_t all, old;
    sigfillset(&all);
    // A signal that arrives from here on stays pending until the old mask is back, when the name
    // is either in place or removed again.
    pthread_sigmask(SIG_BLOCK, &all, &old);
    char self[64];
    // This entry is a symbolic link to the open file. AT_SYMLINK_FOLLOW makes linkat link the file
    // behind it, not the entry.
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    auto link = [&](const std::string& name) {
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        // Without /proc, the file itself (a privilege some processes hold).
        return errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    };
    // linkat does not replace an existing name. EEXIST therefore means that there is an old file,
    // and the replacing has to be done by rename, which swaps it in one step.
    bool ok = link(target);
    if (!ok && errno == EEXIST) {
        for (int tries = 0; tries < 100 && !ok; ++tries) {
            const std::string temp = TempName(Folder(target));
            if (!link(temp)) {
                // Only a name already taken is worth another try, with new letters; other errors
                // would come back.
                if (errno == EEXIST) continue;
                break;
            }
            ok = ::rename(temp.c_str(), target.c_str()) == 0;
            // unlink may change errno, and the caller has to report why rename failed.
            const int error = errno;
            if (!ok) ::unlink(temp.c_str());
            errno = error;
            break;
        }
    }
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return ok;
}

}  // namespace

OutputCheck CheckOutput(const std::string& path, const std::string& input, std::string* error) {
    struct stat output {};
    if (::stat(path.c_str(), &output) != 0) {
        if (errno != ELOOP) return OutputCheck::Usable;  // BeginOutput says what is wrong
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return OutputCheck::NotWritable;
    }
    if (S_ISDIR(output.st_mode)) {
        *error = "cannot write '" + path + "': " + std::strerror(EISDIR);
        return OutputCheck::NotWritable;
    }
    struct stat in {};
    // Two paths can name one file through links, so device and inode are compared, not the names.
    // Standard input has no path and is looked up by its descriptor.
    const int got = input == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(input.c_str(), &in);
    // (A device, /dev/null say, may be both: it is written, not replaced.)
    if (got == 0 && !S_ISCHR(output.st_mode) && in.st_dev == output.st_dev &&
        in.st_ino == output.st_ino) {
        *error = "'" + path + "' is the input file; it would be overwritten";
        return OutputCheck::IsInput;
    }
    return OutputCheck::Usable;
}

bool SameOutput(const std::string& a, const std::string& b) {
    std::string first, second;
    if (!FollowLinks(a, &first) || !FollowLinks(b, &second)) return false;
    struct stat one {};
    struct stat other {};
    // Files that exist are compared by device and inode, which also finds hard links. If either is
    // missing, the names decide below.
    if (::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0)
        return !S_ISCHR(one.st_mode) && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
    // Not there yet: the same name, however written.
    std::error_code failedFirst, failedSecond;
    // Made absolute and normalised, "x/../b.png" and "b.png" come out equal.
    const auto x = std::filesystem::absolute(first, failedFirst).lexically_normal();
    const auto y = std::filesystem::absolute(second, failedSecond).lexically_normal();
    return !failedFirst && !failedSecond && x == y;
}

bool BeginOutput(OutputFile& out, const std::string& path, bool allowUnnamed) {
    out.path = path;
    if (path.empty() || path.back() == '/') {
        return Fail(out, "cannot write '" + path + "'", EISDIR);
    }
    if (!FollowLinks(path, &out.target)) return Fail(out, "cannot write '" + path + "'", errno);
    struct stat existing {};
    if (::stat(out.target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return Fail(out, "cannot write '" + path + "'", EISDIR);
        if (!S_ISREG(existing.st_mode)) {
            // A FIFO without a reader is said at once, not waited for.
            const int fd = ::open(out.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            // Opened with O_NONBLOCK, a FIFO that nobody reads fails here. The flag is cleared
            // after a successful open, so that later writes wait for a slow reader.
            if (fd < 0) return Fail(out, "cannot write '" + path + "'", errno);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            out.fd = fd;
            out.direct = true;
            out.buffer.reserve(kBufferSize);
            return true;
        }
        out.mode = existing.st_mode & 07777;  // what the user set stays
    } else if (errno == ENAMETOOLONG) {
        // A name no folder can hold is said now, not after the rendering.
        return Fail(out, "cannot write '" + path + "'", errno);
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        out.mode = 0666 & ~mask;
    }
    // The temporary file goes into the target's own folder because link and rename do not work
    // across file systems.
    const std::string folder = Folder(out.target);
    int fd = -1;
    // LinkIntoPlace names the unnamed file through /proc, so without it a named file is used from
    // the start.
    if (allowUnnamed && ::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // A file system without unnamed files gets a named one.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Fail(out, "cannot write '" + path + "'", errno);
        }
    }
    if (fd < 0) {
        std::string temp = TempName(folder);
        // mkostemp wants six X at the end and fills them in with a name that is free. Two of the
        // random letters stay before them.
        temp.replace(temp.size() - 6, 6, "XXXXXX");
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return Fail(out, "cannot write '" + path + "'", errno);
        out.tempPath = temp;
        SetPendingTemp(temp);
    }
    out.fd = fd;
    out.buffer.reserve(kBufferSize);
    return true;
}

bool WriteOutput(OutputFile& out, const void* data, size_t size) {
    if (!out.error.empty()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 60000 bytes waiting, 10000 more would pass 65536: the buffer is flushed and then takes
    // them. A block of 70000 is written straight from the caller's memory after the flush, which
    // keeps the order of the bytes.
    if (out.buffer.size() + size > kBufferSize) {
        if (!Flush(out)) return false;
        if (size > kBufferSize) {
            if (!WriteFully(out.fd, bytes, size, nullptr)) {
                return Fail(out, "cannot write '" + out.path + "'", errno);
            }
            return true;
        }
    }
    out.buffer.insert(out.buffer.end(), bytes, bytes + size);
    return true;
}

bool PatchOutput(OutputFile& out, uint64_t offset, const void* data, size_t size) {
    // The bytes to be overwritten may still be in the buffer, and must reach the file before the
    // patch does.
    if (!Flush(out)) return false;
    off_t at = static_cast<off_t>(offset);
    if (!WriteFully(out.fd, static_cast<const unsigned char*>(data), size, &at)) {
        return Fail(out, "cannot write '" + out.path + "'", errno);
    }
    return true;
}

bool CommitOutput(OutputFile& out) {
    if (!Flush(out)) return false;
    if (out.direct) {
        const int fd = out.fd;
        // Cleared before the result of close is looked at, so that AbandonOutput does not close
        // the descriptor a second time.
        out.fd = -1;
        if (::close(fd) != 0) return Fail(out, "cannot write '" + out.path + "'", errno);
        return true;
    }
    // The mode and the sync come before the name: the output appears with its final permissions,
    // and when syncing is on its data is on the disk by then.
    if (::fchmod(out.fd, out.mode) != 0 || (out.sync && ::fsync(out.fd) != 0)) {
        return Fail(out, "cannot write '" + out.path + "'", errno);
    }
    if (out.tempPath.empty()) {
        if (!LinkIntoPlace(out.fd, out.target)) {
            return Fail(out, "cannot replace '" + out.path + "'", errno);
        }
    } else if (::rename(out.tempPath.c_str(), out.target.c_str()) != 0) {
        return Fail(out, "cannot replace '" + out.path + "'", errno);
    }
    // The temporary name is gone after the rename. Forgetting it here keeps a later AbandonOutput
    // or signal from unlinking it.
    out.tempPath.clear();
    g_pendingTemp[0] = '\0';
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return Fail(out, "cannot write '" + out.path + "'", errno);
    return true;
}

void AbandonOutput(OutputFile& out) {
    if (out.fd >= 0) ::close(out.fd);
    out.fd = -1;
    // An unnamed file vanishes when its descriptor is closed. tempPath is empty for it, and for a
    // device or FIFO, which is just closed.
    if (!out.tempPath.empty()) ::unlink(out.tempPath.c_str());
    out.tempPath.clear();
    g_pendingTemp[0] = '\0';
    out.buffer.clear();
}
