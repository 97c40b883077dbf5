// The player in a real (offscreen) Qt window: caption, menu, playback
// commands, the About box, "Open error" and "File Change".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_platform.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/shell_state.h"
#include "tests/qt/open_file_box.h"
#include "tests/shell/qt/steps.h"

namespace {

// Fixture that gives a test its own folder with a long demo.esc and a reset player. The steps run
// in the same thread as the program, between its messages, so they can read g_shell, g_player and
// g_cellSize directly.
class Window : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string file;
    // The working directory from before the test, which TearDown goes back to.
    std::filesystem::path kept;

    void SetUp() override {
        char pattern[] = "/tmp/vidro-window-XXXXXX";
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array
        // and not a literal.
        dir = ::mkdtemp(pattern);
        file = (dir / "demo.esc").string();
        // Started in the file's folder with the bare name, as a user would.
        kept = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // The stream is closed when SetUp returns, which puts the last buffered lines on disk
        // before WinMain opens the file.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 5000; ++i)
            out << "line " << i << "\n";
        // The player's state is global and would otherwise carry over from the test before.
        g_player = PlayerState{};
        // Ten-millisecond ticks, as the program asks for, keep the tests short.
        SetTimerGranularity(1);
    }
    void TearDown() override {
        SetTimerGranularity(kDefaultTimerGranularityMs);
        // Leave the folder before deleting it, or the process would be left with a working
        // directory that is gone.
        std::filesystem::current_path(kept);
        std::filesystem::remove_all(dir);
    }

    // Null as long as the shell has no window; the steps after Playing() use the result without a
    // check.
    static QWidget* MainWidget() {
        return g_shell.window != nullptr ? WindowWidget(g_shell.window) : nullptr;
    }
    // Posting only queues the command, so it has not taken effect when the step returns. Its
    // result has to be looked for in a later step.
    static void Command(UINT id) { PostMessage(g_shell.window, WM_SYSCOMMAND, id, 0); }
    // Done once the window exists and something has been read from the file. It stands first in
    // the tests that send commands, because Command needs a window to post to.
    static Step Playing() {
        return [] { return MainWidget() != nullptr && FilePosition() > 0; };
    }
    // Being posted and not sent, the close request is handled after the step has returned true, so
    // this last step is still counted in stepsDone.
    static Step Close() {
        return [] {
            PostMessage(g_shell.window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        };
    }
    // The enabled state of each appended item, read from the popup menu.
    static std::map<std::string, bool> MenuStates() {
        // Keyed by the item's text, so a test asks for an item by the words the user sees.
        std::map<std::string, bool> states;
        QMenu* menu = OpenSystemMenu(g_shell.window, QPoint(10, 10));
        // The map is then empty, and at() in the calling step throws std::out_of_range.
        if (menu == nullptr) return states;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) states[action->text().toStdString()] = action->isEnabled();
        }
        // The popup is only needed for reading, and must not stay open over the steps that follow.
        menu->close();
        return states;
    }
};

// Pause and Continue are checked through the file position: it must stand still after the one and
// grow again after the other. The menu is read on both sides of the pause to see its items follow
// the state.
TEST_F(Window, PlaysPausesContinuesAndClosesWithZero) {
    uint64_t paused = 0;
    const StepRun run = RunWithSteps(
        "demo.esc", {Playing(),
                     [] {
                         EXPECT_EQ(MainWidget()->windowTitle().toStdString(), "VIDRO - DEMO.ESC");
                         EXPECT_TRUE(MainWidget()->isVisible());
                         // One snapshot serves all the checks below, so they describe the same
                         // moment of playback.
                         const auto states = MenuStates();
                         EXPECT_TRUE(states.at("Font Change"));
                         EXPECT_TRUE(states.at("Pause"));
                         EXPECT_FALSE(states.at("Continue"));
                         EXPECT_FALSE(states.at("RePlay"));
                         EXPECT_TRUE(states.at("Endres"));
                         EXPECT_TRUE(states.at("File Change"));
                         EXPECT_TRUE(states.at("About..."));
                         Command(kPauseCommand);
                         return true;
                     },
                     [&paused] {
                         // The command was only queued by the step before; try again until the
                         // player has handled it. A position taken earlier could still grow.
                         if (g_player.paused == 0) return false;
                         paused = FilePosition();
                         EXPECT_FALSE(MenuStates().at("Pause"));
                         return true;
                     },
                     Wait(200),
                     [&paused] {
                         // At least 200 ms have passed since the position was taken, many times
                         // the length of a tick, so a player that went on reading would show here.
                         EXPECT_EQ(FilePosition(), paused);  // ticks went on, nothing was read
                         Command(kContinueCommand);
                         return true;
                     },
                     [&paused] { return FilePosition() > paused; }, Close()});
    // A wait that never comes true ends in timedOut, and stepsDone is then the index, from 0, of
    // the step that was stuck.
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(g_player.file, nullptr);  // closed at shutdown
}

// The cell size is the witness here: it must change to the values for the full screen and then
// return to exactly what it was before.
TEST_F(Window, MaximisingSizesCellsFromTheScreenAndRestoringFromTheClient) {
    CellSize restored{};
    const StepRun run = RunWithSteps(
        "demo.esc",
        {Playing(),
         [&] {
             // Taken before the command is queued, since the last wait compares against the size
             // the window started with.
             restored = g_cellSize;
             Command(SC_MAXIMIZE);
             return true;
         },
         // The 1600 x 1200 test screen: (1600 + 79) / 80 and (1200 - 20 + 24) / 25.
         [] { return g_cellSize.width == 20 && g_cellSize.height == 48; },
         [] {
             // Runs only once the maximised sizes are in place. Both divisions round down: 1679 /
             // 80 gives 20 and 1204 / 25 gives 48.
             Command(SC_RESTORE);
             return true;
         },
         [&] { return g_cellSize.width == restored.width && g_cellSize.height == restored.height; },
         Close()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

// Drives the font dialog from inside its own loop, then checks that the cell size, the stored font
// and the window's size agree with each other.
TEST_F(Window, FontChangeFitsTheWindowToTheChosenFont) {
    const StepRun run = RunWithSteps(
        "demo.esc", {Playing(),
                     [] {
                         Command(kFontChangeCommand);
                         return true;
                     },
                     [] {
                         QWidget* dialog = QApplication::activeModalWidget();
                         // The dialog appears some turns after the command was queued, so its
                         // absence means try again and not failure.
                         if (dialog == nullptr) return false;
                         auto* height = dialog->findChild<QSpinBox*>();
                         // EXPECT with a check of its own, because ASSERT_NE returns without a
                         // value and would not compile in a lambda that returns bool.
                         EXPECT_NE(height, nullptr);
                         if (height != nullptr) height->setValue(30);
                         // Queued, so the dialog is accepted after this step has returned and not
                         // in the middle of it.
                         QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                         return true;
                     },
                     [] {
                         // Done once the window has been fitted to the chosen font.
                         if (QApplication::activeModalWidget() != nullptr ||
                             g_cellSize.height < 30 ||
                             MainWidget()->width() != 80 * g_cellSize.width) {
                             return false;
                         }
                         // The font may come out higher than the 30 asked for, so the sizes are
                         // compared with the cell in use and not with 30.
                         EXPECT_EQ(g_fontState.logFont.lfHeight, g_cellSize.height);
                         // 80 cells and two frames wide, 25 cells high as the outer size:
                         // the client loses the frames and the caption, so the bottom
                         // rows are hidden until the next resize.
                         EXPECT_EQ(MainWidget()->width(), 80 * g_cellSize.width);
                         // With a cell 30 high the outer height is 750; two frames of 4 and a
                         // caption of 20 leave a client of 722.
                         EXPECT_EQ(MainWidget()->height(), 25 * g_cellSize.height - 2 * 4 - 20);
                         return true;
                     },
                     Close()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

// The box is modal to the user but must not stop the ticks. The steps share its pointer, which
// lets a later one tell that the very same box is still open after Esc.
TEST_F(Window, AboutBoxKeepsPlaybackGoingAndClosesOnlyWithOk) {
    uint64_t opened = 0;
    QWidget* box = nullptr;
    const StepRun run = RunWithSteps(
        "demo.esc", {Playing(),
                     [] {
                         Command(kAboutCommand);
                         return true;
                     },
                     [&] {
                         box = QApplication::activeModalWidget();
                         if (box == nullptr) return false;
                         // Taken with the box already open, so a greater position later proves
                         // that reading went on behind it.
                         opened = FilePosition();
                         QStringList texts;
                         for (QLabel* label : box->findChildren<QLabel*>())
                             texts << label->text();
                         EXPECT_TRUE(texts.contains("VIDRO Animation Player"));
                         EXPECT_TRUE(texts.contains("Version 2.00"));
                         return true;
                     },
                     [&] { return FilePosition() > opened; },  // lines flow behind the box
                     [&] {
                         // sendEvent delivers at once and does not take ownership, so the event
                         // can live on the stack.
                         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                         QApplication::sendEvent(box, &escape);
                         return true;
                     },
                     Wait(50),
                     [&] {
                         // The 50 ms before this step give a close that was merely queued time to
                         // happen, so it would be noticed.
                         EXPECT_EQ(QApplication::activeModalWidget(),
                                   box);  // Esc does not close it
                         QPushButton* ok = nullptr;
                         for (QPushButton* b : box->findChildren<QPushButton*>()) {
                             if (b->text() == "OK") ok = b;
                         }
                         EXPECT_NE(ok, nullptr);
                         // The step still counts as done without a button; the next one then waits
                         // for the box to go until the time limit ends the run.
                         if (ok == nullptr) return true;
                         ok->click();
                         return true;
                     },
                     [] { return QApplication::activeModalWidget() == nullptr; }, Close()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

// WinMain gets a full path to a file that was never written. There is no Playing() step, as
// nothing will play, and no Close(), as the program must end by itself after the message.
TEST_F(Window, OpenErrorShowsTheUpperCasedPathAndEndsWithZero) {
    const std::string missing = (dir / "missing.esc").string();
    std::string shown = missing;
    for (char& c : shown)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const StepRun run =
        RunWithSteps(missing, {[&] {
                         // The cast gives null both when no dialog is up and when it is of another
                         // kind, so one check covers both.
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         if (box == nullptr) return false;
                         EXPECT_EQ(box->text().toStdString(), shown);
                         EXPECT_EQ(box->windowTitle().toStdString(), "Open error");
                         EXPECT_EQ(box->icon(), QMessageBox::Critical);
                         box->accept();
                         return true;
                     }});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

// Cancelling the dialog must not leave the player without a file: the current one is closed for
// the dialog and then played again from its start.
TEST_F(Window, CancelledFileChangeRestartsTheCurrentFile) {
    uint64_t before = 0;
    const StepRun run = RunWithSteps(
        "demo.esc",
        {Playing(), Wait(100),
         [&] {
             // Taken after at least 100 ms of play, to leave a margin above the position that the
             // restarted file will have.
             before = FilePosition();
             Command(kFileChangeCommand);
             return true;
         },
         [] {
             // Converts to false until the dialog is up, which makes the step try again.
             const OpenFileBox box = OpenFileBox::Shown();
             if (!box) return false;
             EXPECT_EQ(g_player.file, nullptr);  // no file open behind the dialog
             EXPECT_EQ(box.Type()->currentText(), QStringLiteral("(*.ESC)"));
             EXPECT_EQ(box.Name()->text(), QStringLiteral("demo.esc"));  // the current file
             box.Click(QStringLiteral("Cancel"));
             return true;
         },
         [&] {
             // Done once the file is open again (a timeout otherwise).
             if (QApplication::activeModalWidget() != nullptr || g_player.file == nullptr) {
                 return false;
             }
             // Holds because steps are tried every 5 ms, so this one runs soon after the file is
             // open again and long before it has caught up.
             EXPECT_LT(FilePosition(), before);  // from its first line again
             EXPECT_EQ(g_player.paused, 0);
             EXPECT_EQ(g_player.endless, 0);
             EXPECT_EQ(MainWidget()->windowTitle().toStdString(), "VIDRO - DEMO.ESC");
             return true;
         },
         Close()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

// Same path as the cancelled change, but the file to go back to has been deleted meanwhile, so
// opening it again fails.
TEST_F(Window, FailedFileChangeEndsTheProgram) {
    const StepRun run = RunWithSteps(
        "demo.esc", {Playing(),
                     [this] {
                         // On POSIX systems this takes away the name while the open file stays
                         // readable. Playback is not disturbed; the loss shows when the player
                         // opens the name again.
                         std::filesystem::remove(file);
                         Command(kFileChangeCommand);
                         return true;
                     },
                     [] {
                         const OpenFileBox box = OpenFileBox::Shown();
                         if (!box) return false;
                         box.Click(QStringLiteral("Cancel"));
                         return true;
                     },
                     [] {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         // Also passes over the turns in which the file dialog is still closing,
                         // if that is not a message box.
                         if (box == nullptr) return false;
                         EXPECT_EQ(box->windowTitle().toStdString(), "Open error");
                         box->accept();
                         return true;
                     }});
    // No step closes the window: the failed change ends the program.
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

// Names in Shift_JIS, as old disks and archives have them: listed as their
// characters, and opened by their bytes.
TEST_F(Window, FileChangeListsAndOpensShiftJisNamedFoldersAndFiles) {
    // The second bytes are ordinary ASCII codes, such as 66, the letter f. Code that handles the
    // name byte by byte would take them for characters of their own.
    const std::string folder = "\x83\x66\x81\x5B\x83\x5E";    // データ
    const std::string name = "\x83\x65\x83\x58\x83\x67.esc";  // テスト.esc
    std::filesystem::create_directory(dir / folder);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts.
    std::ofstream(dir / folder / name, std::ios::binary) << "one\ntwo\n";
    std::ofstream(dir / folder / "plain.esc", std::ios::binary) << "one\n";
    QStringList listed;
    const StepRun run = RunWithSteps(
        "demo.esc",
        {Playing(),
         [] {
             Command(kFileChangeCommand);
             return true;
         },
         [] {
             const OpenFileBox box = OpenFileBox::Shown();
             if (!box) return false;
             EXPECT_TRUE(box.Items().contains(QStringLiteral("データ/")));
             // Double-clicking a folder enters it and leaves the dialog open, so the next step can
             // use the box without waiting for it.
             box.DoubleClick(QStringLiteral("データ/"));
             return true;
         },
         [&listed] {
             const OpenFileBox box = OpenFileBox::Shown();
             // Copied for a check after the run. If this step is never reached the list stays
             // empty and that check fails.
             listed = box.Items();
             box.DoubleClick(QStringLiteral("テスト.esc"));
             return true;
         },
         [] { return QApplication::activeModalWidget() == nullptr && g_player.file != nullptr; },
         [&] {
             // The path must keep the Shift_JIS bytes of the name on disk, although the dialog was
             // given the decoded characters.
             EXPECT_EQ(g_player.path, (dir / folder / name).string());
             // Bytes 65 and 67 of the name are also the letters e and g. Upper-casing them one by
             // one would give 45 and 47 and so other characters; only the extension may change.
             EXPECT_EQ(MainWidget()->windowTitle().toStdString(), "VIDRO - テスト.ESC");
             return true;
         },
         Close()});
    // The expected order is part of the check: the parent folder comes first, then the files, the
    // ASCII name before the Japanese one.
    EXPECT_EQ(listed, QStringList({"../", "plain.esc", "テスト.esc"}));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.stepsDone, run.steps);
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
