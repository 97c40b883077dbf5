// The window's controls beyond the menu in a real (offscreen) Qt window:
// a dropped file, Ctrl+C onto the clipboard, F11, the speed note and '.'.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/qt/qt_platform.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/screen_text.h"
#include "shell/shell_state.h"
#include "tests/shell/qt/steps.h"

namespace {

// Fixture that runs the program on files in a temporary folder while a list of steps drives it.
// Steps that act return true at once; steps that return a condition hold the run until it becomes
// true, or until the run times out. Effects of posted messages and keys are therefore awaited in a
// step of their own.
class Live : public ::testing::Test {
protected:
    std::filesystem::path dir;
    // The working directory from before the test, which TearDown restores.
    std::filesystem::path kept;

    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vidro-live-XXXXXX";
        dir = ::mkdtemp(pattern);
        kept = std::filesystem::current_path();
        // The tests name their file simply "demo.esc", which resolves against the working
        // directory.
        std::filesystem::current_path(dir);
        // 5000 lines last about 25 s at the 200 lines a second configured below, so playback is
        // still under way while the steps run. The two files start their lines with different
        // words, so the first cell tells which one is playing.
        Write("demo.esc", 5000, "line ");
        Write("two.esc", 5000, "other ");
        g_player = PlayerState{};
        SetTimerGranularity(1);
        ResetPacing();
        ConfigurePacing(10, 1.0, 0);
        g_shell.pacedTimer = true;
    }
    void TearDown() override {
        g_shell.pacedTimer = false;
        g_shell.fullScreen = false;
        ResetPacing();
        SetTimerGranularity(kDefaultTimerGranularityMs);
        // The folder has to be left before it is removed, and later tests need their old working
        // directory back.
        std::filesystem::current_path(kept);
        std::filesystem::remove_all(dir);
    }
    // Binary mode keeps each line end a single byte, so that offsets in the file can be compared
    // with FilePosition.
    void Write(const std::string& name, int lines, const std::string& text) const {
        std::ofstream out(dir / name, std::ios::binary);
        for (int i = 0; i < lines; ++i)
            out << text << i << "\n";
    }

    // Null until the program has created its window. Playing checks for that; the other helpers
    // use the widget or window directly, so they belong after a Playing step.
    static QWidget* MainWidget() {
        return g_shell.window != nullptr ? WindowWidget(g_shell.window) : nullptr;
    }
    // sendEvent delivers the press before it returns, so the event can live on the stack.
    static void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(MainWidget(), &press);
    }
    static Step Playing() {
        return [] { return MainWidget() != nullptr && FilePosition() > 0; };
    }
    // This only posts the command. A test that needs playback to stand still follows it with a
    // step that waits for g_player.paused.
    static Step Paused() {
        return [] {
            PostMessage(g_shell.window, WM_SYSCOMMAND, kPauseCommand, 0);
            return true;
        };
    }
    static Step Close() {
        return [] {
            PostMessage(g_shell.window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        };
    }
    // A condition that never came true shows up as a timeout and as fewer steps done than given.
    static void ExpectFinished(const StepRun& run) {
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.stepsDone, run.steps);
        EXPECT_EQ(run.exitCode, 0);
    }
};

TEST_F(Live, ADroppedFilePlaysInPlaceOfTheCurrentOne) {
    const std::string two = (dir / "two.esc").string();
    // Both drag events point to this data and the steps capture it by reference, so it is declared
    // outside them and lives until the run has ended.
    QMimeData data;
    const StepRun run = RunWithSteps(
        "demo.esc", {Playing(),
                     [&] {
                         EXPECT_TRUE(MainWidget()->acceptDrops());
                         data.setUrls({QUrl::fromLocalFile(QString::fromStdString(two))});
                         // As a drag ends: entered (and accepted), then dropped.
                         QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data,
                                               Qt::LeftButton, Qt::NoModifier);
                         QApplication::sendEvent(MainWidget(), &enter);
                         // Sent directly, the drop would arrive even after a refused enter, so
                         // acceptance is checked for both events.
                         EXPECT_TRUE(enter.isAccepted());
                         QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                         Qt::NoModifier);
                         QApplication::sendEvent(MainWidget(), &drop);
                         EXPECT_TRUE(drop.isAccepted());
                         return true;
                     },
                     [&] { return g_player.path == two && FilePosition() > 0; },
                     [] {
                         EXPECT_EQ(MainWidget()->windowTitle().toStdString(), "VIDRO - TWO.ESC");
                         EXPECT_EQ(g_screen.cells[0].ch, 'o');  // its own lines
                         return true;
                     },
                     Close()});
    ExpectFinished(run);
}

TEST_F(Live, CtrlCPutsTheScreenOnTheClipboard) {
    // With the clipboard emptied first, text found there later can only have come from the key
    // press.
    QGuiApplication::clipboard()->clear();
    const StepRun run =
        RunWithSteps("demo.esc", {Playing(), Paused(), [] { return g_player.paused != 0; },
                                  [] {
                                      Key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
                                      return true;
                                  },
                                  [] { return !QGuiApplication::clipboard()->text().isEmpty(); },
                                  [] {
                                      const std::string copied =
                                          QGuiApplication::clipboard()->text().toStdString();
                                      // The comparison holds because playback is paused: no new
                                      // line can change the screen between the copy and this call.
                                      EXPECT_EQ(copied, FormatScreenText(false));
                                      EXPECT_EQ(copied.rfind("line ", 0), 0u);
                                      return true;
                                  },
                                  Close()});
    ExpectFinished(run);
}

// In whole numbers 1679 / 80 is 20 and 1204 / 25 is 48, the cell size the test waits for after the
// first F11.
TEST_F(Live, F11FillsTheScreenWithMaximisedCellsAndComesBack) {
    CellSize normal{};
    const StepRun run = RunWithSteps(
        "demo.esc",
        {Playing(),
         [&] {
             // Read inside the run, since the cell size to come back to is the one in use once the
             // window is playing.
             normal = g_cellSize;
             Key(Qt::Key_F11, Qt::NoModifier, QString());
             return true;
         },
         // The 1600 x 1200 test screen: (1600 + 79) / 80 and (1200 - 20 + 24) / 25.
         [] { return g_cellSize.width == 20 && g_cellSize.height == 48; },
         [] {
             EXPECT_TRUE(MainWidget()->isFullScreen());
             Key(Qt::Key_F11, Qt::NoModifier, QString());
             return true;
         },
         [&] { return g_cellSize.width == normal.width && g_cellSize.height == normal.height; },
         [] {
             EXPECT_FALSE(MainWidget()->isFullScreen());
             return true;
         },
         Close()});
    ExpectFinished(run);
}

TEST_F(Live, SpeedNoteShowsOverThePictureAndDotStepsOneLine) {
    QImage before;
    uint64_t position = 0;
    const StepRun run = RunWithSteps(
        "demo.esc", {Playing(), Paused(), [] { return g_player.paused != 0; },
                     [&] {
                         // A deep copy, so later drawing into the surface cannot change the
                         // picture it is compared with.
                         before = WindowSurface(g_shell.window)->copy();
                         Key(Qt::Key_Plus, Qt::NoModifier, "+");
                         return true;
                     },
                     [] { return !WindowOverlayText(g_shell.window).isEmpty(); },
                     [&] {
                         EXPECT_DOUBLE_EQ(g_pacing.speed, 1.5);
                         // 10 ms ticks at two lines each give 200 lines a second, and 1.5 times
                         // that is 300.
                         EXPECT_EQ(WindowOverlayText(g_shell.window).toStdString(),
                                   "Speed 1.5x (300.0 lines a second)");
                         // Shown over the surface, not drawn into it.
                         EXPECT_EQ(*WindowSurface(g_shell.window), before);
                         // Images of different formats compare as unequal, which would let this
                         // check pass without a note on the screen; hence the conversion first.
                         EXPECT_NE(MainWidget()->grab().toImage().convertToFormat(before.format()),
                                   before);
                         position = FilePosition();
                         Key(Qt::Key_Period, Qt::NoModifier, ".");
                         return true;
                     },
                     [&] { return FilePosition() != position; },
                     [&] {
                         // Exactly one line further, and still paused.
                         std::ifstream in("demo.esc", std::ios::binary);
                         const std::string content((std::istreambuf_iterator<char>(in)), {});
                         EXPECT_EQ(FilePosition(), content.find('\n', position) + 1);
                         EXPECT_EQ(g_player.paused, 1);
                         return true;
                     },
                     Close()});
    ExpectFinished(run);
}

}  // namespace
