// Dialog templates and icons as the program's resources describe them. The
// resources/ folder registers its templates and icons at start-up; DialogBox
// and LoadIcon find them by name, without regard to case.
#pragma once

#include <vector>

#include "platform/platform.h"

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD SS_CENTER = 0x00000001;
inline constexpr DWORD SS_ICON = 0x00000003;
inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;

// One control; positions and sizes in dialog units.
struct DialogControl {
    const char* className;  // "static" or "button"
    DWORD style;            // besides WS_CHILD and WS_VISIBLE
    int id;
    int x, y, width, height;
    const char* text;  // the text, or the icon's resource name for SS_ICON
};

struct DialogTemplate {
    const char* name;
    DWORD style;
    int x, y, width, height;
    const char* fontName;
    int fontPoints;
    std::vector<DialogControl> controls;
};

// A 32 x 32 icon in 16 colours: 32 rows of 32 palette indices ('0'..'9',
// 'A'..'F'), and the palette as 0xRRGGBB; index 'T' in a row is transparent.
struct IconImage {
    const char* name;
    const char* rows[32];
    DWORD palette[16];
};

void RegisterDialogTemplate(const DialogTemplate* dialog);
const DialogTemplate* FindDialogTemplate(const char* name);
void RegisterIcon(const IconImage* icon);
const IconImage* FindIcon(const char* name);
