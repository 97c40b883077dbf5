// The status overlay in a real (offscreen) Qt window, on a clock the test
// moves by hand: it shows on a move or a key, fades after its time, leaves
// the surface alone, and a pause mark stays while paused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_platform.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/seek.h"
#include "playback/timeline.h"
#include "shell/shell_state.h"
#include "shell/status_overlay.h"
#include "tests/shell/qt/steps.h"

namespace {

// Time in microseconds. It stands still unless a step moves it, so neither the pacing nor the fade
// advances on its own.
int64_t g_now = 0;
int64_t FakeClock() {
    return g_now;
}

// Fixture for the overlay tests: the program runs in a real window with its normal events, but
// what is due is decided by g_now. A step moves the clock, and a later step waits until the window
// has caught up with it.
class Overlay : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path kept;

    void SetUp() override {
        char pattern[] = "/tmp/vidro-overlay-XXXXXX";
        dir = ::mkdtemp(pattern);
        kept = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::ofstream out(dir / "demo.esc", std::ios::binary);
        for (int i = 0; i < 400; ++i)
            out << "line " << i << "\n";
        out.close();
        g_player = PlayerState{};
        SetTimerGranularity(1);
        ResetPacing();
        g_now = 1'000'000'000;
        // Set after ResetPacing and before ConfigurePacing, so that the pacing is configured with
        // the test's clock already in place.
        g_pacing.clock = FakeClock;
        ConfigurePacing(10, 1.0, 0);
        g_shell.pacedTimer = true;
        ResetStatusOverlay();
        g_shell.statusOverlay = true;
    }
    void TearDown() override {
        g_shell.pacedTimer = false;
        g_shell.statusOverlay = false;
        ResetPacing();
        SetTimerGranularity(kDefaultTimerGranularityMs);
        std::filesystem::current_path(kept);
        std::filesystem::remove_all(dir);
    }

    static QWidget* MainWidget() {
        return g_shell.window != nullptr ? WindowWidget(g_shell.window) : nullptr;
    }
    static StatusOverlayShown Shown() { return WindowStatusOverlay(g_shell.window); }
    // The position is in widget coordinates; the global one is derived from it so that the two
    // agree.
    static void MoveMouse(QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, MainWidget()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(MainWidget(), &move);
    }
    static void Key(int key, const QString& text,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(MainWidget(), &press);
    }
    // Sends a mouse event at a fraction of the bar's width: 0 is its first pixel, 1 its last, and
    // more than 1 lies past the end. For a bar from 10 to 411, 0.25 gives 10 + 0.25 * 400 = 110.
    static void Mouse(QEvent::Type type, double fraction, Qt::MouseButtons buttons) {
        const RECT bar = StatusBarRect(MainWidget()->width(), MainWidget()->height());
        const QPointF at(bar.left + fraction * (bar.right - bar.left - 1), bar.top + 1);
        // A move is caused by no button, so its own button is NoButton, and a drag is told from a
        // plain move by the held buttons alone.
        QMouseEvent event(type, at, MainWidget()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(MainWidget(), &event);
    }
    // The timeline is used without a null check, so the seek test calls this only after it has
    // seen the timeline complete.
    static long Shown_Line() { return PlayerLine(*PlayerTimeline()); }
    // A pixel of the bar is about half a line here.
    static bool Near(long line) { return std::abs(Shown_Line() - line) <= 2; }
    // Lines have played: the clock moved on by a tick.
    static Step Started() {
        // Each try moves the clock by 10 ms, one tick. Without that no line would fall due and the
        // condition could never come true. Nothing is added before the window exists.
        return [] {
            if (MainWidget() == nullptr) return false;
            g_now += 10'000;
            return FilePosition() > 0;
        };
    }
    static Step Close() {
        return [] {
            PostMessage(g_shell.window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        };
    }
};

TEST_F(Overlay, AMoveShowsTheStatusOverThePictureUntilItFades) {
    QImage before;
    const StepRun run = RunWithSteps(
        "demo.esc",
        {Started(), Wait(30),
         [&] {
             EXPECT_EQ(Shown().opacity, 0) << "nothing shows before a move or a key";
             before = WindowSurface(g_shell.window)->copy();
             MoveMouse(QPointF(50, 50));
             return true;
         },
         [] { return Shown().opacity == 255; },
         [&] {
             EXPECT_EQ(Shown().text.toStdString().rfind("demo.esc  ", 0), 0u)
                 << Shown().text.toStdString();
             EXPECT_NE(Shown().text.indexOf("playing"), -1);
             // Over the surface, never into it.
             EXPECT_EQ(*WindowSurface(g_shell.window), before);
             EXPECT_NE(MainWidget()->grab().toImage().convertToFormat(before.format()), before);
             // One microsecond short of the show time, so the status must still be fully opaque in
             // the step after the wait.
             g_now += kStatusShowMicros - 1;
             return true;
         },
         Wait(40),
         [] {
             EXPECT_EQ(Shown().opacity, 255) << "still shown just before its time";
             // Now half way through the fade, where the opacity has to lie strictly between 0 and
             // 255.
             g_now += kStatusFadeMicros / 2;
             return true;
         },
         [] { return Shown().opacity > 0 && Shown().opacity < 255; },  // fading
         [] {
             // With the half fade before it, this passes the end of the fade whatever its length.
             g_now += kStatusFadeMicros;
             return true;
         },
         [] { return Shown().opacity == 0 && Shown().text.isEmpty(); },
         [] {
             // A key shows it again.
             Key(Qt::Key_Plus, "+");
             return true;
         },
         [] { return Shown().opacity == 255 && Shown().text.indexOf("1.5x") != -1; }, Close()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
}

TEST_F(Overlay, APauseMarkStaysWhilePausedAndNoOverlayShowsNeither) {
    // SetUp runs once for both rounds, so the player and the overlay are reset by hand at the
    // start of each. The clock simply runs on.
    for (bool overlay : {true, false}) {
        SCOPED_TRACE(overlay ? "overlay" : "--no-overlay");
        g_player = PlayerState{};
        ResetStatusOverlay();
        g_shell.statusOverlay = overlay;
        QImage before;
        const StepRun run = RunWithSteps(
            "demo.esc",
            {Started(),
             [] {
                 Key(Qt::Key_Space, " ");  // Pause
                 return true;
             },
             [] { return g_player.paused != 0; }, Wait(30),
             [&] {
                 EXPECT_EQ(Shown().pauseMark, overlay);
                 // The space key counts as activity too, so with overlays on the status is at full
                 // opacity along with the mark.
                 EXPECT_EQ(Shown().opacity, overlay ? 255 : 0);
                 before = WindowSurface(g_shell.window)->copy();
                 // Playback is paused, so this jump ends the fade without any line falling due,
                 // and the surface can still be compared with the copy.
                 g_now += kStatusShowMicros + kStatusFadeMicros;
                 return true;
             },
             [] { return Shown().opacity == 0; }, Wait(30),
             [&] {
                 EXPECT_EQ(Shown().pauseMark, overlay) << "the mark outlasts the status";
                 EXPECT_EQ(*WindowSurface(g_shell.window), before);
                 const QImage shown =
                     MainWidget()->grab().toImage().convertToFormat(before.format());
                 // The status has faded by now, so a difference from the surface can only be the
                 // mark.
                 EXPECT_EQ(shown == before, !overlay) << "the mark is seen only with overlays";
                 Key(Qt::Key_Space, " ");  // Continue
                 return true;
             },
             [] { return g_player.paused == 0 && !Shown().pauseMark; }, Close()});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.stepsDone, run.steps);
    }
}

// The clock stands still after the Started step, so playback adds no lines of its own and a line
// number can be expected exactly after each seek.
TEST_F(Overlay, SeekKeysAndTheProgressBarGoWhereTheyShould) {
    // 400 lines, two a 10 ms tick: 2 s in all, line n at n / 2 ticks.
    struct Case {
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        long line;
    };
    const Case keys[] = {
        {Qt::Key_End, "", Qt::NoModifier, 400},
        {Qt::Key_Home, "", Qt::NoModifier, 0},
        {Qt::Key_5, "5", Qt::NoModifier, 200},
        {Qt::Key_Left, "", Qt::ShiftModifier, 199},
        {Qt::Key_Right, "", Qt::ShiftModifier, 200},
        {Qt::Key_Right, "", Qt::NoModifier, 400},
        {Qt::Key_Left, "", Qt::NoModifier, 0},
        {Qt::Key_9, "9", Qt::NoModifier, 360},
        // Paused, ',' goes one line back; space plays on.
        {Qt::Key_Space, " ", Qt::NoModifier, 360},
        {Qt::Key_Comma, ",", Qt::NoModifier, 359},
        {Qt::Key_Space, " ", Qt::NoModifier, 359},
    };
    // Seeking to the end or to a tenth needs the whole file measured, so the keys wait until the
    // timeline is complete.
    std::vector<Step> steps = {Started(), [] { return PlayerTimeline()->complete; }};
    for (const Case& c : keys) {
        // The capture refers to the element of keys, not to the loop variable, and keys lives
        // until the run is over.
        steps.push_back([&c] {
            Key(c.key, c.text, c.modifiers);
            return true;
        });
        steps.push_back([&c] { return Shown_Line() == c.line; });
    }
    steps.push_back([] {
        EXPECT_EQ(g_player.paused, 0);
        MoveMouse(QPointF(40, 40));
        return true;
    });
    steps.push_back([] { return Shown().opacity == 255 && Shown().progress == 9000; });
    // A click on the bar a quarter along; a drag on to three quarters, and
    // past its end.
    steps.push_back([] {
        Mouse(QEvent::MouseButtonPress, 0.25, Qt::LeftButton);
        return true;
    });
    steps.push_back([] { return Near(100); });
    steps.push_back([] {
        // No release was sent after the press, so this move with the left button held continues
        // the same drag.
        Mouse(QEvent::MouseMove, 0.75, Qt::LeftButton);
        return true;
    });
    steps.push_back([] { return Near(300); });
    steps.push_back([] {
        // Past the right end the drag stops at the last line, 400.
        Mouse(QEvent::MouseMove, 1.5, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, 1.5, Qt::NoButton);
        return true;
    });
    steps.push_back([] { return Shown_Line() == 400; });
    steps.push_back([] {
        Mouse(QEvent::MouseMove, 0.1, Qt::NoButton);  // released: no more seeking
        return true;
    });
    steps.push_back(Wait(30));
    steps.push_back([] {
        EXPECT_EQ(Shown_Line(), 400);
        EXPECT_EQ(Shown().progress, 10000);
        return true;
    });
    steps.push_back(Close());
    const StepRun run = RunWithSteps("demo.esc", steps);
    // On a timeout the number of steps done tells which condition never came true.
    EXPECT_FALSE(run.timedOut) << "step " << run.stepsDone;
    EXPECT_EQ(run.stepsDone, run.steps);
}

}  // namespace
