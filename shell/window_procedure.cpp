/*
 * Receives the main window's messages and hands each to the part of the player that deals with it.
 * Menu choices and shortcut keys meet in RunCommand, so both start a command in the same way. The
 * timer drives playback: it settles a pending start range, runs the paced tick, checks for the
 * end, indexes a slice of the timeline and refreshes the overlay, in that order. Key, character
 * and pointer messages bring the overlay up after they have acted. State shared with start-up and
 * the other shell code lives in g_shell and g_player.
 */
#include "shell/window_procedure.h"

#include <cstdio>
#include <string>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/seek.h"
#include "screen/repaint.h"
#include "shell/about_box.h"
#include "shell/file_selection.h"
#include "shell/font.h"
#include "shell/live_controls.h"
#include "shell/playlist_control.h"
#include "shell/shell_state.h"
#include "shell/shortcuts.h"
#include "shell/status_overlay.h"
#include "shell/window_extras.h"

namespace {

// Does not ask whether the command is enabled. KeyDown and the playlist items check that first;
// menu commands 1 to 7 come straight here. Unknown numbers are ignored.
void RunCommand(HWND window, WPARAM command) {
    switch (command) {
        case kFontChangeCommand:
            ChangeFont(window);
            break;
        case kPauseCommand:
            PausePlayback(window);
            break;
        case kContinueCommand:
            ContinuePlayback(window);
            RestartLivePacing();
            break;
        case kRePlayCommand:
            RePlay(window);
            RestartRun();
            break;
        case kEndresCommand:
            Endres(window);
            RestartRun();
            break;
        case kFileChangeCommand:
            ChangeFile(window);
            // Also when the change failed and the program is about to end.
            RestartAfterFileChange(window);
            // The replay commands and a file change each end with RestartRun, after the playback
            // state has been changed; continuing a pause restarts only the live pacing.
            RestartRun();
            break;
        case kAboutCommand:
            DialogBox(g_shell.instance, "AboutBox", window, g_shell.aboutProc);
            break;
        case kNextFileCommand:
            PlayAnotherFile(window, +1);
            break;
        case kPreviousFileCommand:
            PlayAnotherFile(window, -1);
            break;
        default:
            break;
    }
}

LRESULT KeyDown(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_F11 && !(lParam & kAltKeyFlag)) {
        ToggleFullScreen(window);
        return 0;
    }
    // Seek keys get the first look, so a key that HandleSeekKey takes never reaches the shortcut
    // table.
    if (HandleSeekKey(window, wParam, lParam)) return 0;
    // Keys beyond the menu: a grayed command cannot be chosen by its key
    // either; other keys go on to DefWindowProc.
    const UINT command = ShortcutCommand(wParam, lParam);
    if (command == 0) return DefWindowProc(window, WM_KEYDOWN, wParam, lParam);
    // A grayed command's key is still swallowed: 0 is returned and DefWindowProc does not see it.
    if (CommandEnabled(command)) RunCommand(window, command);
    return 0;
}

}  // namespace

LRESULT WNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            // Arrives while CreateWindow is still running, so g_shell.window is not set yet and
            // the window parameter has to be used. The instance must be stored before the About
            // procedure is made from it.
            if (const CREATESTRUCT* create = CreateStructFromParam(lParam)) {
                g_shell.instance = create->hInstance;
            }
            g_shell.aboutProc = MakeProcInstance(AboutDlgProc, g_shell.instance);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            // Back to the normal size by any way (a font change restores it too).
            if (wParam == SIZE_RESTORED) g_shell.fullScreen = false;
            ResizeFont(window, wParam, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_PAINT: {
            RECT update;
            // With nothing to update, BeginPaint and the repaint are skipped and DefWindowProc
            // alone answers the message.
            if (GetUpdateRect(window, &update, FALSE)) {
                PAINTSTRUCT paint;
                BeginPaint(window, &paint);
                RepaintScreen(window);
                EndPaint(window, &paint);
            }
            return DefWindowProc(window, message, wParam, lParam);
        }
        case WM_SYSCOMMAND:
            // Commands 1 to 7 are the player's; the system's own (SC_CLOSE
            // and the like) go on to DefWindowProc.
            if (static_cast<WORD>(wParam - 1) <= 6) {
                // One comparison covers both ends of the range: 7 becomes 6 and passes, 8 becomes
                // 7 and fails, and 0 wraps round to 65535 and fails.
                RunCommand(window, wParam);
                return 0;
            }
            // Next and previous file, while a playlist has them in the menu.
            if ((wParam == kNextFileCommand || wParam == kPreviousFileCommand) &&
                g_shell.playlistCommands) {
                // A disabled item is consumed without effect; it does not go on to the system.
                if (CommandEnabled(static_cast<UINT>(wParam))) RunCommand(window, wParam);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_TIMER: {
            PlayNextAfterHold(window);
            if (g_shell.rangePending && PlayerTimeline() != nullptr) {
                // Cleared first, so the range is applied once and later ticks play on normally.
                g_shell.rangePending = false;
                SetPlayerRange(*PlayerTimeline(), window, g_shell.playFrom, g_shell.playTo);
            } else if (g_shell.rangePending) {
                // A pipe: the lines before --from are read on as they come.
                std::string problem;
                const int reached = ReadOnToFrom(window, &problem);
                // Still short of the start: no tick runs, so nothing is paced, and the next timer
                // message tries again.
                if (reached == 0) return 0;
                g_shell.rangePending = false;
                // The range cannot be met. The quit request carries 2, which the message loop
                // returns as the program's exit code.
                if (reached == 2) {
                    std::fprintf(stderr, "vidro: %s (try 'vidro --help')\n", problem.c_str());
                    PostQuitMessage(2);
                    return 0;
                }
                // Pacing starts afresh before the first tick that follows the reading on.
                RestartPacing();
            }
            // The result is held back because the end check, the indexing and the overlay must
            // come after the tick.
            const LRESULT result = PacedTick(window);
            // --once: the window closes when the file has ended.
            if (g_shell.once && g_player.metEnd != 0 && !PlaylistCanStep(1)) {
                // With another playlist file to step to, the window stays open. Destroying it
                // sends WM_DESTROY, which posts the quit; the return keeps the rest of this case
                // from using a window that is gone.
                DestroyWindow(window);
                return 0;
            }
            // The player's timeline is built between the ticks.
            if (g_shell.pacedTimer) IndexPlayerTimeline(kIndexSliceBytes);
            UpdateStatusOverlay(window);
            return result;
        }
        case WM_USER:
            PumpLine(window);
            return 0;
        case WM_KEYDOWN: {
            // The result is kept so that the overlay can be shown after the key has acted; it
            // appears even for keys that do nothing here.
            const LRESULT result = KeyDown(window, wParam, lParam);
            ShowStatus(window);  // with what the key did
            return result;
        }
        case WM_CHAR: {
            const bool handled = HandleLiveChar(window, wParam);
            ShowStatus(window);
            // Characters the live controls do not take go on to DefWindowProc, after the overlay
            // has been shown.
            return handled ? 0 : DefWindowProc(window, message, wParam, lParam);
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            StatusOverlayMouse(window, message, wParam, lParam);
            return 0;
        case WM_DROPFILES:
            // The drop handle passes to PlayDroppedFile, which releases it, so it must not be used
            // afterwards.
            PlayDroppedFile(window, static_cast<HDROP>(wParam));
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
