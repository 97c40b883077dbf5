// Choosing and opening the animation file: the dialog record, the command
// line, the exclusive open, "Open error", and "File Change".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "shell/file_selection.h"
#include "tests/collection/archive_fixtures.h"
#include "tests/shell/shell_platform.h"

namespace {

using Lines = std::vector<std::string>;

// Each test sets the title and path in g_player, directly, through FileFromCommandLine or through
// the dialog's answer, then opens and compares the recorded platform calls and the lines read.
// g_player is global, so SetUp resets it, or one test's title and path would reach the next.
class FileSelection : public ::testing::Test {
protected:
    TempDir dir;
    HWND window = nullptr;
    void SetUp() override {
        UseShellPlatform();
        window = RecordingWindow();
        g_player = PlayerState{};
    }
    void TearDown() override {
        // Runs with a null stream too, after tests that opened nothing. A test that closes the
        // stream itself has to null the pointer, or it would be closed a second time here.
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
    }
    // The dialog answers OK with path (and its file name), or Cancel for "".
    void AnswerDialog(const std::string& path) {
        // The lambda is kept in the recording state and called after this method has returned, so
        // it holds path by value.
        Recording().openFileName = [path](OPENFILENAME* record) -> BOOL {
            if (path.empty()) return FALSE;
            *record->lpstrFile = path;
            *record->lpstrFileTitle = std::filesystem::path(path).filename().string();
            return TRUE;
        };
    }
    std::string FirstLine() {
        // Takes the next line from wherever the stream stands, so a second call gives the second
        // line. A negative result, when there is no line to give, becomes "".
        char line[kLineBufferSize];
        return ReadTextLine(g_player.file, line) >= 0 ? line : "";
    }
};

TEST_F(FileSelection, DialogOffersEscFilesFirstAndExistingFilesOnly) {
    g_player.path = "/somewhere/current.esc";
    Recording().openFileName = [](OPENFILENAME* record) -> BOOL {
        EXPECT_EQ(record->hwndOwner, RecordingWindow());
        // The two filters first, then archives.
        const std::string filter =
            "(*.ESC)\0*.ESC\0(*.*)\0*.*\0(Archives)\0"
            "*.LZH;*.LHA;*.LZS;*.PMA;*.ZIP\0\0";
        EXPECT_EQ(std::string(record->lpstrFilter, filter.size()), filter);
        // The Windows filter index counts from 1, so this preselects the first pair.
        EXPECT_EQ(record->nFilterIndex, 1u);
        EXPECT_EQ(*record->lpstrFile, "/somewhere/current.esc");  // starts from the current file
        // The dialog writes the chosen name straight into the player's title, which is why
        // AnswerDialog has to fill lpstrFileTitle as well as lpstrFile.
        EXPECT_EQ(record->lpstrFileTitle, &g_player.title);
        EXPECT_EQ(record->lpstrInitialDir, nullptr);
        EXPECT_STREQ(record->lpstrTitle, "VIDRO");
        EXPECT_EQ(record->Flags, 0x1804u);
        return FALSE;
    };
    ChooseFile(window);
    EXPECT_EQ(RecordedCalls("GetOpenFileName").size(), 1u);
    EXPECT_EQ(g_player.path, "/somewhere/current.esc");  // Cancel leaves it
}

TEST_F(FileSelection, CommandLineFileOpensByItsOwnNameAndShowsUpperCase) {
    dir.Write("demo.esc", "first\n");
    const auto kept = std::filesystem::current_path();
    // The relative name is resolved against the directory current at this moment. The old
    // directory is back before the open, so the open succeeds only if the stored path is already
    // absolute.
    std::filesystem::current_path(dir.path);
    FileFromCommandLine("demo.esc");
    std::filesystem::current_path(kept);
    EXPECT_EQ(g_player.title, "demo.esc");
    EXPECT_EQ(g_player.path, dir.path + "/demo.esc");
    ASSERT_TRUE(OpenChosenFile(window));
    EXPECT_EQ(RecordedCalls(), (Lines{"SetWindowText \"VIDRO - DEMO.ESC\""}));
    EXPECT_EQ(FirstLine(), "first\n");
}

TEST_F(FileSelection, LongNamesAreHeldWhole) {
    // 120 + 16 = 136 bytes, still under the usual Linux limit of 255 bytes for a name, so the file
    // can be created.
    const std::string name = std::string(120, 'x') + " with blanks.esc";
    g_player.title = name;
    g_player.path = dir.Write(name, "");
    ASSERT_TRUE(OpenChosenFile(window));
    EXPECT_EQ(RecordedCalls("SetWindowText"),
              (Lines{"SetWindowText \"VIDRO - " + std::string(120, 'X') + " WITH BLANKS.ESC\""}));
}

TEST_F(FileSelection, ShiftJisNameIsShownDecoded) {
    // The trail byte 0x66 is also ASCII "f". Upper-casing byte by byte would make it 0x46 and
    // change the character.
    g_player.title = "\x83\x66\x83\x82.esc";  // デモ
    g_player.path = dir.Write(g_player.title, "");
    ASSERT_TRUE(OpenChosenFile(window));
    // The recorded call spells bytes outside ASCII as \xNN, hence the doubled backslashes: three
    // UTF-8 bytes for each of the two characters.
    EXPECT_EQ(RecordedCalls("SetWindowText"),
              (Lines{"SetWindowText \"VIDRO - \\xE3\\x83\\x87\\xE3\\x83\\xA2.ESC\""}));
}

TEST_F(FileSelection, EmptyTitleFailsSilently) {
    EXPECT_FALSE(OpenChosenFile(window));
    EXPECT_TRUE(RecordedCalls().empty());
}

TEST_F(FileSelection, FailedOpenShowsTheUpperCasedPath) {
    const std::string locked = dir.Write("locked.esc", "x\n");
    // flock ties a lock to the open file description, so this second open conflicts with the
    // player's even within one process. The descriptor stays open until the loop is done, since
    // closing it releases the lock.
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    std::string upperDir = dir.path;
    for (char& c : upperDir)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {dir.path + "/missing.esc", upperDir + "/MISSING.ESC"},
        {locked, upperDir + "/LOCKED.ESC"},  // another program holds it locked
        {dir.path, upperDir},                // a directory is no file to play
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Recording().calls.clear();
        // Any non-empty title will do. With an empty one the open fails silently and no box would
        // appear.
        g_player.title = "t";
        g_player.path = c.path;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(OpenChosenFile(window));
        // Standard error names the real path and the reason the box leaves out.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("vidro: Open error: '" + c.path + "': ", 0), 0u) << said;
        // The fixed text around the path is 20 + 3 = 23 characters. More than 24 leaves room for a
        // newline and still demands at least one character of reason.
        EXPECT_GT(said.size(), c.path.size() + 24) << said;
        EXPECT_EQ(g_player.file, nullptr);
        EXPECT_EQ(RecordedCalls(),
                  (Lines{"MessageBeep 16", "MessageBox \"" + c.shown + "\" \"Open error\" 0010"}));
    }
    ::close(holder);
}

TEST_F(FileSelection, ArchiveMemberPlaysWithItsArchiveLocked) {
    fixtures::Entry damaged("bad.esc", "x\n");
    damaged.badCrc = true;
    // Resolved as a path, "sub/../a.esc" would become "a.esc", which is also in the archive with
    // other text. Reading "member" therefore shows that the name was matched literally.
    const std::string zip = dir.Write(
        "set.zip", fixtures::Zip({{"sub/../a.esc", "member\n"}, {"a.esc", "other\n"}, damaged}));
    const auto kept = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    FileFromCommandLine("set.zip::sub/../a.esc");
    std::filesystem::current_path(kept);
    // The member's part is a name inside the archive, not resolved as a path.
    EXPECT_EQ(g_player.path, zip + "::sub/../a.esc");
    ASSERT_TRUE(OpenChosenFile(window));
    EXPECT_EQ(RecordedCalls(), (Lines{"SetWindowText \"VIDRO - SET.ZIP::SUB/../A.ESC\""}));
    EXPECT_EQ(FirstLine(), "member\n");
    const int other = ::open(zip.c_str(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    // This call really takes the lock, so the descriptor must be closed before the next open,
    // which would otherwise fail on the lock and not on the damage.
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    Recording().calls.clear();
    g_player.path = zip + "::bad.esc";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenChosenFile(window));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The wrong checksum is reported by the open itself, before any line is read.
    EXPECT_EQ(said.rfind("vidro: Open error: '" + zip + "::bad.esc': it is damaged: ", 0), 0u)
        << said;
    EXPECT_EQ(RecordedCalls().size(), 2u);  // the beep and the box
}

TEST_F(FileSelection, OpenFileIsLockedAgainstOtherPrograms) {
    g_player.title = "held.esc";
    g_player.path = dir.Write("held.esc", "x\n");
    ASSERT_TRUE(OpenChosenFile(window));
    const int other = ::open(g_player.path.c_str(), O_RDONLY);
    // Even a shared lock is refused, so the player's own lock must be exclusive.
    EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);  // released with the file
    ::close(other);
}

TEST_F(FileSelection, AFifoWithoutAWriterOpensAtOnceAndPlaysWhatComes) {
    g_player.title = "pipe.esc";
    g_player.path = dir.path + "/pipe.esc";
    ASSERT_EQ(::mkfifo(g_player.path.c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    // A plain blocking open of a FIFO for reading waits for a writer, and the test would hang
    // here.
    ASSERT_TRUE(OpenChosenFile(window));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vidro: waiting for a writer on '" + g_player.path + "'\n");
    char line[kLineBufferSize];
    EXPECT_EQ(ReadTextLine(g_player.file, line), kTextLineLater);
    // Opening for writing returns at once because the player already holds the reading end.
    const int writer = ::open(g_player.path.c_str(), O_WRONLY);
    ASSERT_EQ(::write(writer, "ab\nc", 4), 4);
    EXPECT_EQ(FirstLine(), "ab\n");
    // The "c" left over has no line end yet, so it is held back and not returned as a line.
    EXPECT_EQ(ReadTextLine(g_player.file, line), kTextLineLater);  // the writer is quiet
    ::close(writer);
}

TEST_F(FileSelection, DashIsStandardInput) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(pipe[0], STDIN_FILENO);
    ::close(pipe[0]);
    ASSERT_EQ(::write(pipe[1], "from stdin\n", 11), 11);
    ::close(pipe[1]);
    FileFromCommandLine("-");
    EXPECT_EQ(g_player.path, "-");
    // The result is kept and asserted only after standard input is restored, because a failing
    // ASSERT leaves the test at once.
    const bool opened = OpenChosenFile(window);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ASSERT_TRUE(opened);
    EXPECT_EQ(FirstLine(), "from stdin\n");
}

TEST_F(FileSelection, ChangeFileOpensTheChosenFile) {
    g_player.title = "one.esc";
    g_player.path = dir.Write("one.esc", "one\n");
    ASSERT_TRUE(OpenChosenFile(window));
    AnswerDialog(dir.Write("two.esc", "two\n"));
    Recording().calls.clear();
    ChangeFile(window);
    EXPECT_EQ(RecordedCalls(), (Lines{"GetOpenFileName", "SetWindowText \"VIDRO - TWO.ESC\""}));
    EXPECT_EQ(FirstLine(), "two\n");
}

TEST_F(FileSelection, CancelledChangeReopensTheCurrentFileFromItsStart) {
    g_player.title = "one.esc";
    g_player.path = dir.Write("one.esc", "first\nsecond\n");
    ASSERT_TRUE(OpenChosenFile(window));
    // Moves past the first line, so that reading "first" again below proves a reopening.
    FirstLine();
    AnswerDialog("");
    ChangeFile(window);
    ASSERT_NE(g_player.file, nullptr);
    EXPECT_EQ(FirstLine(), "first\n");
    EXPECT_TRUE(RecordedCalls("PostQuitMessage").empty());
}

TEST_F(FileSelection, FailedChangeEndsTheProgram) {
    g_player.title = "one.esc";
    g_player.path = dir.Write("one.esc", "x\n");
    ASSERT_TRUE(OpenChosenFile(window));
    // The file disappears while the dialog is cancelled.
    std::filesystem::remove(g_player.path);
    // Cancel keeps the old path, so ChangeFile tries to reopen a name that no longer exists.
    AnswerDialog("");
    Recording().calls.clear();
    ChangeFile(window);
    EXPECT_EQ(g_player.file, nullptr);
    const Lines calls = RecordedCalls();
    ASSERT_FALSE(calls.empty());
    // The quit request comes last, after the error box.
    EXPECT_EQ(calls.back(), "PostQuitMessage 0");
    EXPECT_EQ(RecordedCalls("MessageBox").size(), 1u);
}

}  // namespace
