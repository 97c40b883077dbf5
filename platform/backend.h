// The table of operations behind platform.h. Each implementation of the
// platform layer fills one table; SetPlatformBackend installs it for the
// whole process. Until one is installed the headless table serves.
#pragma once

#include "platform/platform.h"

struct PlatformBackend {
    HDC (*getDC)(HWND window);
    int (*releaseDC)(HWND window, HDC context);
    HGDIOBJ (*selectObject)(HDC context, HGDIOBJ object);
    BOOL (*deleteObject)(HGDIOBJ object);
    HGDIOBJ (*getStockObject)(int which);
    COLORREF (*setTextColor)(HDC context, COLORREF colour);
    COLORREF (*setBkColor)(HDC context, COLORREF colour);
    BOOL (*textOut)(HDC context, int x, int y, const char* bytes, int count);
    BOOL(*extTextOut)
    (HDC context, int x, int y, UINT options, const RECT* rect, const char* bytes, int count,
     const int* dx);
    void (*scrollWindow)(HWND window, int dx, int dy, const RECT* rect, const RECT* clip);
    void (*validateRect)(HWND window, const RECT* rect);
    void (*invalidateRect)(HWND window, const RECT* rect, BOOL erase);
    HBRUSH (*createSolidBrush)(COLORREF colour);
    HFONT (*createFontIndirect)(const LOGFONT* logFont);
    BOOL (*getTextMetrics)(HDC context, TEXTMETRIC* metrics);
    WORD (*registerClass)(const WNDCLASS* windowClass);
    HWND(*createWindow)
    (const char* className, const char* caption, DWORD style, int x, int y, int width, int height,
     HWND parent, HMENU menu, HINSTANCE instance, void* createParams);
    BOOL (*destroyWindow)(HWND window);
    BOOL (*showWindow)(HWND window, int command);
    void (*updateWindow)(HWND window);
    void (*setWindowText)(HWND window, const char* text);
    BOOL(*setWindowPos)
    (HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
    void (*getClientRect)(HWND window, RECT* rect);
    int (*getSystemMetrics)(int index);
    HDC (*beginPaint)(HWND window, PAINTSTRUCT* paint);
    void (*endPaint)(HWND window, const PAINTSTRUCT* paint);
    BOOL (*getUpdateRect)(HWND window, RECT* rect, BOOL erase);
    LRESULT (*defWindowProc)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HICON (*loadIcon)(HINSTANCE instance, const char* name);
    HCURSOR (*loadCursor)(HINSTANCE instance, const char* name);
    BOOL (*getMessage)(MSG* message, HWND window, UINT first, UINT last);
    BOOL (*translateMessage)(const MSG* message);
    LRESULT (*dispatchMessage)(const MSG* message);
    BOOL (*postMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT (*sendMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void (*postQuitMessage)(int exitCode);
    UINT (*setTimer)(HWND window, UINT id, UINT periodMs, void* callback);
    BOOL (*killTimer)(HWND window, UINT id);
    HMENU (*getSystemMenu)(HWND window, BOOL revert);
    BOOL (*appendMenu)(HMENU menu, UINT flags, UINT id, const char* text);
    BOOL (*enableMenuItem)(HMENU menu, UINT id, UINT flags);
    BOOL (*deleteMenu)(HMENU menu, UINT id, UINT flags);
    int (*dialogBox)(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure);
    void (*endDialog)(HWND dialog, int result);
    int (*messageBox)(HWND owner, const char* text, const char* caption, UINT style);
    void (*messageBeep)(UINT type);
    BOOL (*getOpenFileName)(OPENFILENAME* record);
    BOOL (*chooseFont)(CHOOSEFONT* record);
    void (*dragAcceptFiles)(HWND window, BOOL accept);
    UINT (*dragQueryFile)(HDROP drop, UINT index, char* buffer, UINT size);
    void (*dragFinish)(HDROP drop);
    BOOL (*setClipboardText)(HWND owner, const char* text);
    void (*showOverlayText)(HWND window, const char* text);
    void (*showStatusOverlay)(HWND window, const STATUSOVERLAY* overlay);
};

// Installs backend (which must outlive its use); nullptr reinstalls the headless table.
void SetPlatformBackend(const PlatformBackend* backend);
const PlatformBackend& CurrentPlatformBackend();

// The implementation without pixels: drawing calls do nothing, fonts and
// contexts are placeholder handles, there is no window, queue or timer.
// Other implementations start from a copy of it and replace what they provide.
const PlatformBackend& HeadlessPlatformBackend();
