// The terminal's player: lines as the clock lets them through, the keys, and
// the commands' states, on a clock the test moves by hand.
#include "tty/tty_player.h"

#include <gtest/gtest.h>

#include <string>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "screen/screen_model.h"

namespace {

int64_t g_fakeNow = 0;
int64_t FakeClock() {
    return g_fakeNow;
}

class TtyPlayerTest : public testing::Test {
protected:
    void Start(const std::string& bytes, double tickMs, long baud = 0) {
        data_ = bytes;
        g_fakeNow = 5'000'000;
        ResetPacing();
        g_pacing.clock = FakeClock;
        ConfigurePacing(tickMs, 1, baud);
        StartTtyPlayer(
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(data_.data()), data_.size()),
            "test.esc");
    }
    void TearDown() override { StopTtyPlayer(); }

    void Advance(int64_t micros) {
        g_fakeNow += micros;
        PlayDueLines();
    }

    static std::string Row(int row) {
        std::string text;
        for (int c = 0; c < kScreenCols; ++c)
            text += static_cast<char>(g_screen.cells[row * kScreenCols + c].ch);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::string data_;
};

TEST_F(TtyPlayerTest, EachTickPlaysTwoLines) {
    Start("l1\nl2\nl3\nl4\nl5\n", 10);
    Advance(9'999);
    EXPECT_EQ(Row(0), "");
    Advance(1);
    EXPECT_EQ(Row(1), "l2");
    EXPECT_EQ(Row(2), "");
    Advance(35'000);  // three and a half periods: merged into one tick
    EXPECT_EQ(Row(3), "l4");
    EXPECT_EQ(Row(4), "");
    HandleKey('+');  // 1.5x: the next tick within 6.667 ms
    Advance(6'667);
    EXPECT_EQ(Row(4), "l5");
}

TEST_F(TtyPlayerTest, BaudHandsOnEachPieceOnceItsBytesHaveComeThrough) {
    // No line ends: the reader hands on pieces of 1023 bytes, 1023 and 477
    // here, at 960 bytes a second.
    Start(std::string(1500, 'A'), kDefaultTickMs, 9600);
    Advance(1'065'624);
    EXPECT_EQ(g_terminal.cursorCol, 0);
    Advance(1);
    EXPECT_EQ(g_terminal.cursorCol, 1023);
    Advance(496'874);
    EXPECT_EQ(g_terminal.cursorCol, 1023);
    Advance(1);
    EXPECT_EQ(g_terminal.cursorCol, 1500);
    EXPECT_TRUE(CommandEnabled(kRePlayCommand)) << "the end was met once the file was through";
}

TEST_F(TtyPlayerTest, BaudCountsTheCarriageReturnsTheFileSent) {
    // Four bytes a line at 30 bytes a second.
    Start("ab\r\ncd\r\nef", kDefaultTickMs, 300);
    Advance(133'333);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(MicrosUntilNextLine(), 1);
    Advance(1);
    EXPECT_EQ(Row(0), "ab");
    Advance(133'333);
    EXPECT_EQ(Row(1), "cd");
    Advance(66'667);  // the last line has two bytes and no line end
    EXPECT_EQ(Row(2), "ef");
}

TEST_F(TtyPlayerTest, WhilePausedADotPlaysExactlyOneLine) {
    for (long baud : {0L, 2400L}) {
        SCOPED_TRACE(baud == 0 ? "ticks" : "baud");
        Start("1\n2\n3\n4\n", 10, baud);
        HandleKey(' ');
        Advance(10'000'000);
        EXPECT_EQ(Row(0), "") << "paused: nothing plays";
        HandleKey('.');
        Advance(0);
        EXPECT_EQ(Row(0), "1");
        EXPECT_EQ(Row(1), "");
        HandleKey('.');
        HandleKey('.');
        Advance(0);
        EXPECT_EQ(Row(2), "3");
        EXPECT_EQ(Row(3), "");
        Advance(10'000'000);
        EXPECT_EQ(Row(3), "") << "still paused after the steps";
        HandleKey(' ');
        Advance(10'000'000);
        EXPECT_EQ(Row(3), "4") << "continues with the line after the last one shown";
        StopTtyPlayer();
    }
}

TEST_F(TtyPlayerTest, KeysFollowTheCommandsStates) {
    Start("a\nb\nc\n", 10);
    Advance(10'000);
    EXPECT_EQ(Row(1), "b");
    HandleKey('r');  // grayed until the end of the file
    EXPECT_EQ(Row(1), "b");
    Advance(10'000);
    Advance(10'000);  // the end of the file
    EXPECT_TRUE(CommandEnabled(kRePlayCommand));
    HandleKey('r');
    EXPECT_EQ(Row(0), "") << "RePlay clears";
    EXPECT_FALSE(CommandEnabled(kRePlayCommand));
    Advance(10'000);
    EXPECT_EQ(Row(1), "b");

    HandleKey('e');  // endless, from the top, without clearing
    EXPECT_FALSE(CommandEnabled(kEndresCommand));
    EXPECT_TRUE(CommandEnabled(kRePlayCommand));
    EXPECT_EQ(g_terminal.cursorRow, 0);
    Advance(10'000);
    Advance(10'000);  // c, then the end: rewound
    Advance(10'000);
    EXPECT_EQ(Row(3), "a") << "endless repeat goes on after the last line";
    HandleKey('e');
    EXPECT_EQ(g_player.endless, 1);

    EXPECT_FALSE(g_ttyPlayer.quit);
    HandleKey(0x1B);
    HandleKey('q');
    EXPECT_TRUE(g_ttyPlayer.quit);
}

TEST_F(TtyPlayerTest, EscapeSequencesOfOtherKeysAreNoCommands) {
    Start("a\n", 10);
    Advance(10'000);  // a, then the end: RePlay can be chosen
    ASSERT_TRUE(CommandEnabled(kRePlayCommand));
    const std::string keys = "\x1bOR\x1b[15~\x1b[1;5R\x1b[A\x1bOq";  // F3, F5, Ctrl+F3, Up, keypad
    FeedKeys(reinterpret_cast<const uint8_t*>(keys.data()), keys.size());
    EXPECT_EQ(Row(0), "a");
    EXPECT_FALSE(g_ttyPlayer.quit);
    const std::string escapeThenR = "\x1br\x1a";  // a lone Escape, r, Ctrl-Z
    FeedKeys(reinterpret_cast<const uint8_t*>(escapeThenR.data()), escapeThenR.size());
    EXPECT_EQ(Row(0), "") << "r after a lone Escape is RePlay";
    EXPECT_TRUE(g_ttyPlayer.suspend);
}

TEST_F(TtyPlayerTest, SpeedKeysShowTheNewPace) {
    Start("", kDefaultTickMs);
    HandleKey('+');
    EXPECT_EQ(g_ttyPlayer.message, "speed 1.5x (54.6 lines a second)");
    for (int i = 0; i < 20; ++i)
        HandleKey('-');
    EXPECT_EQ(g_ttyPlayer.message, "speed 0.25x (9.1 lines a second)");
    StopTtyPlayer();
    Start("", kDefaultTickMs, 9600);
    HandleKey('+');
    EXPECT_EQ(g_ttyPlayer.message, "speed 1.5x (1440 bytes a second)");
}

TEST_F(TtyPlayerTest, AKeyShowsTheStatusAndItsMessageForAMoment) {
    Start("a\n", 10);
    EXPECT_FALSE(AfterKey());
    EXPECT_EQ(TtyStatusText(80), "test.esc  1x  playing");
    HandleKey(' ');
    EXPECT_TRUE(AfterKey());
    EXPECT_EQ(TtyStatusText(80), "Pause");
    EXPECT_EQ(MicrosUntilKeyShowEnds(), kAfterKeyMicros);
    Advance(kAfterKeyMicros - 1);
    EXPECT_TRUE(AfterKey());
    Advance(1);
    EXPECT_FALSE(AfterKey());
    EXPECT_EQ(MicrosUntilKeyShowEnds(), -1);
    EXPECT_EQ(TtyStatusText(80), "test.esc  1x  paused") << "the state stays in the status";
}

}  // namespace
