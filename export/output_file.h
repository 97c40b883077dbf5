// The file an export writes. Everything goes to a temporary file in the
// folder of the output, which replaces the output only when the export has
// succeeded; a failed or interrupted export leaves the output as it was and
// no temporary file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OutputFile {
    std::string path;      // the output as named
    std::string tempPath;  // empty when no temporary file exists
    int fd = -1;
    std::vector<unsigned char> buffer;
    std::string error;  // the first failure, for the message
};

// Creates the temporary file; false with error set when that fails.
bool BeginOutput(OutputFile& out, const std::string& path);
// Buffered writing; false once anything has failed.
bool WriteOutput(OutputFile& out, const void* data, size_t size);
// Overwrites bytes already written (flushing the buffer first).
bool PatchOutput(OutputFile& out, uint64_t offset, const void* data, size_t size);
// Flushes, syncs and renames the temporary file over the output.
bool CommitOutput(OutputFile& out);
// Removes the temporary file; safe to call more than once.
void AbandonOutput(OutputFile& out);
