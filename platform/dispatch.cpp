// Every platform call forwards to the installed table.
#include "platform/backend.h"

namespace {
// Null means that no table is installed. It is constant-initialised, so a platform call made from
// another file's start-up code already finds null here and takes the headless fallback, whatever
// the order of initialisation.
const PlatformBackend* g_backend = nullptr;
}

void SetPlatformBackend(const PlatformBackend* backend) {
    // Only the address is kept, so later changes to the table's entries take effect at once. The
    // table being replaced is not told, and handles it gave out are passed to the new one from
    // then on.
    g_backend = backend;
}

// Looked up afresh by every forwarder, so a switch takes effect with the next call. A caller that
// keeps the reference across SetPlatformBackend goes on using the old table.
const PlatformBackend& CurrentPlatformBackend() {
    return g_backend != nullptr ? *g_backend : HeadlessPlatformBackend();
}

// Done here without the table. The edges are stored as given: a left beyond right is neither
// swapped nor refused.
void SetRect(RECT* rect, int left, int top, int right, int bottom) {
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

// Counts bytes, not characters, so a two-byte character adds 2. A null text counts as empty and
// gives 0.
int lstrlen(const char* text) {
    int n = 0;
    if (text != nullptr) {
        while (text[n] != '\0')
            ++n;
    }
    return n;
}

namespace {
// The record filed last and its number; numbers grow, so a stale lParam
// finds nothing.
const CREATESTRUCT* g_createStruct = nullptr;
// 0 stands for nothing filed yet; CreateStructParam never hands it out.
LPARAM g_createStructNumber = 0;
}  // namespace

// Files the address alone, so the record must live until its receiver has looked it up. There is
// one slot: if A is filed as 1 and then B as 2, looking up 1 gives null and 2 gives B, so a nested
// filing makes the outer number stale.
LPARAM CreateStructParam(const CREATESTRUCT* record) {
    g_createStruct = record;
    // After 0x7FFFFFFF comes 1, which keeps the number positive in 32 bits and skips 0.
    g_createStructNumber = g_createStructNumber == 0x7FFFFFFF ? 1 : g_createStructNumber + 1;
    return g_createStructNumber;
}

// A lookup does not clear the slot, so the same number can be resolved repeatedly until the next
// filing.
const CREATESTRUCT* CreateStructFromParam(LPARAM lParam) {
    return lParam != 0 && lParam == g_createStructNumber ? g_createStruct : nullptr;
}

// Procedures are called directly; there are no instance thunks to make.
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE) {
    // The instance is ignored and the pointer comes back unchanged, so FreeProcInstance has
    // nothing to release.
    return procedure;
}
void FreeProcInstance(FARPROC) {}

HGDIOBJ GetStockObject(int which) {
    // As in all the forwarders below, the entry is called without a null test. A table must
    // therefore fill every entry, which starting from a copy of the headless one ensures.
    return CurrentPlatformBackend().getStockObject(which);
}
void ValidateRect(HWND window, const RECT* rect) {
    CurrentPlatformBackend().validateRect(window, rect);
}
void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    CurrentPlatformBackend().invalidateRect(window, rect, erase);
}
HBRUSH CreateSolidBrush(COLORREF colour) {
    return CurrentPlatformBackend().createSolidBrush(colour);
}
HFONT CreateFontIndirect(const LOGFONT* logFont) {
    return CurrentPlatformBackend().createFontIndirect(logFont);
}
BOOL GetTextMetrics(HDC context, TEXTMETRIC* metrics) {
    return CurrentPlatformBackend().getTextMetrics(context, metrics);
}
WORD RegisterClass(const WNDCLASS* windowClass) {
    return CurrentPlatformBackend().registerClass(windowClass);
}
HWND CreateWindow(const char* className, const char* caption, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* createParams) {
    // Four neighbouring arguments are plain ints, so the compiler would not notice x, y, width and
    // height changing places; keep the order of the table's entry.
    return CurrentPlatformBackend().createWindow(className, caption, style, x, y, width, height,
                                                 parent, menu, instance, createParams);
}
BOOL DestroyWindow(HWND window) {
    return CurrentPlatformBackend().destroyWindow(window);
}
BOOL ShowWindow(HWND window, int command) {
    return CurrentPlatformBackend().showWindow(window, command);
}
void UpdateWindow(HWND window) {
    CurrentPlatformBackend().updateWindow(window);
}
void SetWindowText(HWND window, const char* text) {
    CurrentPlatformBackend().setWindowText(window, text);
}
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return CurrentPlatformBackend().setWindowPos(window, insertAfter, x, y, width, height, flags);
}
void GetClientRect(HWND window, RECT* rect) {
    CurrentPlatformBackend().getClientRect(window, rect);
}
int GetSystemMetrics(int index) {
    return CurrentPlatformBackend().getSystemMetrics(index);
}
// By the Windows convention each BeginPaint is matched by an EndPaint with the same paint record.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    return CurrentPlatformBackend().beginPaint(window, paint);
}
void EndPaint(HWND window, const PAINTSTRUCT* paint) {
    CurrentPlatformBackend().endPaint(window, paint);
}
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
    return CurrentPlatformBackend().getUpdateRect(window, rect, erase);
}
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CurrentPlatformBackend().defWindowProc(window, message, wParam, lParam);
}
HICON LoadIcon(HINSTANCE instance, const char* name) {
    return CurrentPlatformBackend().loadIcon(instance, name);
}
HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    return CurrentPlatformBackend().loadCursor(instance, name);
}
BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last) {
    // The result is passed on untouched, since message loops by convention stop on the 0 that
    // follows PostQuitMessage.
    return CurrentPlatformBackend().getMessage(message, window, first, last);
}
BOOL TranslateMessage(const MSG* message) {
    return CurrentPlatformBackend().translateMessage(message);
}
LRESULT DispatchMessage(const MSG* message) {
    return CurrentPlatformBackend().dispatchMessage(message);
}
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CurrentPlatformBackend().postMessage(window, message, wParam, lParam);
}
// By convention this waits for the window procedure's result, whereas PostMessage only queues the
// message.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CurrentPlatformBackend().sendMessage(window, message, wParam, lParam);
}
void PostQuitMessage(int exitCode) {
    CurrentPlatformBackend().postQuitMessage(exitCode);
}
UINT SetTimer(HWND window, UINT id, UINT periodMs, void* callback) {
    return CurrentPlatformBackend().setTimer(window, id, periodMs, callback);
}
BOOL KillTimer(HWND window, UINT id) {
    return CurrentPlatformBackend().killTimer(window, id);
}
HMENU GetSystemMenu(HWND window, BOOL revert) {
    return CurrentPlatformBackend().getSystemMenu(window, revert);
}
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* text) {
    return CurrentPlatformBackend().appendMenu(menu, flags, id, text);
}
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    return CurrentPlatformBackend().enableMenuItem(menu, id, flags);
}
BOOL DeleteMenu(HMENU menu, UINT id, UINT flags) {
    return CurrentPlatformBackend().deleteMenu(menu, id, flags);
}
int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure) {
    return CurrentPlatformBackend().dialogBox(instance, templateName, owner, procedure);
}
// By convention result becomes the return value of the DialogBox call that is running the dialog.
void EndDialog(HWND dialog, int result) {
    CurrentPlatformBackend().endDialog(dialog, result);
}
int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    return CurrentPlatformBackend().messageBox(owner, text, caption, style);
}
void MessageBeep(UINT type) {
    CurrentPlatformBackend().messageBeep(type);
}
// The record is not const: the table can write the choice back into the caller's own record, as
// ChooseFont's can.
BOOL GetOpenFileName(OPENFILENAME* record) {
    return CurrentPlatformBackend().getOpenFileName(record);
}
BOOL ChooseFont(CHOOSEFONT* record) {
    return CurrentPlatformBackend().chooseFont(record);
}
void DragAcceptFiles(HWND window, BOOL accept) {
    CurrentPlatformBackend().dragAcceptFiles(window, accept);
}
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    return CurrentPlatformBackend().dragQueryFile(drop, index, buffer, size);
}
// By the Windows convention this releases drop, so all DragQueryFile calls on it come first.
void DragFinish(HDROP drop) {
    CurrentPlatformBackend().dragFinish(drop);
}
BOOL SetClipboardText(HWND owner, const char* text) {
    return CurrentPlatformBackend().setClipboardText(owner, text);
}
void ShowOverlayText(HWND window, const char* text) {
    CurrentPlatformBackend().showOverlayText(window, text);
}

void ShowStatusOverlay(HWND window, const STATUSOVERLAY* overlay) {
    CurrentPlatformBackend().showStatusOverlay(window, overlay);
}
