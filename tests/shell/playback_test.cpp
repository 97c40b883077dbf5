// Line requests and the playback commands: what each request plays, and
// the flags and menu states after every transition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpret_line.h"
#include "platform/recording.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

namespace {

// Fixture that plays a file held in memory without a running timer. A test calls Start with the
// file's bytes, then handles line requests one at a time through Pump, so the exact moment of each
// transition is in the test's hands. The player, terminal and screen are globals, which is why
// Start resets the screen and TearDown gives the stream back.
class Playback : public ::testing::Test {
protected:
    HWND window = nullptr;
    // TextStreamFromMemory gets a pointer into this string, so it is a member: it must outlive the
    // stream, which stays open until TearDown.
    std::string bytes;

    void Start(const std::string& file) {
        UseRecordingPlatform();
        window = RecordingWindow();
        g_cellSize = {8, 16};
        bytes = file;
        g_player.file =
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ResetScreen();
        InterpretLine(window, kStartString);
        // The menu states of a fresh start are those after a file change.
        RestartAfterFileChange(window);
    }

    // After NoOpenFileReadsNothing the file is already null here, so CloseTextStream is called
    // with null as well. Clearing the global keeps a closed stream from reaching the next test.
    void TearDown() override {
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
    }

    // Handles one line request; returns the text it drew (empty: nothing read).
    std::string Pump() {
        // Dropping the earlier calls first means that after Pump the recording holds this one
        // request and nothing else; EndOfFileKeepsThePictureAndEnablesRePlay relies on that.
        Recording().calls.clear();
        PumpLine(window);
        std::string drawn;
        for (const std::string& call : RecordedCalls("TextOut ")) {
            // The text stands between the first quote and the closing one, which is the call's
            // last character. With the quote at index 10 of a 13-character call, 13 - 10 - 2
            // leaves one character, the one at index 11.
            const size_t quote = call.find('"');
            drawn += call.substr(quote + 1, call.size() - quote - 2);
        }
        return drawn;
    }

    // An empty entry marks a request that drew nothing, so the position of the "" in a result
    // shows at which request playback was paused or met the end.
    std::vector<std::string> PumpMany(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(Pump());
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Playback, TickPostsTwoLineRequests) {
    Start("A\n");
    Recording().calls.clear();
    EXPECT_EQ(Tick(window), 0);
    EXPECT_EQ(RecordedCalls(), (Lines{"PostMessage WM_USER 0 0", "PostMessage WM_USER 0 0"}));
    // Ticks go on while paused; only the requests find nothing to do.
    PausePlayback(window);
    Recording().calls.clear();
    Tick(window);
    EXPECT_EQ(RecordedCalls("PostMessage").size(), 2u);
}

TEST_F(Playback, PauseReadsNothingAndContinueResumesWithTheNextLine) {
    Start("A\nB\nC\n");
    EXPECT_EQ(Pump(), "A");
    PausePlayback(window);
    // Requests that arrive during a pause are used up without moving the stream: after three of
    // them the next line is still "B".
    EXPECT_EQ(PumpMany(3), (Lines{"", "", ""}));
    ContinuePlayback(window);
    EXPECT_EQ(PumpMany(2), (Lines{"B", "C"}));
}

TEST_F(Playback, RePlayWhilePausedClearsAndRewindsButWaitsForContinue) {
    Start("A\nB\n");
    PumpMany(2);
    PausePlayback(window);
    Recording().calls.clear();
    RePlay(window);
    EXPECT_EQ(g_screen.cells[0].ch, ' ');
    // 2000 is 80 columns by 25 rows, one call for each cell.
    EXPECT_EQ(RecordedCalls("TextOut").size(), 2000u);  // the cleared screen repainted
    EXPECT_EQ(g_terminal.cursorRow, 0);
    EXPECT_EQ(Pump(), "");
    ContinuePlayback(window);
    EXPECT_EQ(PumpMany(2), (Lines{"A", "B"}));
}

// The escape sequence in front of "A" changes the colour and draws nothing, so Pump still returns
// just "A" after the restart, and the white foreground checked before it must come from Endres
// itself.
TEST_F(Playback, EndresMidFileRestartsWithoutClearing) {
    Start("\x1b[32mA\nB\nC\n");
    PumpMany(2);
    Recording().calls.clear();
    Endres(window);
    EXPECT_TRUE(RecordedCalls("TextOut").empty());  // not cleared
    // Cells are stored row by row, 80 to a row, so index 80 is the first cell of the second row.
    EXPECT_EQ(g_screen.cells[80].ch, 'B');
    EXPECT_EQ(g_terminal.cursorRow, 0);
    EXPECT_EQ(g_terminal.cursorCol, 0);
    EXPECT_EQ(g_terminal.fg, kWhite);
    EXPECT_EQ(Pump(), "A");
}

TEST_F(Playback, EndOfFileKeepsThePictureAndEnablesRePlay) {
    Start("A\n");
    EXPECT_EQ(Pump(), "A");
    EXPECT_FALSE(MenuItemEnabled(kRePlayCommand));
    // Meeting the end is not remembered as done: each further request meets it again and enables
    // the command again, with no other platform call.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Pump(), "");
        EXPECT_EQ(RecordedCalls(), (Lines{"EnableMenuItem 4 ENABLED"}));
    }
    EXPECT_EQ(g_screen.cells[0].ch, 'A');
}

TEST_F(Playback, EndlessRepeatContinuesFromWhereTheRunEnded) {
    Start("A\n\x1b[32mB\n");
    Endres(window);
    // The request that meets the end rewinds but draws nothing, hence the "" between "B" and the
    // second "A".
    EXPECT_EQ(PumpMany(4), (Lines{"A", "B", "", "A"}));
    // No clearing and no start string at the rewind: the third run of "A"
    // is on row 2, in the colour the previous run left.
    EXPECT_EQ(g_screen.cells[2 * 80].ch, 'A');
    EXPECT_NE(g_screen.cells[2 * 80].fg, kWhite);
    EXPECT_EQ(g_screen.cells[0].fg, kWhite);
}

TEST_F(Playback, EmptyFileMeetsItsEndAtEveryRequest) {
    Start("");
    EXPECT_EQ(Pump(), "");
    EXPECT_TRUE(MenuItemEnabled(kRePlayCommand));
    Endres(window);
    // One request handles the end once and returns. If it went on reading after the rewind, an
    // empty file would keep it looping for good.
    EXPECT_EQ(PumpMany(3), (Lines{"", "", ""}));
    EXPECT_EQ(TextStreamPosition(g_player.file), 0u);
}

TEST_F(Playback, CtrlZEndsTheFileAlsoInEndlessRepeat) {
    Start("A\nB\x1a\nC\n");
    Endres(window);
    // "B" in front of the Ctrl+Z is still drawn; the end is met at the following request, and "C"
    // is never reached.
    EXPECT_EQ(PumpMany(6), (Lines{"A", "B", "", "A", "B", ""}));
}

TEST_F(Playback, NoOpenFileReadsNothing) {
    Start("A\n");
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    EXPECT_EQ(Pump(), "");
    EXPECT_TRUE(RecordedCalls().empty());
    RePlay(window);  // nothing to rewind, and no crash
    Endres(window);
}

// Every transition of the playback states, walked in one sequence so that
// each command meets the states the others leave.
enum class Event { Pause, Continue, RePlay, Endres, FileChange, EndOfFile };

// One row of the walk: the command or happening, then the two player flags and the four menu
// states expected right after it.
struct Step {
    Event event;
    int paused, endless;
    bool pause, cont, replay, endres;  // menu states afterwards
};

TEST_F(Playback, MenuStatesFollowEveryTransition) {
    // Each row starts from what the row above left, so moving or inserting one changes what the
    // later rows must expect. Pause and Continue follow the paused flag, Endres is enabled while
    // endless is 0, and RePlay is enabled in endless repeat or once the end was met since the last
    // restart.
    const Step steps[] = {
        {Event::Pause, 1, 0, false, true, false, true},
        {Event::Continue, 0, 0, true, false, false, true},
        {Event::Endres, 0, 1, true, false, true, false},
        {Event::RePlay, 0, 0, true, false, false, true},
        {Event::EndOfFile, 0, 0, true, false, true, true},
        {Event::Pause, 1, 0, false, true, true, true},
        {Event::RePlay, 1, 0, false, true, false, true},
        {Event::Endres, 1, 1, false, true, true, false},
        {Event::FileChange, 0, 0, true, false, false, true},
        {Event::Endres, 0, 1, true, false, true, false},
        {Event::EndOfFile, 0, 1, true, false, true, false},
        {Event::FileChange, 0, 0, true, false, false, true},
    };
    Start("A\n");
    EXPECT_TRUE(MenuItemEnabled(kPauseCommand));
    EXPECT_FALSE(MenuItemEnabled(kContinueCommand));
    EXPECT_FALSE(MenuItemEnabled(kRePlayCommand));
    EXPECT_TRUE(MenuItemEnabled(kEndresCommand));
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.event) {
            case Event::Pause:
                EXPECT_EQ(PausePlayback(window), 0);
                break;
            case Event::Continue:
                EXPECT_EQ(ContinuePlayback(window), 0);
                break;
            case Event::RePlay:
                EXPECT_EQ(RePlay(window), 0);
                break;
            case Event::Endres:
                EXPECT_EQ(Endres(window), 0);
                break;
            case Event::FileChange:
                RestartAfterFileChange(window);
                break;
            case Event::EndOfFile:
                // The first request that draws nothing is taken as the end. While paused that
                // would be the very first one, so an EndOfFile row works only where playback is
                // running.
                while (!Pump().empty()) {
                }
                break;
        }
        EXPECT_EQ(g_player.paused, step.paused);
        EXPECT_EQ(g_player.endless, step.endless);
        EXPECT_EQ(MenuItemEnabled(kPauseCommand), step.pause);
        EXPECT_EQ(MenuItemEnabled(kContinueCommand), step.cont);
        EXPECT_EQ(MenuItemEnabled(kRePlayCommand), step.replay);
        EXPECT_EQ(MenuItemEnabled(kEndresCommand), step.endres);
    }
}

}  // namespace
