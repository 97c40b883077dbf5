// Reading an animation file as a buffered text stream: every CR is removed
// wherever it stands, a Ctrl-Z byte ends the file, and lines come in pieces of
// at most 1023 bytes up to and including the first LF. Memory use does not
// depend on the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextStream;
struct stat;

inline constexpr int kLineBufferSize = 1024;  // 1023 bytes and a NUL
// What the reads return while a pipe has nothing to hand on yet.
inline constexpr int kTextLineLater = -2;

// Opens path for reading ("-": standard input); nullptr with errno set when
// that fails.
TextStream* OpenTextStream(const char* path);
// Opens a file to play ("-": standard input) without ever waiting: a FIFO without a writer opens
// at once, and a pipe that has nothing to read yet makes the reads return
// kTextLineLater instead of blocking. Holds an exclusive flock lock while
// open, so that a file another program has locked fails with EWOULDBLOCK.
// nullptr with errno set when that fails.
TextStream* OpenPlayedFile(const char* path);
// 0 when the open descriptor fd is a file to play, else the errno that says
// why not: a directory opens for reading but is no file (EISDIR); with lock,
// another program holds an exclusive flock lock (EWOULDBLOCK), which is then
// taken and held while fd is open. *info is what fstat says of fd.
int CheckFileToPlay(int fd, bool lock, struct stat* info);
// What a failed OpenPlayedFile says: "Open error: 'PATH': the reason".
std::string OpenErrorText(const std::string& path, int error);
std::string OpenErrorText(const std::string& path, const std::string& reason);
// The reason for errno error: EWOULDBLOCK from the lock says who holds it.
std::string OpenErrorReason(int error);
// True while the stream is a FIFO that no writer has opened.
bool TextStreamWaitsForWriter(const TextStream* stream);
// Takes over an open descriptor (closed by CloseTextStream).
TextStream* TextStreamFromDescriptor(int fd);
// Reads from memory that outlives the stream.
TextStream* TextStreamFromMemory(const uint8_t* data, size_t size);
// Reads bytes that it keeps. heldFd (or -1) is closed with the stream, so
// that a lock on the file the bytes came from lasts as long as the stream.
TextStream* TextStreamFromBytes(std::vector<uint8_t> bytes, int heldFd);
void CloseTextStream(TextStream* stream);

// Reads the next piece into buffer (kLineBufferSize bytes), NUL-terminated.
// Returns the number of bytes read (a NUL read from the file counts), -1 at
// the end of the file or on a read error, or kTextLineLater from a pipe
// opened by OpenPlayedFile that has no whole piece yet (what it has is kept).
int ReadTextLine(TextStream* stream, char* buffer);
// The same piece without a copy: *line points into the stream's own buffer,
// NUL-terminated, and stays valid until the next call on the stream.
int NextTextLine(TextStream* stream, const char** line);
// Reads the file (or the memory) at most bytes at a time, 1 up to the usual
// 64 KB; tests use it to make pieces cross the reads.
void SetTextStreamReadSize(TextStream* stream, size_t bytes);
// Back to the first byte, end-of-file state cleared (also after a Ctrl-Z).
void RewindTextStream(TextStream* stream);
// Goes to position (a TextStreamPosition this stream or another reader of
// the same file reported: where a line ended), end-of-file state cleared;
// false when the file cannot be repositioned (a pipe), the stream then
// unchanged.
bool SeekTextStream(TextStream* stream, uint64_t position);
// The number of bytes consumed from the underlying file so far, CRs included.
uint64_t TextStreamPosition(const TextStream* stream);
// The bytes of the file (or the memory) in all; 0 when that is not known.
uint64_t TextStreamSize(const TextStream* stream);
