// The reader, from memory and from a file: CRs removed anywhere, Ctrl-Z as
// the end, pieces of at most 1023 bytes up to and including the first LF,
// rewinding, and the NUL that the interpreter stops at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/interpret_line.h"
#include "playback/text_stream.h"
#include "test_support.h"

namespace {

// The pieces that ReadTextLine yields until the end, each as its bytes;
// with inPlace, the pieces that NextTextLine hands out in the stream's own
// buffer instead.
std::vector<std::string> Pieces(TextStream* s, bool inPlace = false) {
    std::vector<std::string> out;
    char buffer[kLineBufferSize];
    for (;;) {
        const char* piece = buffer;
        const int n = inPlace ? NextTextLine(s, &piece) : ReadTextLine(s, buffer);
        if (n < 0) break;
        EXPECT_LE(n, kLineBufferSize - 1);
        EXPECT_EQ(piece[n], '\0');
        out.emplace_back(piece, static_cast<size_t>(n));
        if (out.size() > 10000) break;
    }
    return out;
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        char name[] = "/tmp/vidro-reader-XXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

using Lines = std::vector<std::string>;
using namespace std::string_literals;

const std::string kLong(1500, 'x');

const struct {
    const char* name;
    std::string file;
    Lines pieces;
} kCases[] = {
    {"empty", "", {}},
    {"lines with LF", "ab\ncd\n", {"ab\n", "cd\n"}},
    {"last line without LF", "ab\ncd", {"ab\n", "cd"}},
    {"only LF", "\n\n", {"\n", "\n"}},
    {"CR-LF becomes LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
    {"CR inside and alone", "a\rb\r\r\nc\r", {"ab\n", "c"}},
    {"only CRs", "\r\r\r", {}},
    {"CR between pieces", "ab\n\r\rcd\n", {"ab\n", "cd\n"}},
    {"Ctrl-Z ends the file",
     "ab\ncd\x1a"
     "ef\ngh\n",
     {"ab\n", "cd"}},
    {"Ctrl-Z at a line start",
     "ab\n\x1a"
     "cd\n",
     {"ab\n"}},
    {"Ctrl-Z first",
     "\x1a"
     "ab\n",
     {}},
    {"NUL is read like any byte", "a\0b\n"s, {"a\0b\n"s}},
    {"other controls stay", "\x1b[m\t\x07\x7f\n", {"\x1b[m\t\x07\x7f\n"}},
    {"1022 bytes and LF in one piece",
     std::string(1022, 'y') + "\n",
     {std::string(1022, 'y') + "\n"}},
    {"1023 bytes then LF alone", std::string(1023, 'y') + "\n", {std::string(1023, 'y'), "\n"}},
    {"long line in pieces",
     kLong + "\nz\n",
     {kLong.substr(0, 1023), kLong.substr(1023) + "\n", "z\n"}},
    {"CRs do not count against the limit",
     std::string(1022, 'y') + "\r\r\r\ry\n",
     {std::string(1023, 'y'), "\n"}},
    {"3000 bytes without LF",
     std::string(3000, 'q'),
     {std::string(1023, 'q'), std::string(1023, 'q'), std::string(954, 'q')}},
};

TEST(TextStream, PiecesFromMemoryAndFromAFile) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto* data = reinterpret_cast<const uint8_t*>(c.file.data());
        TextStream* memory = TextStreamFromMemory(data, c.file.size());
        EXPECT_EQ(Pieces(memory), c.pieces);
        // The end stays the end.
        char buffer[kLineBufferSize];
        EXPECT_EQ(ReadTextLine(memory, buffer), -1);
        CloseTextStream(memory);

        TempFile file(c.file);
        TextStream* stream = OpenTextStream(file.path());
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(Pieces(stream), c.pieces);
        EXPECT_EQ(ReadTextLine(stream, buffer), -1);
        CloseTextStream(stream);
    }
}

// The pieces are made in place, bytes moved over the CRs and a NUL put
// behind, also when a piece, a CR-LF or a Ctrl-Z straddles two reads.
TEST(TextStream, SamePiecesInPlaceAndWhateverTheReadsBring) {
    for (const auto& c : kCases) {
        for (size_t readSize : {1, 2, 3, 7, 1024, 65536}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(readSize));
            const auto* data = reinterpret_cast<const uint8_t*>(c.file.data());
            for (bool inPlace : {false, true}) {
                TextStream* memory = TextStreamFromMemory(data, c.file.size());
                SetTextStreamReadSize(memory, readSize);
                EXPECT_EQ(Pieces(memory, inPlace), c.pieces);
                CloseTextStream(memory);
            }
            TempFile file(c.file);
            TextStream* stream = OpenTextStream(file.path());
            ASSERT_NE(stream, nullptr);
            SetTextStreamReadSize(stream, readSize);
            EXPECT_EQ(Pieces(stream, true), c.pieces);
            CloseTextStream(stream);
        }
    }
}

TEST(TextStream, RewindStartsAgainAlsoAfterCtrlZ) {
    const std::string bytes =
        "one\r\ntwo\x1a"
        "three\n";
    TempFile file(bytes);
    TextStream* streams[] = {
        TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        OpenTextStream(file.path()),
    };
    for (TextStream* s : streams) {
        ASSERT_NE(s, nullptr);
        char buffer[kLineBufferSize];
        ASSERT_EQ(ReadTextLine(s, buffer), 4);
        RewindTextStream(s);  // in the middle
        EXPECT_EQ(Pieces(s), (Lines{"one\n", "two"}));
        RewindTextStream(s);  // after the Ctrl-Z
        EXPECT_EQ(Pieces(s), (Lines{"one\n", "two"}));
        CloseTextStream(s);
    }
}

TEST(TextStream, PositionCountsTheBytesOfTheFileTaken) {
    const std::string bytes = "ab\r\ncd\r\r\n" + std::string(1500, 'y') +
                              "\n\x1a"
                              "junk";
    TempFile file(bytes);
    TextStream* s = OpenTextStream(file.path());
    ASSERT_NE(s, nullptr);
    char buffer[kLineBufferSize];
    const uint64_t after[] = {4, 9, 9 + 1023, 9 + 1501};
    for (uint64_t position : after) {
        ASSERT_GE(ReadTextLine(s, buffer), 0);
        EXPECT_EQ(TextStreamPosition(s), position);
    }
    EXPECT_EQ(ReadTextLine(s, buffer), -1);
    EXPECT_LE(TextStreamPosition(s), bytes.size());
    RewindTextStream(s);
    EXPECT_EQ(TextStreamPosition(s), 0u);
    CloseTextStream(s);
}

TEST(TextStream, LongFileCrossesTheReadBuffer) {
    // Lines of varying length with CR-LF ends, well beyond any one read.
    std::string file;
    Lines expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string line(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        file += line + "\r\n";
        expected.push_back(line + "\n");
    }
    TempFile temp(file);
    TextStream* s = OpenTextStream(temp.path());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Pieces(s), expected);
    CloseTextStream(s);
}

TEST(TextStream, OpenFailsWithReason) {
    errno = 0;
    EXPECT_EQ(OpenTextStream("/nonexistent/vidro/file.esc"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // A directory opens but cannot be read; it must not pass for an empty file.
    errno = 0;
    EXPECT_EQ(OpenTextStream("/tmp"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

// A FIFO read for playing never blocks: without a writer it opens at once
// and waits; a writer that goes quiet gives "later", with the piece so far
// kept (and its bytes counted once) until its LF comes; the writer's end is
// the end of the file.
TEST(TextStream, AFifoIsReadWithoutWaiting) {
    char dir[] = "/tmp/vidro-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/f.esc";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    TextStream* s = OpenPlayedFile(path.c_str());
    ASSERT_NE(s, nullptr);
    char line[kLineBufferSize];
    EXPECT_TRUE(TextStreamWaitsForWriter(s));
    EXPECT_EQ(ReadTextLine(s, line), kTextLineLater);
    const int writer = open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    auto send = [&](const std::string& bytes) {
        ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    EXPECT_EQ(ReadTextLine(s, line), kTextLineLater);
    EXPECT_FALSE(TextStreamWaitsForWriter(s));
    send("ab\r");
    EXPECT_EQ(ReadTextLine(s, line), kTextLineLater);
    EXPECT_EQ(ReadTextLine(s, line), kTextLineLater);
    send("c\r\nde");
    EXPECT_EQ(ReadTextLine(s, line), 4);
    EXPECT_STREQ(line, "abc\n");
    EXPECT_EQ(TextStreamPosition(s), 6u);
    EXPECT_EQ(ReadTextLine(s, line), kTextLineLater);
    close(writer);
    EXPECT_EQ(ReadTextLine(s, line), 2);
    EXPECT_STREQ(line, "de");
    EXPECT_EQ(ReadTextLine(s, line), -1);
    EXPECT_EQ(TextStreamPosition(s), 8u);
    CloseTextStream(s);
    unlink(path.c_str());
    rmdir(dir);
}

TEST(TextStream, APlayedFileIsLockedAndAFailureSaysWhy) {
    TempFile file("x\n");
    TextStream* s = OpenPlayedFile(file.path());
    ASSERT_NE(s, nullptr);
    errno = 0;
    EXPECT_EQ(OpenPlayedFile(file.path()), nullptr);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(OpenErrorText("a.esc", errno),
              "Open error: 'a.esc': another program holds it locked");
    CloseTextStream(s);
    for (const char* path : {"/nonexistent/vidro/file.esc", "/tmp"}) {
        errno = 0;
        EXPECT_EQ(OpenPlayedFile(path), nullptr);
        EXPECT_EQ(errno, path[1] == 'n' ? ENOENT : EISDIR);
    }
    EXPECT_EQ(OpenErrorText("b.esc", ENOENT), "Open error: 'b.esc': No such file or directory");
    // A device read without waiting still has an end.
    TextStream* null = OpenPlayedFile("/dev/null");
    ASSERT_NE(null, nullptr);
    char line[kLineBufferSize];
    EXPECT_EQ(ReadTextLine(null, line), -1);
    EXPECT_FALSE(TextStreamWaitsForWriter(null));
    CloseTextStream(null);
}

TEST(TextStream, InterpreterStopsAtTheNulOfAPiece) {
    const std::string bytes = "AB\0CD\nEF\n"s;
    TextStream* s =
        TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    FreshScreen();
    char buffer[kLineBufferSize];
    ASSERT_EQ(ReadTextLine(s, buffer), 6);
    InterpretLine(RecordingWindow(), buffer);
    EXPECT_EQ(RowBytes(0), "AB");
    EXPECT_EQ(g_terminal.cursorRow, 0);
    EXPECT_EQ(g_terminal.cursorCol, 2);
    ASSERT_EQ(ReadTextLine(s, buffer), 3);
    InterpretLine(RecordingWindow(), buffer);
    EXPECT_EQ(RowBytes(0), "ABEF");
    EXPECT_EQ(g_terminal.cursorRow, 1);
    CloseTextStream(s);
}

}  // namespace
