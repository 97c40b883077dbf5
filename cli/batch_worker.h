// What --export-all and its worker processes say to each other over a
// stream socket: the batch sends a job (where the output and its thumbnail
// go, and the word that opens the input); the worker exports it and answers
// with the exit status and the length it made, then waits for the next job.
// A worker ends when the batch closes its end.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "cli/options.h"

struct BatchJob {
    std::string output;     // the file to write
    std::string thumbnail;  // the last picture as PNG; empty: none
    std::string word;       // a file, FOLDER/FILE or ARCHIVE::MEMBER, as bytes
};

struct BatchResult {
    int32_t status = 1;         // as the export's exit status
    int64_t lengthMicros = -1;  // the animation's length; -1: a picture or a page
};

// The command line of one job: the batch's options, exporting the job's
// word to its output (thumbnail and all), quietly and without a sync of its
// own (the batch syncs the outputs together).
inline CommandLine BatchJobLine(const CommandLine& batch, const BatchJob& job) {
    CommandLine line = batch;
    line.mode = Mode::Export;
    line.file = job.word;
    line.output = job.output;
    line.thumbnail = job.thumbnail;
    line.quiet = true;
    line.syncOutput = false;
    return line;
}

namespace batch_wire {

inline bool SendAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool ReceiveAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, bytes, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool SendText(int fd, const std::string& text) {
    const uint32_t size = static_cast<uint32_t>(text.size());
    return SendAll(fd, &size, sizeof size) && SendAll(fd, text.data(), text.size());
}

inline bool ReceiveText(int fd, std::string* text) {
    uint32_t size = 0;
    if (!ReceiveAll(fd, &size, sizeof size) || size > (1u << 20)) return false;
    text->resize(size);
    return ReceiveAll(fd, text->data(), size);
}

}  // namespace batch_wire

inline bool SendBatchJob(int fd, const BatchJob& job) {
    return batch_wire::SendText(fd, job.output) && batch_wire::SendText(fd, job.thumbnail) &&
           batch_wire::SendText(fd, job.word);
}

// False at the end of the batch (the socket closed) or on a broken message.
inline bool ReceiveBatchJob(int fd, BatchJob* job) {
    return batch_wire::ReceiveText(fd, &job->output) &&
           batch_wire::ReceiveText(fd, &job->thumbnail) && batch_wire::ReceiveText(fd, &job->word);
}

inline bool SendBatchResult(int fd, const BatchResult& result) {
    return batch_wire::SendAll(fd, &result.status, sizeof result.status) &&
           batch_wire::SendAll(fd, &result.lengthMicros, sizeof result.lengthMicros);
}

// False when the worker has gone (it ended, or was killed, during the job).
inline bool ReceiveBatchResult(int fd, BatchResult* result) {
    return batch_wire::ReceiveAll(fd, &result->status, sizeof result->status) &&
           batch_wire::ReceiveAll(fd, &result->lengthMicros, sizeof result->lengthMicros);
}
