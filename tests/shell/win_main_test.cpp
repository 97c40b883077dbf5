// Start-up, the message loop and shutdown, on the recording platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "playback/player_state.h"
#include "screen/screen_model.h"
#include "shell/shell_state.h"
#include "shell/win_main.h"
#include "shell/window_procedure.h"
#include "tests/shell/shell_platform.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the real WinMain against the recorded platform. Messages are queued before the call and
// handled once start-up has reached the loop; the log is checked after WinMain has returned.
class WinMainTest : public ::testing::Test {
protected:
    ShellPlatform* platform = nullptr;
    TempDir dir;
    std::string file;
    void SetUp() override {
        // The platform comes first; the shell and player are global and are reset so that no
        // handle or file of an earlier run is left in them.
        platform = &UseShellPlatform();
        g_shell = ShellState{};
        g_player = PlayerState{};
        file = dir.Write("demo.esc", "line one\nline two\n");
    }
    // Addresses the message to the recording window, which is the handle that the platform's
    // createWindow returns.
    void Queue(UINT message, WPARAM wParam = 0) {
        Recording().queue.push_back(MSG{RecordingWindow(), message, wParam, 0, 0, {0, 0}});
    }
    // The calls without the drawing of the screen, which other tests check.
    static Lines Outline() {
        Lines out;
        for (const std::string& call : RecordedCalls()) {
            // The entries are prefixes: "MessageB" keeps both MessageBeep and MessageBox. None is
            // the start of another, so a call is added at most once.
            for (const char* kept :
                 {"CreateFont", "RegisterClass", "LoadIcon", "CreateWindow", "GetOpenFileName",
                  "SetWindowText", "MessageB", "AppendMenu", "EnableMenuItem", "ShowWindow",
                  "UpdateWindow", "SetTimer", "KillTimer", "DeleteObject", "DestroyWindow",
                  "PostQuitMessage"}) {
                // rfind with position 0 looks at the start of the string alone, which makes it a
                // test for a prefix.
                if (call.rfind(kept, 0) == 0) out.push_back(call);
            }
        }
        return out;
    }
};

TEST_F(WinMainTest, StartsUpInOrderAndEndsWithTheQuitCode) {
    // Nothing is queued, so the log holds start-up and shutdown only. SW_SHOWMAXIMIZED is passed
    // in, yet ShowWindow 1 is expected below, which is SW_SHOWNORMAL.
    EXPECT_EQ(WinMain(nullptr, nullptr, file.c_str(), SW_SHOWMAXIMIZED), 0);
    std::string shownPath = file;
    std::transform(shownPath.begin(), shownPath.end(), shownPath.begin(), ::toupper);
    // The whole list is compared, so the order counts as well: the font is made before the class
    // and window and deleted last, and the menu is complete before the window is shown.
    EXPECT_EQ(Outline(),
              (Lines{"CreateFontIndirect 9 4 \"\\x95W\\x8F\\x80\\x83S\\x83V\\x83b\\x83N\" -> font1",
                     "LoadIcon \"ICON_1\"",
                     "RegisterClass \"VIDRO\" 000B",
                     "CreateWindow \"VIDRO\" \"VIDRO\" 00CF -32768 -32768 324 225",
                     "SetWindowText \"VIDRO - " + shownPath + "\"",
                     "AppendMenu SEPARATOR",
                     "AppendMenu 1 \"Font Change\"",
                     "AppendMenu SEPARATOR",
                     "AppendMenu 2 \"Pause\"",
                     "AppendMenu 3 \"Continue\"",
                     "AppendMenu SEPARATOR",
                     "AppendMenu 4 \"RePlay\"",
                     "AppendMenu 5 \"Endres\"",
                     "AppendMenu 6 \"File Change\"",
                     "AppendMenu SEPARATOR",
                     "AppendMenu 7 \"About...\"",
                     "EnableMenuItem 3 GRAYED",
                     "EnableMenuItem 4 GRAYED",
                     "EnableMenuItem 5 ENABLED",
                     "ShowWindow 1",
                     "UpdateWindow",
                     "SetTimer 0 10",
                     "KillTimer 0",
                     "DeleteObject font1"}));
    // Items 3 and 4, Continue and RePlay, are the ones greyed at the start; the other five must be
    // enabled.
    for (UINT id = 1; id <= 7; ++id) {
        EXPECT_EQ(MenuItemEnabled(id), id != 3 && id != 4) << id;
    }
    // No line of the file is read before the first tick.
    EXPECT_TRUE(RecordedCalls("TextOut").empty());
    EXPECT_EQ(g_player.file, nullptr);
}

TEST_F(WinMainTest, TicksPlayTheFileUntilTheWindowIsDestroyed) {
    // The tick's two requests come after the destruction already queued,
    // and the quit request after them.
    Queue(WM_TIMER);
    // Destroying the window in the middle of playback must still let the lines already requested
    // be drawn.
    Queue(WM_DESTROY);
    EXPECT_EQ(WinMain(nullptr, nullptr, file.c_str(), SW_SHOWNORMAL), 0);
    // The second line is drawn at y 9, one row of the 9 high font below the first.
    EXPECT_EQ(RecordedCalls("TextOut"),
              (Lines{"TextOut 0 0 \"line one\"", "TextOut 0 9 \"line two\""}));
}

TEST_F(WinMainTest, ReturnsTheQuitMessagesCode) {
    // The 3 is the message's wParam, where WM_QUIT carries the exit code.
    Recording().queue.push_back(MSG{nullptr, WM_QUIT, 3, 0, 0, {0, 0}});
    EXPECT_EQ(WinMain(nullptr, nullptr, file.c_str(), SW_SHOWNORMAL), 3);
}

TEST_F(WinMainTest, EmptyCommandLineAsksForAFileBeforeShowingAnything) {
    // Stands in for the file dialog and runs while WinMain is still starting up, so the check
    // inside it sees the log as it is at that moment.
    Recording().openFileName = [this](OPENFILENAME* record) -> BOOL {
        EXPECT_TRUE(RecordedCalls("ShowWindow").empty());
        *record->lpstrFile = file;
        *record->lpstrFileTitle = "demo.esc";
        return TRUE;
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), 0);
    // The caption comes from the file title the dialog filled in, upper-cased, and not from the
    // full path.
    EXPECT_EQ(RecordedCalls("SetWindowText"), (Lines{"SetWindowText \"VIDRO - DEMO.ESC\""}));
    EXPECT_EQ(RecordedCalls("ShowWindow"), (Lines{"ShowWindow 1"}));
}

TEST_F(WinMainTest, NoFileChosenOrOpenedEndsWithZeroAndNoWindowShown) {
    // The command line has a relative name, but the message is expected to show it completed with
    // the working directory and upper-cased.
    std::string missing = std::filesystem::current_path().string() + "/no such file.esc";
    std::transform(missing.begin(), missing.end(), missing.begin(), ::toupper);
    const struct {
        const char* commandLine;
        Lines messages;
    } cases[] = {
        {"", {}},  // the dialog is cancelled
        {"no such file.esc",
         {"MessageBeep 16", "MessageBox \"" + missing + "\" \"Open error\" 0010"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Each case needs its own log, or the calls of the first would count in the checks of the
        // second.
        UseShellPlatform();
        g_player = PlayerState{};
        EXPECT_EQ(WinMain(nullptr, nullptr, c.commandLine, SW_SHOWNORMAL), 0);
        EXPECT_EQ(RecordedCalls("MessageB"), c.messages);
        // No window shown, no timer and no menu items: the file has to be settled before any of
        // these steps.
        EXPECT_TRUE(RecordedCalls("ShowWindow").empty());
        EXPECT_TRUE(RecordedCalls("SetTimer").empty());
        EXPECT_TRUE(RecordedCalls("AppendMenu").empty());
    }
}

TEST_F(WinMainTest, WindowThatCannotBeMadeIsReported) {
    platform->failCreate = true;
    // A window that cannot be made gives 1, unlike a missing file, which ends with 0.
    EXPECT_EQ(WinMain(nullptr, nullptr, file.c_str(), SW_SHOWNORMAL), 1);
    // The font made before the failure is still deleted, and no caption, menu or timer call comes
    // after the failed creation.
    EXPECT_EQ(
        Outline(),
        (Lines{"CreateFontIndirect 9 4 \"\\x95W\\x8F\\x80\\x83S\\x83V\\x83b\\x83N\" "
               "-> font1",
               "LoadIcon \"ICON_1\"", "RegisterClass \"VIDRO\" 000B",
               "CreateWindow \"VIDRO\" \"VIDRO\" 00CF -32768 -32768 324 225", "MessageBeep 16",
               "MessageBox \"Can't create window\" \"VIDRO\" 0010", "DeleteObject font1"}));
}

TEST_F(WinMainTest, SecondInstanceUsesTheRegisteredClass) {
    // The class of the first instance is there already.
    UseShellPlatform();
    // Plays the part of the first instance. The procedure must be given too, because the
    // platform's createWindow returns null without one.
    WNDCLASS registered{};
    registered.lpszClassName = "VIDRO";
    registered.lpfnWndProc = WNDPROC;
    RegisterClass(&registered);
    // Drops the registration made here from the log, so that one found later can only come from
    // WinMain.
    Recording().calls.clear();
    // In 16-bit Windows this argument is the handle of an instance already running; here it only
    // has to be other than null and is no real handle.
    const HINSTANCE first = reinterpret_cast<HINSTANCE>(uintptr_t{1});
    EXPECT_EQ(WinMain(nullptr, first, file.c_str(), SW_SHOWNORMAL), 0);
    EXPECT_TRUE(RecordedCalls("RegisterClass").empty());
    // The brush count shows that the set-up of the class is skipped as a whole, not just its
    // registration.
    EXPECT_EQ(Recording().brushesMade, 0);
    EXPECT_EQ(RecordedCalls("ShowWindow"), (Lines{"ShowWindow 1"}));
}

}  // namespace
