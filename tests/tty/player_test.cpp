// The terminal's player: lines as the clock lets them through, the keys, and
// the commands' states, on a clock the test moves by hand.
#include "tty/tty_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/seek.h"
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
    // A key while a message shows brings up the status at once.
    HandleKey(' ');
    HandleKey(' ');
    EXPECT_EQ(TtyStatusText(80), "Pause");
    HandleKey(',');
    EXPECT_TRUE(AfterKey());
    EXPECT_EQ(TtyStatusText(80), "test.esc  1x  paused");
}

// Forty lines, each shown on the top row: the row says which line shows.
std::string NumberedLines() {
    std::string bytes;
    for (int n = 1; n <= 40; ++n)
        bytes += "\x1b[1;1Hl" + std::to_string(n) + "\x1b[K\n";
    return bytes;
}

TEST_F(TtyPlayerTest, SeekKeysGoWhereTheTimelineSays) {
    struct Case {
        const char* keys;
        bool paused;
        const char* row;  // the top row afterwards: the line shown
    };
    // From line 10 at one tick a second: 5 s after it, two lines a tick.
    const Case cases[] = {
        {"\x1b[C", false, "l20"},     // Right: 5 s on
        {"\x1b[D", false, ""},        // Left: 5 s back, to the start
        {"\x1b[1;2C", false, "l11"},  // Shift+Right: one line
        {"\x1b[1;2D", false, "l9"},   // Shift+Left
        {"\x1b[H", false, ""},        // Home
        {"\x1bOF", false, "l40"},     // End (SS3, as an application keypad sends it)
        {"\x1b[4~", false, "l40"},    // End
        {"5", false, "l20"},          // 50 %
        {"0", false, ""},             // 0 %
        {",", false, "l10"},          // one line back only while paused
        {",", true, "l9"},
        {".,,", true, "l9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
        Start(NumberedLines(), 1000);
        OpenPlayerTimeline(
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(data_.data()), data_.size()),
            false);
        Advance(5'000'000);
        for (int i = 0; i < 4; ++i)
            Advance(1'000'000);
        ASSERT_EQ(Row(0), "l10");
        if (c.paused) HandleKey(' ');
        FeedKeys(reinterpret_cast<const uint8_t*>(c.keys), std::strlen(c.keys));
        PlayDueLines();
        EXPECT_EQ(Row(0), c.row);
        EXPECT_EQ(g_player.paused, c.paused ? 1 : 0) << "a seek keeps the state";
        StopTtyPlayer();
    }
}

TEST_F(TtyPlayerTest, TheStatusSaysTheLineAndTheTimeOfTheWholeRun) {
    Start(NumberedLines(), 1000);
    OpenPlayerTimeline(
        TextStreamFromMemory(reinterpret_cast<const uint8_t*>(data_.data()), data_.size()), false);
    EXPECT_EQ(TtyStatusText(80), "test.esc  line 0  00:00  1x  playing") << "not indexed yet";
    while (!IndexPlayerTimeline(kIndexSliceBytes)) {
    }
    for (int i = 0; i < 3; ++i)
        Advance(1'000'000);
    EXPECT_EQ(TtyStatusText(80), "test.esc  line 6 / 40  00:03 / 00:20  1x  playing");
    FeedKeys(reinterpret_cast<const uint8_t*>("\x1bOF"), 3);
    Advance(1'000'000);  // the pump meets the end
    EXPECT_EQ(TtyStatusText(80), "test.esc  line 40 / 40  00:20 / 00:20  1x  at the end");
    FeedKeys(reinterpret_cast<const uint8_t*>("\x1b[D"), 3);
    EXPECT_EQ(TtyStatusText(80), "test.esc  line 30 / 40  00:15 / 00:20  1x  playing")
        << "back from the end, playing again";
}

// What the terminal is sent over 12 s of play at 80 x 26, a frame every
// quarter of a second, and how often the status line was sent.
struct Played {
    uint64_t bytes = 0;
    int lineSends = 0;
    std::string clockAtEnd;        // the clock of the line as last sent
    std::string clockAfterAKey;    // and after a key then
    std::string clockOfThePlayer;  // the player's at that moment
};

// Each line rewrites twenty rows with another letter: the screen sends
// about 3,300 bytes a second.
std::string BusyLines() {
    std::string bytes;
    for (int n = 1; n <= 40; ++n) {
        bytes += "\x1b[1;1H";
        for (int row = 0; row < 20; ++row)
            bytes += std::string(80, static_cast<char>('a' + (n + row) % 26));
        bytes += '\n';
    }
    return bytes;
}

// The status's counts move on with the second shown while the line keeps
// within 1/20 of what the screen sends: every second where the screen sends
// much, less often where it sends little; a key shows the counts of the
// moment at once.
TEST_F(TtyPlayerTest, TheStatusClockMovesAsOftenAsItsShareOfTheBytesAllows) {
    auto clock = [](const std::string& status) { return status.substr(status.find(':') - 2, 5); };
    auto play = [&](const std::string& bytes, StatusMode mode) {
        StopTtyPlayer();
        Start(bytes, 1000);
        OpenPlayerTimeline(
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(data_.data()), data_.size()),
            false);
        while (!IndexPlayerTimeline(kIndexSliceBytes)) {
        }
        TtyView view;
        ResetView(view, 26, 80, true);
        Played played;
        std::string frame;
        auto render = [&] {
            frame.clear();
            RenderFrame(view, TtyLine(view, mode), frame);
            played.bytes += frame.size();
        };
        render();
        for (int step = 0; step < 48; ++step) {
            Advance(250'000);
            render();
        }
        played.lineSends = view.lineSends;
        played.clockAtEnd = mode == kStatusNever ? "" : clock(view.line);
        Advance(700'000);
        HandleKey('x');  // a key that does nothing else
        render();
        played.clockAfterAKey = mode == kStatusNever ? "" : clock(view.line);
        played.clockOfThePlayer = clock(TtyStatusText(80));
        return played;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int sendsAtLeast;
        int sendsAtMost;
    };
    const Case cases[] = {
        {"busy", BusyLines(), 13, 13},      // the first, then once a second
        {"sparse", NumberedLines(), 1, 4},  // a few bytes a line
    };
    for (const Case& c : cases) {
        const Played without = play(c.bytes, kStatusNever);
        const Played with = play(c.bytes, kStatusAuto);
        EXPECT_LE((with.bytes - without.bytes) * kLineShareOfScreen, without.bytes) << c.what;
        EXPECT_GE(with.lineSends, c.sendsAtLeast) << c.what;
        EXPECT_LE(with.lineSends, c.sendsAtMost) << c.what;
        if (c.sendsAtLeast == c.sendsAtMost) {
            EXPECT_EQ(with.clockAtEnd, "00:12") << c.what;
        }
        EXPECT_EQ(with.clockAfterAKey, with.clockOfThePlayer) << c.what;
    }
}

}  // namespace
