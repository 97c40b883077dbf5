// The routing of the main window's messages, and the About box procedure.
#include <gtest/gtest.h>

#include <algorithm>

#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "resources/resources.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/about_box.h"
#include "shell/font.h"
#include "shell/shell_state.h"
#include "shell/window_procedure.h"
#include "tests/shell/shell_platform.h"

namespace {

using Lines = std::vector<std::string>;

// Each test runs against a recording platform: messages go straight into WNDPROC through Send, and
// the calls made on the platform come back as lines of text to compare. Posted messages are only
// recorded, so a test that wants one handled must send it itself.
class WindowProcedure : public ::testing::Test {
protected:
    ShellPlatform* platform = nullptr;
    HWND window = nullptr;
    std::string bytes = "A\nB\n";
    void SetUp() override {
        platform = &UseShellPlatform();
        // Handled messages return 0 in these tests, so a result of 77 shows that the answer came
        // from DefWindowProc.
        platform->defResult = 77;
        window = RecordingWindow();
        // The state is global and outlives a test; without this reset, a pause or endless flag set
        // by one test would carry over into the next.
        g_shell = ShellState{};
        g_player = PlayerState{};
        InitFont();
        ResetScreen();
        g_player.file =
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // The menu states of a fresh start.
        AllCommandsEnabled();
        RestartAfterFileChange(window);
        Recording().calls.clear();
    }
    // FileChangeClearsAndResetsAlsoWhenItFails leaves g_player.file null, so the close also has to
    // accept a null stream.
    void TearDown() override {
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
    }
    // Clears the record first, so the returned lines belong to this message alone. A wrong result
    // is reported without ending the test.
    Lines Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT expected) {
        Recording().calls.clear();
        EXPECT_EQ(WNDPROC(window, message, wParam, lParam), expected);
        return RecordedCalls();
    }
};

TEST_F(WindowProcedure, CreateStoresTheInstanceAndTheAboutProcedure) {
    CREATESTRUCT create{};
    create.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t{0x42});
    EXPECT_TRUE(Send(WM_CREATE, 0, CreateStructParam(&create), 0).empty());
    EXPECT_EQ(g_shell.instance, create.hInstance);
    EXPECT_EQ(g_shell.aboutProc, &AboutDlgProc);
}

TEST_F(WindowProcedure, RoutesEachMessage) {
    EXPECT_EQ(Send(WM_DESTROY, 0, 0, 0), (Lines{"PostQuitMessage 0"}));
    EXPECT_EQ(Send(WM_TIMER, 0, 0, 0),
              (Lines{"PostMessage WM_USER 0 0", "PostMessage WM_USER 0 0"}));
    // Delivers by hand one of the two messages the timer posted. One WM_USER plays one line, so
    // only "A" is drawn and "B" stays unread.
    Send(WM_USER, 0, 0, 0);
    EXPECT_EQ(RecordedCalls("TextOut"), (Lines{"TextOut 0 0 \"A\""}));
    EXPECT_EQ(Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(316, 197), 0).size(), 2u);
    // In a client area 197 high, 25 rows of 7 take 175, while rows of 8 would need 200.
    EXPECT_EQ(g_cellSize.height, 7);
    EXPECT_TRUE(Send(WM_SIZE, SIZE_MINIMIZED, 0, 0).empty());
    // Anything else goes to DefWindowProc with the same arguments.
    EXPECT_EQ(Send(WM_CLOSE, 3, 4, 77), (Lines{"DefWindowProc 0010 0003 4"}));
    // The code of 'p' is 0x70, the same number that opens the About box as a WM_KEYDOWN; as a
    // character it must not.
    EXPECT_EQ(Send(WM_CHAR, 'p', 0, 77), (Lines{"DefWindowProc 0102 0070 0"}));
}

TEST_F(WindowProcedure, PaintRepaintsOnlyANonEmptyUpdateRegion) {
    const Lines painted = Send(WM_PAINT, 0, 0, 77);
    // Stops the test here if little was recorded, since the lines below index from both ends of
    // the list.
    ASSERT_GT(painted.size(), 2000u);
    EXPECT_EQ(painted.front(), "BeginPaint");
    EXPECT_EQ(painted[painted.size() - 2], "EndPaint");
    EXPECT_EQ(painted.back(), "DefWindowProc 000F 0000 0");
    // 80 columns by 25 rows make 2000 cells, with one TextOut for each.
    EXPECT_EQ(std::count_if(painted.begin(), painted.end(),
                            [](const std::string& s) { return s.rfind("TextOut", 0) == 0; }),
              2000);
    platform->updateRegion = FALSE;
    EXPECT_EQ(Send(WM_PAINT, 0, 0, 77), (Lines{"DefWindowProc 000F 0000 0"}));
}

TEST_F(WindowProcedure, OnlyCommandsOneToSevenAreThePlayers) {
    // 0 and 8 lie just outside the player's range; the SC_ values are the system's own commands,
    // which the window still needs to close and maximize.
    const struct {
        WPARAM command;
        const char* hex;
    } cases[] = {
        {0, "0000"}, {8, "0008"}, {0xFFFF, "FFFF"}, {SC_CLOSE, "F060"}, {SC_MAXIMIZE, "F030"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Send(WM_SYSCOMMAND, c.command, 5, 77),
                  (Lines{std::string("DefWindowProc 0112 ") + c.hex + " 5"}));
    }
}

TEST_F(WindowProcedure, CommandsReachTheirHandlers) {
    // The steps build on each other: Continue undoes this Pause, and RePlay below ends the endless
    // mode that Endres turns on.
    EXPECT_EQ(Send(WM_SYSCOMMAND, kPauseCommand, 0, 0),
              (Lines{"EnableMenuItem 2 GRAYED", "EnableMenuItem 3 ENABLED"}));
    EXPECT_EQ(Send(WM_SYSCOMMAND, kContinueCommand, 0, 0),
              (Lines{"EnableMenuItem 3 GRAYED", "EnableMenuItem 2 ENABLED"}));
    EXPECT_EQ(Send(WM_SYSCOMMAND, kEndresCommand, 0, 0),
              (Lines{"EnableMenuItem 4 ENABLED", "EnableMenuItem 5 GRAYED"}));
    EXPECT_EQ(g_player.endless, 1);
    // RePlay makes other calls before it updates the menu, so only the last two are compared.
    const Lines replay = Send(WM_SYSCOMMAND, kRePlayCommand, 0, 0);
    EXPECT_EQ(Lines(replay.end() - 2, replay.end()),
              (Lines{"EnableMenuItem 4 GRAYED", "EnableMenuItem 5 ENABLED"}));
    EXPECT_EQ(g_player.endless, 0);
    EXPECT_EQ(Send(WM_SYSCOMMAND, kFontChangeCommand, 0, 0).front(), "ChooseFont");
}

TEST_F(WindowProcedure, KeysChooseOnlyCommandsThatAreEnabled) {
    constexpr LPARAM alt = kAltKeyFlag;
    // RePlay is grayed at the start: its key does nothing.
    EXPECT_TRUE(Send(WM_KEYDOWN, 'R', 0, 0).empty());
    // The space key serves two commands and picks the enabled one: Pause grays 2 and enables 3, so
    // the same key then means Continue.
    EXPECT_EQ(Send(WM_KEYDOWN, ' ', 0, 0),
              (Lines{"EnableMenuItem 2 GRAYED", "EnableMenuItem 3 ENABLED"}));
    EXPECT_EQ(Send(WM_KEYDOWN, ' ', 0, 0),
              (Lines{"EnableMenuItem 3 GRAYED", "EnableMenuItem 2 ENABLED"}));
    EXPECT_EQ(Send(WM_KEYDOWN, 'E', 0, 0),
              (Lines{"EnableMenuItem 4 ENABLED", "EnableMenuItem 5 GRAYED"}));
    EXPECT_TRUE(Send(WM_KEYDOWN, 'E', 0, 0).empty());  // Endres is grayed now
    EXPECT_EQ(Send(WM_KEYDOWN, 'R', 0, 0).back(), "EnableMenuItem 5 ENABLED");
    EXPECT_EQ(Send(WM_KEYDOWN, 0x70, 0, 0), (Lines{"DialogBox \"AboutBox\""}));
    // Keys with Alt, and keys of no command, are the system's.
    EXPECT_EQ(Send(WM_KEYDOWN, ' ', alt, 77), (Lines{"DefWindowProc 0100 0020 536870912"}));
    EXPECT_EQ(Send(WM_KEYDOWN, 'X', 0, 77), (Lines{"DefWindowProc 0100 0058 0"}));
}

TEST_F(WindowProcedure, FileChangeClearsAndResetsAlsoWhenItFails) {
    // Values other than zero, so that the checks for zero below prove a reset.
    g_player.paused = 1;
    g_player.endless = 1;
    g_terminal.cursorRow = 5;
    // The dialog is cancelled and the title is empty: the program ends.
    const Lines calls = Send(WM_SYSCOMMAND, kFileChangeCommand, 0, 0);
    EXPECT_EQ(g_player.file, nullptr);
    EXPECT_EQ(calls.front(), "GetOpenFileName");
    EXPECT_EQ(calls[1], "PostQuitMessage 0");
    // The menu is reset even though the quit message has already been posted.
    EXPECT_EQ(Lines(calls.end() - 4, calls.end()),
              (Lines{"EnableMenuItem 3 GRAYED", "EnableMenuItem 2 ENABLED",
                     "EnableMenuItem 4 GRAYED", "EnableMenuItem 5 ENABLED"}));
    EXPECT_EQ(g_player.paused, 0);
    EXPECT_EQ(g_player.endless, 0);
    EXPECT_EQ(g_terminal.cursorRow, 0);
}

TEST_F(WindowProcedure, AboutShowsTheTemplateThroughItsProcedure) {
    RegisterResources();
    CREATESTRUCT create{};
    // Must come before the command: SetUp emptied g_shell, and WM_CREATE stores the procedure that
    // the dialog is opened with.
    WNDPROC(window, WM_CREATE, 0, CreateStructParam(&create));
    int shown = 0;
    Recording().dialogBox = [&shown](const char* name, DLGPROC procedure) {
        ++shown;
        EXPECT_NE(FindDialogTemplate(name), nullptr);
        EXPECT_EQ(procedure, &AboutDlgProc);
        return 0;
    };
    EXPECT_EQ(Send(WM_SYSCOMMAND, kAboutCommand, 0, 0), (Lines{"DialogBox \"AboutBox\""}));
    // A second opening must work like the first, which the count of 2 confirms.
    Send(WM_SYSCOMMAND, kAboutCommand, 0, 0);
    EXPECT_EQ(shown, 2);
}

TEST(AboutBox, ClosesOnlyThroughOk) {
    UseShellPlatform();
    HWND dialog = RecordingWindow();
    EXPECT_EQ(AboutDlgProc(dialog, WM_INITDIALOG, 0, 0), TRUE);
    EXPECT_EQ(AboutDlgProc(dialog, WM_COMMAND, IDCANCEL, 0), FALSE);
    EXPECT_EQ(AboutDlgProc(dialog, WM_CLOSE, 0, 0), FALSE);
    // Checked before OK is sent, so it covers the three messages above: none of them may end the
    // dialog.
    EXPECT_TRUE(RecordedCalls("EndDialog").empty());
    EXPECT_EQ(AboutDlgProc(dialog, WM_COMMAND, IDOK, 0), TRUE);
    EXPECT_EQ(RecordedCalls("EndDialog"), (Lines{"EndDialog 0"}));
}

}  // namespace
