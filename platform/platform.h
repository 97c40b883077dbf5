// The window-system calls the player is written against: handles, records,
// messages and the operations on them, with the names and meanings of the
// 16-bit Windows API the program was designed on. Every call goes to the
// implementation installed with SetPlatformBackend (platform/backend.h):
// the headless one (no pixels), the recording one (tests) or the Qt one.
#pragma once

#include <cstdint>
#include <string>

// Scalar types. WPARAM is 16 bits and LPARAM 32 bits, as the program's
// message handling assumes (a size notification packs width and height into
// the low and high words of lParam).
using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using COLORREF = uint32_t;

// The old platform's timer ticked every 54.925 ms, 18.2 times a second.
inline constexpr double kSystemTimerTickMs = 54.925;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Handles are opaque; each implementation hands out pointers to records of
// its own and casts them back.
struct HWND__;
struct HDC__;
struct HGDIOBJ__;
struct HMENU__;
struct HINSTANCE__;
using HWND = HWND__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HICON = HGDIOBJ;
using HCURSOR = HGDIOBJ;
using HMENU = HMENU__*;
using HINSTANCE = HINSTANCE__*;

using WNDPROC_T = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = DLGPROC;

constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) {
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(COLORREF c) {
    return (c >> 16) & 0xFF;
}
constexpr WORD LOWORD(LPARAM l) {
    return static_cast<WORD>(l & 0xFFFF);
}
constexpr WORD HIWORD(LPARAM l) {
    return static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16);
}

// Pixel coordinates are plain ints: a position far outside the client area
// stays outside it instead of wrapping back onto the screen.
struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

struct POINT {
    int x;
    int y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
};

struct WNDCLASS {
    UINT style;
    WNDPROC_T lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

inline constexpr int LF_FACESIZE = 32;

// lfFaceName holds the face name as Shift_JIS bytes, NUL-terminated.
struct LOGFONT {
    int16_t lfHeight;
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// The open-file dialog writes whole strings: a Linux path has no 80-byte
// limit, so lpstrFile and lpstrFileTitle are strings rather than fixed fields.
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;  // pairs of NUL-terminated texts, ended by a second NUL
    DWORD nFilterIndex;       // from 1
    std::string* lpstrFile;
    std::string* lpstrFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
};

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONT* lpLogFont;
    int iPointSize;
    DWORD Flags;
};

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_USER = 0x0400;

// Virtual keys of WM_KEYDOWN besides 'A'..'Z' and '0'..'9'.
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_PRIOR = 0x21;  // Page Up
inline constexpr WPARAM VK_NEXT = 0x22;   // Page Down
inline constexpr WPARAM VK_END = 0x23;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_ADD = 0x6B;
inline constexpr WPARAM VK_SUBTRACT = 0x6D;
inline constexpr WPARAM VK_F1 = 0x70;
inline constexpr WPARAM VK_F11 = 0x7A;

// Mouse messages: lParam holds the pointer's client x (low word) and y
// (high word); wParam has MK_LBUTTON while the left button is down.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// Bit 29 of a key's lParam is set while Alt is held. Beyond the old
// platform: bit 28 is set while Shift is held.
inline constexpr LPARAM kAltKeyFlag = 1 << 29;
inline constexpr LPARAM kShiftKeyFlag = 1 << 28;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM SIZE_MAXSHOW = 3;
inline constexpr WPARAM SIZE_MAXHIDE = 4;

// System commands of the platform's own menu items.
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// Class and window styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr int CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
// This platform's own: the client covers the whole screen, no decorations;
// its size notifications are SIZE_MAXIMIZED. SW_SHOWNORMAL leaves it.
inline constexpr int SW_SHOWFULLSCREEN = 0x0100;

// SetWindowPos.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_DRAWFRAME = 0x0020;

// Menus.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;

// Fonts.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
inline constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
inline constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;

// Open-file dialog.
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Stock objects.
inline constexpr int SYSTEM_FONT = 13;

// Drawing surface.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
COLORREF SetTextColor(HDC context, COLORREF colour);
COLORREF SetBkColor(HDC context, COLORREF colour);
BOOL TextOut(HDC context, int x, int y, const char* bytes, int count);
// TextOut limited to rect when options has ETO_CLIPPED (no other option is
// known, and dx must be nullptr: the glyphs keep their cells).
inline constexpr UINT ETO_CLIPPED = 0x0004;
BOOL ExtTextOut(HDC context, int x, int y, UINT options, const RECT* rect, const char* bytes,
                int count, const int* dx);
void SetRect(RECT* rect, int left, int top, int right, int bottom);
void ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip);
void ValidateRect(HWND window, const RECT* rect);
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HBRUSH CreateSolidBrush(COLORREF colour);
HFONT CreateFontIndirect(const LOGFONT* logFont);
BOOL GetTextMetrics(HDC context, TEXTMETRIC* metrics);

// Windows.
WORD RegisterClass(const WNDCLASS* windowClass);
HWND CreateWindow(const char* className, const char* caption, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* createParams);
// WM_CREATE's lParam names the CREATESTRUCT of the window being created.
// LPARAM is 32 bits and cannot hold a pointer on a 64-bit system, so the
// platform files the record with CreateStructParam before sending WM_CREATE,
// and the window procedure finds it with CreateStructFromParam while the
// message is handled (nullptr for any other lParam).
LPARAM CreateStructParam(const CREATESTRUCT* record);
const CREATESTRUCT* CreateStructFromParam(LPARAM lParam);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
void UpdateWindow(HWND window);
// Captions and message-box texts are UTF-8 (the shell decodes Shift_JIS
// file names before it shows them).
void SetWindowText(HWND window, const char* text);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
void GetClientRect(HWND window, RECT* rect);
int GetSystemMetrics(int index);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HICON LoadIcon(HINSTANCE instance, const char* name);
HCURSOR LoadCursor(HINSTANCE instance, const char* name);

// Messages and the timer.
BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
UINT SetTimer(HWND window, UINT id, UINT periodMs, void* callback);
BOOL KillTimer(HWND window, UINT id);

// Menus.
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* text);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags);
// Removes the first item with command id (a separator too, when it was
// appended with that id); FALSE when there is none.
BOOL DeleteMenu(HMENU menu, UINT id, UINT flags);

// Dialogs and messages to the user.
int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure);
void EndDialog(HWND dialog, int result);
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
void MessageBeep(UINT type);
BOOL GetOpenFileName(OPENFILENAME* record);
BOOL ChooseFont(CHOOSEFONT* record);
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE instance);
void FreeProcInstance(FARPROC procedure);

// Strings.
int lstrlen(const char* text);

// Dropped files. A window that called DragAcceptFiles gets WM_DROPFILES
// with wParam a drop handle; DragQueryFile with index 0xFFFF answers the
// number of files, with a buffer of size bytes copies name index (NUL-
// terminated, cut to fit) and answers its whole length, which a nullptr
// buffer answers alone. DragFinish releases the handle.
using HDROP = WPARAM;
inline constexpr UINT kDragQueryCount = 0xFFFF;
void DragAcceptFiles(HWND window, BOOL accept);
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
void DragFinish(HDROP drop);

// Beyond the old platform.
// UTF-8 text onto the clipboard, replacing what it held.
BOOL SetClipboardText(HWND owner, const char* text);
// A short UTF-8 note shown over the window's picture for a moment and then
// removed by the platform; it is never part of the window's surface. A new
// note replaces the one shown.
void ShowOverlayText(HWND window, const char* text);
// The player's status over the window's picture, never part of its surface:
// a panel with the text and a thin progress bar, and apart from it a small
// pause mark in the top right corner. The platform keeps what was set last
// and shows it until the next call.
struct STATUSOVERLAY {
    const char* text;  // UTF-8; nullptr or "": no panel
    RECT bar;          // the progress bar in client coordinates; the panel holds it
    int progress;      // 0 .. 10000 of the bar filled; negative: no bar
    int opacity;       // 0 .. 255 of the panel
    BOOL pauseMark;
};
void ShowStatusOverlay(HWND window, const STATUSOVERLAY* overlay);
