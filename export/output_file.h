// The file an export writes. Everything goes to a temporary file in the
// folder of the output, which replaces the output only when the export has
// succeeded; a failed or interrupted export leaves the output as it was and
// no temporary file behind. Where the file system allows, the temporary file
// has no name until it takes the output's, so that even a process killed
// outright leaves nothing. An output that is a device or a FIFO is written
// in place (it holds no file to keep).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OutputFile {
    std::string path;      // the output as named
    std::string target;    // the file replaced: the output, or what its symbolic link names
    std::string tempPath;  // the named temporary file, when no unnamed one could be made
    int fd = -1;
    // Written in place: an output that is a device or a FIFO (/dev/null, a
    // pipe) takes the bytes as they come and is never replaced by a file.
    bool direct = false;
    mode_t mode = 0;  // the permissions the output gets
    std::vector<unsigned char> buffer;
    std::string error;  // the first failure, for the message
    // Committing syncs the file to the disk first; a batch of many files
    // syncs its folder once instead, before its index names them.
    bool sync = true;
};

// What stands where the output goes, checked before any work.
enum class OutputCheck {
    Usable,       // nothing, or a file that may be replaced
    IsInput,      // the input itself, under this or another name
    NotWritable,  // a directory, a loop of links and the like; error says why
};
// input is the input's path, "-" for standard input.
OutputCheck CheckOutput(const std::string& path, const std::string& input, std::string* error);
// Whether two outputs would be written to one file (a device, /dev/null
// say, may take both).
bool SameOutput(const std::string& a, const std::string& b);

// Creates the temporary file; false with error set when that fails.
// allowUnnamed false always makes a named one, as on file systems without
// unnamed files.
bool BeginOutput(OutputFile& out, const std::string& path, bool allowUnnamed = true);
// Buffered writing; false once anything has failed.
bool WriteOutput(OutputFile& out, const void* data, size_t size);
// Overwrites bytes already written (flushing the buffer first).
bool PatchOutput(OutputFile& out, uint64_t offset, const void* data, size_t size);
// Flushes, syncs (unless told not to) and puts the temporary file in the
// output's place.
bool CommitOutput(OutputFile& out);
// Removes the temporary file; safe to call more than once.
void AbandonOutput(OutputFile& out);
