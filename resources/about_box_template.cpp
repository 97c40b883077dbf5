/*
 * Describes the About box as constant data and enters it, with its icons, in the platform's tables
 * by name. The box refers to its pictures only by strings such as "ICON_2", so these must match
 * the names the icons are registered under.
 */
#include "resources/resources.h"

// No caption and no system menu: the box closes only through its OK button.
const DialogTemplate kAboutBox = {
    "ABOUTBOX",
    WS_POPUP | WS_DLGFRAME | DS_SETFONT,
    3,
    3,
    132,
    92,
    "System",
    14,
    {
        {"static", SS_ICON, -1, 8, 8, 12, 12, "ICON_1"},
        {"static", SS_CENTER, -1, 30, 4, 90, 8, "VIDRO Animation Player"},
        {"static", SS_CENTER, -1, 30, 15, 90, 8, "Version " VIDRO_VERSION},
        {"static", SS_CENTER, -1, 26, 53, 76, 8, "Written for Linux"},
        {"static", SS_CENTER, -1, 26, 61, 76, 8, "by the VIDRO team"},
        {"button", BS_PUSHBUTTON | WS_TABSTOP, IDOK, 56, 70, 18, 12, "OK"},
        {"static", SS_CENTER | WS_GROUP, -1, 1, 31, 124, 8, "An 80 x 25 character screen"},
        {"static", SS_CENTER | WS_GROUP, -1, 1, 39, 124, 8, "for Shift_JIS ESC animations"},
        {"static", SS_ICON, -1, 106, 64, 16, 14, "ICON_2"},
        {"static", SS_ICON, -1, 4, 65, 16, 14, "ICON_3"},
    },
};

void RegisterResources() {
    static bool registered = false;
    if (registered) return;
    // Set before the registrations, so even a call made during them returns at once.
    registered = true;
    // Addresses are passed; they stay valid because these objects live as long as the program.
    RegisterDialogTemplate(&kAboutBox);
    RegisterIcon(&kIcon1);
    RegisterIcon(&kIcon2);
    RegisterIcon(&kIcon3);
}
