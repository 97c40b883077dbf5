#include "playback/commands.h"

namespace {

// Indexed by command id; 0 is no command.
// Next and previous file exist only while a playlist is open.
bool g_commandEnabled[kPreviousFileCommand + 1] = {false, true, true, true,  true,
                                                   true,  true, true, false, false};

}  // namespace

// The system menu that start-up appended the commands to; asking with
// FALSE hands back that same menu every time.
void SetCommandState(HWND window, UINT id, bool enabled) {
    if (id >= 1 && id <= kPreviousFileCommand) g_commandEnabled[id] = enabled;
    EnableMenuItem(GetSystemMenu(window, FALSE), id,
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool CommandEnabled(UINT id) {
    return id >= 1 && id <= kPreviousFileCommand && g_commandEnabled[id];
}

void AllCommandsEnabled() {
    for (UINT id = 1; id <= kAboutCommand; ++id)
        g_commandEnabled[id] = true;
}

void SetStartCommandStates(HWND window, bool menuJustAppended) {
    SetCommandState(window, kContinueCommand, false);
    if (!menuJustAppended) SetCommandState(window, kPauseCommand, true);
    SetCommandState(window, kRePlayCommand, false);
    SetCommandState(window, kEndresCommand, true);
}
