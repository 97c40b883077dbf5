// Reading an animation file as a buffered text stream: every CR is removed
// wherever it stands, a Ctrl-Z byte ends the file, and lines come in pieces of
// at most 1023 bytes up to and including the first LF. Memory use does not
// depend on the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextStream;

inline constexpr int kLineBufferSize = 1024;  // 1023 bytes and a NUL

// Opens path for reading; nullptr with errno set when that fails.
TextStream* OpenTextStream(const char* path);
// Takes over an open descriptor (closed by CloseTextStream).
TextStream* TextStreamFromDescriptor(int fd);
// Reads from memory that outlives the stream.
TextStream* TextStreamFromMemory(const uint8_t* data, size_t size);
void CloseTextStream(TextStream* stream);

// Reads the next piece into buffer (kLineBufferSize bytes), NUL-terminated.
// Returns the number of bytes read (a NUL read from the file counts), or -1
// at the end of the file or on a read error.
int ReadTextLine(TextStream* stream, char* buffer);
// The same piece without a copy: *line points into the stream's own buffer,
// NUL-terminated, and stays valid until the next call on the stream.
int NextTextLine(TextStream* stream, const char** line);
// Reads the file (or the memory) at most bytes at a time, 1 up to the usual
// 64 KB; tests use it to make pieces cross the reads.
void SetTextStreamReadSize(TextStream* stream, size_t bytes);
// Back to the first byte, end-of-file state cleared (also after a Ctrl-Z).
void RewindTextStream(TextStream* stream);
// The number of bytes consumed from the underlying file so far, CRs included.
uint64_t TextStreamPosition(const TextStream* stream);
