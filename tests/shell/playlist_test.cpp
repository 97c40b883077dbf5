// Playlists in the window: which words make one, the caption with the
// position, "Next File" and "Previous File" in the menu and on PageDown /
// PageUp, the hold after a file, the end of the list and --loop, Endres,
// files that do not open, and File Change and drops.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/sources.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/playlist_control.h"
#include "shell/shell_state.h"
#include "shell/window_procedure.h"
#include "tests/shell/shell_platform.h"

namespace {

using Lines = std::vector<std::string>;
using Words = std::vector<std::string>;

int64_t g_now = 0;
int64_t FakeClock() {
    return g_now;
}

TEST(PlaylistWords, OneFileWhenTheJoinedWordsNameOneElseEveryWordASource) {
    TempDir dir;
    const std::string blank = dir.Write("my file.esc", "x\n");
    const std::string a = dir.Write("a.esc", "a\n");
    const std::string b = dir.Write("b.esc", "b\n");
    const std::string missing = dir.path + "/missing.esc";
    const struct {
        Words words;
        Words sources;
        bool playlist;
    } cases[] = {
        {{dir.path + "/my", "file.esc"}, {blank}, false},  // a blank needs no quotes
        {{a}, {a}, false},
        {{a, b}, {a, b}, true},                      // vidro *.esc
        {{a, missing}, {a + " " + missing}, false},  // not all exist: one name, Open error
        {{dir.path}, {dir.path}, true},              // a folder alone
        {{}, {""}, false},                           // the open-file dialog
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SourcesFromWords(c.words), c.sources) << c.words.size();
        EXPECT_EQ(SourcesMakePlaylist(c.sources), c.playlist) << c.sources[0];
    }
}

class WindowPlaylist : public ::testing::Test {
protected:
    HWND window = nullptr;
    TempDir dir;
    std::string folder;

    void SetUp() override {
        UseShellPlatform();
        window = RecordingWindow();
        g_cellSize = {8, 16};
        g_now = 1'000'000;
        ResetPacing();
        g_pacing.clock = FakeClock;
        g_shell = ShellState{};
        g_player = PlayerState{};
        ResetPlaylist();
        ResetScreen();
        ::mkdir((dir.path + "/Anims").c_str(), 0755);
        folder = dir.path + "/Anims";
        dir.Write("Anims/one.esc", "ONE\n");
        dir.Write("Anims/two.ESC", "TWO\n");
        dir.Write("Anims/readme.txt", "not played\n");
        ::mkdir((folder + "/sub").c_str(), 0755);
        dir.Write("Anims/sub/three.esc", "THREE\n");
    }
    void TearDown() override {
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
        g_shell = ShellState{};
        ResetPlaylist();
        ResetPacing();
    }

    void Start() {
        Recording().calls.clear();
        ASSERT_TRUE(StartPlaylist(window, {folder}));
        UpdatePlaylistCommands(window);
        RestartAfterFileChange(window);
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return WNDPROC(window, message, wParam, lParam);
    }
    std::string Caption() {
        const Lines calls = RecordedCalls("SetWindowText");
        return calls.empty() ? "" : calls.back();
    }
    // Plays the current file to its end (and one request beyond).
    void PlayToEnd() {
        for (int i = 0; i < 4; ++i)
            PumpLine(window);
    }
    void TimerAt(int64_t micros) {
        g_now = micros;
        Send(WM_TIMER, 0);
    }
    static std::string Row0() {
        std::string text;
        for (int c = 0; c < 8; ++c)
            text += static_cast<char>(g_screen.cells[c].ch);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

TEST_F(WindowPlaylist, AFolderPlaysItsAnimationsWithThePositionInTheCaption) {
    Start();
    ASSERT_EQ(g_playlist.items.size(), 3u);  // readme.txt is no animation
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/ONE.ESC (1/3)\"");
    EXPECT_EQ(g_player.path, folder + "/one.esc");
    // Behind the seven commands, while the playlist is open.
    EXPECT_EQ(RecordedCalls("AppendMenu"),
              (Lines{"AppendMenu SEPARATOR", "AppendMenu 8 \"Next File\"",
                     "AppendMenu 9 \"Previous File\""}));
    EXPECT_TRUE(MenuItemEnabled(kNextFileCommand));
    EXPECT_FALSE(MenuItemEnabled(kPreviousFileCommand));  // the first file

    PumpLine(window);
    EXPECT_EQ(Row0(), "ONE");
    Send(WM_KEYDOWN, VK_NEXT);  // PageDown
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/SUB/THREE.ESC (2/3)\"");
    EXPECT_EQ(Row0(), "");  // cleared, as File Change clears
    Send(WM_SYSCOMMAND, kNextFileCommand);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/TWO.ESC (3/3)\"");
    EXPECT_FALSE(MenuItemEnabled(kNextFileCommand));  // the last file
    Recording().calls.clear();
    Send(WM_KEYDOWN, VK_NEXT);  // grayed: nothing happens
    EXPECT_EQ(RecordedCalls("SetWindowText"), Lines{});
    Send(WM_KEYDOWN, VK_PRIOR);  // PageUp
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/SUB/THREE.ESC (2/3)\"");
    PumpLine(window);
    EXPECT_EQ(Row0(), "THREE");
}

// --all: every file of the folder, the readme too, in the same order.
TEST_F(WindowPlaylist, AllPlaysEveryFileOfTheFolder) {
    g_playlist.all = true;
    Start();
    ASSERT_EQ(g_playlist.items.size(), 4u);
    EXPECT_EQ(g_playlist.items[1].path, folder + "/readme.txt");
    Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/README.TXT (2/4)\"");
    PumpLine(window);
    EXPECT_EQ(Row0(), "not play");
}

TEST_F(WindowPlaylist, TheNextFileStartsAfterTheHoldAndTheLastOneWaits) {
    g_playlist.holdMicros = 500'000;
    Start();
    PlayToEnd();
    TimerAt(g_now + 499'999);
    EXPECT_EQ(g_playlist.current, 0u);  // the last picture is held
    EXPECT_EQ(Row0(), "ONE");
    TimerAt(g_now + 1);
    EXPECT_EQ(g_playlist.current, 1u);
    EXPECT_EQ(Row0(), "");

    // Endres repeats the current file: its end rewinds and the hold never starts.
    Send(WM_SYSCOMMAND, kEndresCommand);
    PlayToEnd();
    TimerAt(g_now + 10'000'000);
    EXPECT_EQ(g_playlist.current, 1u);
    // RePlay leaves endless repeat; a pause holds the last picture longer.
    Send(WM_SYSCOMMAND, kRePlayCommand);
    PlayToEnd();
    Send(WM_SYSCOMMAND, kPauseCommand);
    TimerAt(g_now + 500'000);
    EXPECT_EQ(g_playlist.current, 1u);
    Send(WM_SYSCOMMAND, kContinueCommand);
    TimerAt(g_now + 1);
    EXPECT_EQ(g_playlist.current, 2u);

    // After the last file playback waits as at the end of a file.
    PlayToEnd();
    TimerAt(g_now + 10'000'000);
    EXPECT_EQ(g_playlist.current, 2u);
    EXPECT_TRUE(MenuItemEnabled(kRePlayCommand));
    EXPECT_EQ(Row0(), "TWO");
}

TEST_F(WindowPlaylist, LoopGoesRoundAtBothEnds) {
    g_playlist.loop = true;
    Start();
    EXPECT_TRUE(MenuItemEnabled(kPreviousFileCommand));
    Send(WM_KEYDOWN, VK_PRIOR);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/TWO.ESC (3/3)\"");
    PlayToEnd();
    TimerAt(g_now + kDefaultHoldMicros);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/ONE.ESC (1/3)\"");
}

TEST_F(WindowPlaylist, AFileThatDoesNotOpenIsSkippedWithANote) {
    // Another program holds the second file locked.
    const int other = ::open((folder + "/sub/three.esc").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    Start();
    Recording().calls.clear();
    Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/TWO.ESC (3/3)\"");
    const Lines notes = RecordedCalls("ShowOverlayText");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Skipped ANIMS/SUB/THREE.ESC"), std::string::npos) << notes[0];
    // Back over it from the last file: the first one plays.
    Send(WM_KEYDOWN, VK_PRIOR);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/ONE.ESC (1/3)\"");
    EXPECT_EQ(RecordedCalls("MessageBox"), Lines{});
    ::close(other);
}

TEST_F(WindowPlaylist, AFolderWithoutAnimationsIsAnOpenError) {
    ::mkdir((dir.path + "/empty").c_str(), 0755);
    Recording().calls.clear();
    EXPECT_FALSE(StartPlaylist(window, {dir.path + "/empty"}));
    EXPECT_EQ(RecordedCalls("MessageBox").size(), 1u);
    EXPECT_FALSE(g_playlist.open);
}

TEST_F(WindowPlaylist, FileChangeAndDropsOpenAndCloseThePlaylist) {
    const std::string single = dir.Write("single.esc", "S\n");
    // The dialog hands back a folder: its playlist plays.
    g_player.path = single;
    g_player.title = "single.esc";
    Recording().openFileName = [this](OPENFILENAME* record) -> BOOL {
        *record->lpstrFile = folder;
        *record->lpstrFileTitle = "Anims";
        return TRUE;
    };
    Send(WM_SYSCOMMAND, kFileChangeCommand);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/ONE.ESC (1/3)\"");
    EXPECT_TRUE(g_shell.playlistCommands);

    // Cancel plays the current file of the playlist again.
    Send(WM_KEYDOWN, VK_NEXT);
    Recording().openFileName = [](OPENFILENAME*) -> BOOL { return FALSE; };
    Send(WM_SYSCOMMAND, kFileChangeCommand);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - ANIMS/SUB/THREE.ESC (2/3)\"");

    // A lone file closes the playlist and its commands leave the menu.
    Recording().calls.clear();
    Recording().droppedFiles = {single};
    Send(WM_DROPFILES, 1);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - SINGLE.ESC\"");
    EXPECT_EQ(RecordedCalls("DeleteMenu"),
              (Lines{"DeleteMenu 9", "DeleteMenu 8", "DeleteMenu 10"}));
    Recording().calls.clear();
    Send(WM_KEYDOWN, VK_NEXT);
    Send(WM_SYSCOMMAND, kNextFileCommand);
    EXPECT_EQ(RecordedCalls("SetWindowText"), Lines{});
    EXPECT_EQ(RecordedCalls("DefWindowProc").size(), 1u);  // no command without a playlist

    // Several dropped files make a playlist, named as the dialog names files.
    Recording().droppedFiles = {single, folder + "/two.ESC"};
    Send(WM_DROPFILES, 2);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - SINGLE.ESC (1/2)\"");
    Send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(Caption(), "SetWindowText \"VIDRO - TWO.ESC (2/2)\"");
}

}  // namespace
