/*
 * Translates key presses into the player's command numbers and holds the matching help text.
 * Letters, F1 and the page keys are looked up in a table, while Space is decided at each press.
 * The lookup does not run anything, and the caller has to check that a command from the table is
 * enabled.
 */
#include "shell/shortcuts.h"

#include "playback/playback.h"

namespace {

constexpr WPARAM kSpace = 0x20;
constexpr WPARAM kF1 = 0x70;

struct Shortcut {
    WPARAM key;
    UINT command;
};

// Letters are virtual keys, which equal the capital's code, so F matches with or without Shift.
constexpr Shortcut kShortcuts[] = {
    {'F', kFontChangeCommand},        {'R', kRePlayCommand}, {'E', kEndresCommand},
    {'O', kFileChangeCommand},        {kF1, kAboutCommand},  {VK_NEXT, kNextFileCommand},
    {VK_PRIOR, kPreviousFileCommand},
};

}  // namespace

const char kShortcutHelp[] =
    "  Space  Pause / Continue     R  RePlay       E   Endres (endless repeat)\n"
    "  F      Font Change          O  File Change  F1  About...\n"
    "  + / -  speed up / down      .  one line while paused  ,  one line back\n"
    "  Left / Right  5 s back / on (Shift: one line)   Home / End  start / end\n"
    "  0 - 9  to 0 % - 90 % of the run; a click on the progress bar goes there\n"
    "  F11    full screen          Ctrl+C  copy the screen as text\n"
    "  PageDown / PageUp  next / previous file of a playlist\n"
    "  Right click or Alt+Space opens the menu with every command; a file\n"
    "  dropped on the window is played as File Change would play it; a\n"
    "  dropped folder or archive, or several files, make a playlist.\n";

UINT ShortcutCommand(WPARAM virtualKey, LPARAM lParam) {
    if (lParam & kAltKeyFlag) return 0;
    if (virtualKey == kSpace) {
        // When Pause is grayed the answer is Continue without a further check, so the caller's own
        // CommandEnabled test still matters here.
        return CommandEnabled(kPauseCommand) ? kPauseCommand : kContinueCommand;
    }
    for (const Shortcut& shortcut : kShortcuts) {
        if (shortcut.key == virtualKey) return shortcut.command;
    }
    return 0;
}
