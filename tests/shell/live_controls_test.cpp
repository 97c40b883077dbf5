// The window's controls beyond the menu, through its window procedure: the
// paced tick and the speed keys, one-line steps, Ctrl+C, F11 and dropped
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpret_line.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/live_controls.h"
#include "shell/shell_state.h"
#include "shell/window_procedure.h"
#include "tests/shell/shell_platform.h"

namespace {

using Lines = std::vector<std::string>;

int64_t g_now = 0;
int64_t FakeClock() {
    return g_now;
}

class LiveControls : public ::testing::Test {
protected:
    HWND window = nullptr;
    std::string bytes;

    void SetUp() override {
        UseShellPlatform();
        window = RecordingWindow();
        g_cellSize = {8, 16};
        g_now = 0;
        ResetPacing();
        g_pacing.clock = FakeClock;
        ConfigurePacing(kDefaultTickMs, 1.0, 0);
        g_shell = ShellState{};
        g_shell.pacedTimer = true;
        g_player = PlayerState{};
        ResetScreen();
        RestartAfterFileChange(window);
    }
    void TearDown() override {
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
        g_shell = ShellState{};
        ResetPacing();
    }

    void PlayFromMemory(const std::string& file) {
        bytes = file;
        g_player.file =
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return WNDPROC(window, message, wParam, lParam);
    }
    // The line requests one WM_TIMER posts.
    size_t TickAt(int64_t micros) {
        g_now = micros;
        Recording().calls.clear();
        Send(WM_TIMER, 0);
        return RecordedCalls("PostMessage WM_USER").size();
    }
    static uint64_t Position() { return TextStreamPosition(g_player.file); }
};

TEST_F(LiveControls, PacedTicksFollowTheSpeedKeys) {
    // At speed 1 a tick falls due every 54.925 ms, whatever the timer's rate.
    EXPECT_EQ(TickAt(10'000), 0u);
    EXPECT_EQ(TickAt(54'925), 2u);
    EXPECT_EQ(TickAt(60'000), 0u);
    EXPECT_EQ(TickAt(300'000), 2u);  // ticks missed meanwhile come as one
    EXPECT_EQ(TickAt(305'000), 0u);

    Recording().calls.clear();
    EXPECT_EQ(Send(WM_CHAR, '+'), 0);
    EXPECT_DOUBLE_EQ(g_pacing.speed, 1.5);
    EXPECT_EQ(TickPeriodMicros(), 36'617);
    EXPECT_EQ(RecordedCalls("SetTimer"), Lines{"SetTimer 0 10"});
    EXPECT_EQ(RecordedCalls("ShowOverlayText"),
              Lines{"ShowOverlayText \"Speed 1.5x (54.6 lines a second)\""});
    EXPECT_EQ(RecordedCalls("SetWindowText"), Lines{});  // the caption stays

    // Faster than the requested 10 ms: the timer comes at half the period.
    for (int i = 0; i < 10; ++i)
        Send(WM_CHAR, '=');
    EXPECT_DOUBLE_EQ(g_pacing.speed, kMaxSpeed);
    EXPECT_EQ(RecordedCalls("SetTimer").back(), "SetTimer 0 1");
    const int64_t base = g_pacing.nextTick;
    EXPECT_EQ(TickAt(base - 1), 0u);
    EXPECT_EQ(TickAt(base), 2u);
    EXPECT_EQ(TickAt(base + 3'433), 2u);  // 54.925 ms / 16

    for (int i = 0; i < 20; ++i)
        Send(WM_CHAR, '-');
    EXPECT_DOUBLE_EQ(g_pacing.speed, kMinSpeed);
    EXPECT_EQ(RecordedCalls("ShowOverlayText").back(),
              "ShowOverlayText \"Speed 0.25x (9.1 lines a second)\"");
}

TEST_F(LiveControls, UnpacedEveryTimerMessageIsATick) {
    g_shell.pacedTimer = false;
    EXPECT_EQ(TickAt(1), 2u);
    EXPECT_EQ(TickAt(2), 2u);
}

TEST_F(LiveControls, ByteRatePacingPlaysALineOnceItsBytesHaveComeThrough) {
    ConfigurePacing(kDefaultTickMs, 1.0, 300);  // 30 bytes a second
    PlayFromMemory("abcd\r\nefghijkl\n");
    EXPECT_EQ(PacedTimerPeriod(), 10u);
    EXPECT_EQ(TickAt(100'000), 0u);  // no line requests: the tick plays the lines
    EXPECT_EQ(g_screen.cells[0].ch, ' ');
    EXPECT_EQ(TickAt(199'999), 0u);  // six bytes, the CR included, take 200 ms
    EXPECT_EQ(g_screen.cells[0].ch, ' ');
    TickAt(200'000);
    EXPECT_EQ(g_screen.cells[0].ch, 'a');
    TickAt(450'000);
    EXPECT_EQ(g_screen.cells[kScreenCols].ch, ' ');
    EXPECT_EQ(RecordedCalls("ShowOverlayText"), Lines{});

    // Paused, the clock lets nothing through, and "Continue" starts it
    // afresh: no burst of the bytes the pause would have let through.
    Send(WM_SYSCOMMAND, kPauseCommand);
    TickAt(2'000'000);
    EXPECT_EQ(g_screen.cells[kScreenCols].ch, ' ');
    Send(WM_SYSCOMMAND, kContinueCommand);
    TickAt(2'100'000);
    EXPECT_EQ(g_screen.cells[kScreenCols].ch, ' ');
    Send(WM_CHAR, '+');
    EXPECT_EQ(RecordedCalls("ShowOverlayText").back(),
              "ShowOverlayText \"Speed 1.5x (45 bytes a second)\"");
    TickAt(2'300'000);  // nine bytes at 45 a second
    EXPECT_EQ(g_screen.cells[kScreenCols].ch, 'e');
}

TEST_F(LiveControls, DotPlaysExactlyOneLineWhilePaused) {
    PlayFromMemory("one\ntwo\nthree\n");
    Send(WM_CHAR, '.');  // playing: only a note
    EXPECT_EQ(Position(), 0u);
    EXPECT_EQ(RecordedCalls("ShowOverlayText").size(), 1u);

    Send(WM_SYSCOMMAND, kPauseCommand);
    Send(WM_CHAR, '.');
    EXPECT_EQ(Position(), 4u);
    EXPECT_EQ(g_screen.cells[0].ch, 'o');
    EXPECT_EQ(g_player.paused, 1);
    PumpLine(window);  // a line request while paused still reads nothing
    EXPECT_EQ(Position(), 4u);
    Send(WM_CHAR, '.');
    Send(WM_CHAR, '.');
    EXPECT_EQ(Position(), 14u);
    EXPECT_EQ(g_screen.cells[2 * kScreenCols].ch, 't');

    // At the end: nothing, and "RePlay" becomes available; in endless
    // repeat the step goes on to the first line.
    Send(WM_CHAR, '.');
    EXPECT_EQ(Position(), 14u);
    EXPECT_TRUE(CommandEnabled(kRePlayCommand));
    g_player.endless = 1;
    Send(WM_CHAR, '.');
    EXPECT_EQ(Position(), 4u);
    EXPECT_EQ(g_player.paused, 1);
}

TEST_F(LiveControls, DotPlaysTheLineReadAheadInByteRatePacing) {
    ConfigurePacing(kDefaultTickMs, 1.0, 300);
    PlayFromMemory("one\ntwo\n");
    TickAt(1'000);  // "one" read ahead, not yet due
    Send(WM_SYSCOMMAND, kPauseCommand);
    Send(WM_CHAR, '.');
    EXPECT_EQ(g_screen.cells[0].ch, 'o');
    EXPECT_EQ(g_screen.cells[kScreenCols].ch, ' ');
    Send(WM_CHAR, '.');
    EXPECT_EQ(g_screen.cells[kScreenCols].ch, 't');
    // A restart drops the line read ahead for the old run.
    Send(WM_SYSCOMMAND, kContinueCommand);
    TickAt(2'000);
    Send(WM_SYSCOMMAND, kRePlayCommand);
    Send(WM_SYSCOMMAND, kPauseCommand);
    Send(WM_CHAR, '.');
    EXPECT_EQ(g_screen.cells[0].ch, 'o');
}

TEST_F(LiveControls, CtrlCCopiesTheDecodedScreen) {
    // "日本" in Shift_JIS, blanks behind it, and a half-width katakana.
    InterpretLine(window, "\x93\xfa\x96\x7b   \n\xb1");
    Recording().calls.clear();
    EXPECT_EQ(Send(WM_CHAR, 0x03), 0);
    std::string expected = "日本\nｱ\n";
    for (int row = 2; row < kScreenRows; ++row)
        expected += "\n";
    const Lines copied = RecordedCalls("SetClipboardText");
    ASSERT_EQ(copied.size(), 1u);
    std::string quoted;
    for (unsigned char c : expected) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
        quoted += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : buffer;
    }
    EXPECT_EQ(copied[0], "SetClipboardText \"" + quoted + "\"");
    // Other control characters are no command.
    Recording().calls.clear();
    Send(WM_CHAR, 0x04);
    EXPECT_EQ(RecordedCalls("SetClipboardText"), Lines{});
}

// 5C and 7E are copied as the screen shows them, the yen sign and the
// overline, and with --ascii as the backslash and the tilde.
TEST_F(LiveControls, CtrlCCopiesYenAndOverlineOrWithAsciiBackslashAndTilde) {
    InterpretLine(window, "C:\\a~b");
    const struct {
        TextStyle style;
        const char* row;
    } cases[] = {{TextStyle::kScreen, "C:\\xC2\\xA5a\\xE2\\x80\\xBEb"},
                 {TextStyle::kAscii, "C:\\\\a~b"}};
    for (const auto& c : cases) {
        g_shell.copyStyle = c.style;
        Recording().calls.clear();
        Send(WM_CHAR, 0x03);
        const Lines copied = RecordedCalls("SetClipboardText");
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].rfind(std::string("SetClipboardText \"") + c.row + "\\x0A", 0), 0u)
            << copied[0];
    }
}

TEST_F(LiveControls, F11TogglesFullScreen) {
    Send(WM_KEYDOWN, VK_F11);
    Send(WM_KEYDOWN, VK_F11);
    Send(WM_KEYDOWN, VK_F11);
    EXPECT_EQ(RecordedCalls("ShowWindow"),
              (Lines{"ShowWindow 256", "ShowWindow 1", "ShowWindow 256"}));
    // Restored some other way (a font change): the next F11 goes full screen.
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 400));
    Recording().calls.clear();
    Send(WM_KEYDOWN, VK_F11);
    EXPECT_EQ(RecordedCalls("ShowWindow"), Lines{"ShowWindow 256"});
    // Alt+F11 belongs to the system.
    Recording().calls.clear();
    Send(WM_KEYDOWN, VK_F11, kAltKeyFlag);
    EXPECT_EQ(RecordedCalls("ShowWindow"), Lines{});
}

TEST_F(LiveControls, ADroppedFilePlaysAsFileChangeWithItChosen) {
    TempDir dir;
    const std::string first = dir.Write("first.esc", "a\nb\n");
    const std::string second = dir.Write("Second.esc", "x\n");
    g_player.path = first;
    g_player.title = "FIRST.ESC";
    PlayFromMemory("a\nb\n");
    PumpLine(window);
    Send(WM_SYSCOMMAND, kEndresCommand);
    Send(WM_SYSCOMMAND, kPauseCommand);

    Recording().calls.clear();
    Recording().droppedFiles = {second};
    EXPECT_EQ(Send(WM_DROPFILES, 7), 0);
    EXPECT_EQ(g_player.path, second);  // opened by the name as given
    ASSERT_NE(g_player.file, nullptr);
    EXPECT_EQ(Position(), 0u);
    EXPECT_EQ(g_player.paused, 0);
    EXPECT_EQ(g_player.endless, 0);
    EXPECT_EQ(g_screen.cells[0].ch, ' ');  // cleared
    EXPECT_EQ(RecordedCalls("SetWindowText"), Lines{"SetWindowText \"VIDRO - SECOND.ESC\""});
    EXPECT_EQ(RecordedCalls("DragFinish"), Lines{"DragFinish"});
    EXPECT_TRUE(MenuItemEnabled(kPauseCommand));
    EXPECT_FALSE(MenuItemEnabled(kContinueCommand));
    EXPECT_FALSE(MenuItemEnabled(kRePlayCommand));
    EXPECT_TRUE(MenuItemEnabled(kEndresCommand));
    EXPECT_EQ(RecordedCalls("PostQuitMessage"), Lines{});

    // Dropping the file being played opens it again: its own lock is gone first.
    Recording().droppedFiles = {second};
    Send(WM_DROPFILES, 8);
    EXPECT_NE(g_player.file, nullptr);

    // A file that does not open: "Open error", and the program ends.
    Recording().calls.clear();
    Recording().droppedFiles = {dir.path + "/missing.esc"};
    Send(WM_DROPFILES, 9);
    EXPECT_EQ(g_player.file, nullptr);
    EXPECT_EQ(RecordedCalls("MessageBox").size(), 1u);
    EXPECT_NE(RecordedCalls("MessageBox")[0].find("\"Open error\""), std::string::npos);
    EXPECT_EQ(RecordedCalls("PostQuitMessage"), Lines{"PostQuitMessage 0"});

    // A drop of nothing (no local file) is only released.
    Recording().calls.clear();
    Recording().droppedFiles = {};
    Send(WM_DROPFILES, 10);
    EXPECT_EQ(RecordedCalls(), Lines{"DragFinish"});
}

}  // namespace
