#include "export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 16;

// The temporary file of the export in progress, for the signal handler; an
// interrupted export removes it before the process ends.
char g_pendingTemp[4096];

extern "C" void RemovePendingTemp(int signal) {
    if (g_pendingTemp[0] != '\0') ::unlink(g_pendingTemp);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void SetPendingTemp(const std::string& path) {
    if (path.size() >= sizeof g_pendingTemp) return;
    std::memcpy(g_pendingTemp, path.c_str(), path.size() + 1);
    static bool installed = false;
    if (!installed) {
        installed = true;
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            if (std::signal(s, RemovePendingTemp) == SIG_IGN) std::signal(s, SIG_IGN);
        }
    }
}

bool Fail(OutputFile& out, const std::string& what, int error) {
    if (out.error.empty()) out.error = what + ": " + std::strerror(error);
    return false;
}

bool WriteFully(int fd, const unsigned char* data, size_t size, off_t* offset) {
    while (size > 0) {
        const ssize_t n =
            offset != nullptr ? ::pwrite(fd, data, size, *offset) : ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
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

}  // namespace

bool BeginOutput(OutputFile& out, const std::string& path) {
    out.path = path;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return Fail(out, "cannot write '" + path + "'", EISDIR);
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(out, "cannot write '" + path + "'", errno);
    out.fd = fd;
    out.tempPath = temp;
    SetPendingTemp(temp);
    out.buffer.reserve(kBufferSize);
    return true;
}

bool WriteOutput(OutputFile& out, const void* data, size_t size) {
    if (!out.error.empty()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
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
    if (!Flush(out)) return false;
    off_t at = static_cast<off_t>(offset);
    if (!WriteFully(out.fd, static_cast<const unsigned char*>(data), size, &at)) {
        return Fail(out, "cannot write '" + out.path + "'", errno);
    }
    return true;
}

bool CommitOutput(OutputFile& out) {
    if (!Flush(out)) return false;
    // mkstemp makes the file private; the output gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(out.fd, 0666 & ~mask) != 0 || ::fsync(out.fd) != 0) {
        return Fail(out, "cannot write '" + out.path + "'", errno);
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return Fail(out, "cannot write '" + out.path + "'", errno);
    if (::rename(out.tempPath.c_str(), out.path.c_str()) != 0) {
        return Fail(out, "cannot replace '" + out.path + "'", errno);
    }
    out.tempPath.clear();
    g_pendingTemp[0] = '\0';
    return true;
}

void AbandonOutput(OutputFile& out) {
    if (out.fd >= 0) ::close(out.fd);
    out.fd = -1;
    if (!out.tempPath.empty()) ::unlink(out.tempPath.c_str());
    out.tempPath.clear();
    g_pendingTemp[0] = '\0';
    out.buffer.clear();
}
