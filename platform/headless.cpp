// The headless implementation: the command line's dump modes, the fuzzer
// and the benchmarks play files through it. It draws nothing and reports
// success, so the screen model is the only result.
#include <cstring>

#include "platform/backend.h"

namespace {

// Placeholder handles: distinct, non-null, never dereferenced.
HDC__* const kContext = reinterpret_cast<HDC__*>(uintptr_t{0x10});
// Also what selectObject reports as the previous object, so code that saves it and selects it back
// later gets a non-null handle that is never kObject.
HGDIOBJ__* const kStockFont = reinterpret_cast<HGDIOBJ__*>(uintptr_t{0x20});
HGDIOBJ__* const kObject = reinterpret_cast<HGDIOBJ__*>(uintptr_t{0x30});

// A 640 x 480 screen with a 4-pixel frame and a 20-pixel caption.
int HeadlessSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return 640;
        case SM_CYSCREEN:
            return 480;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CYCAPTION:
            return 20;
        // An index without a case answers 0, so a new metric needs its own case before layout code
        // can rely on it.
        default:
            return 0;
    }
}

// The figures are the same for every context and selected font. Ascent and descent add up to the
// height (13 + 3 = 16), and the average width is half the maximum, 8 to 16.
BOOL HeadlessTextMetrics(HDC, TEXTMETRIC* metrics) {
    // Clears the fields not set below, so both leadings and the weight read as 0 rather than stack
    // contents.
    std::memset(metrics, 0, sizeof *metrics);
    metrics->tmHeight = 16;
    metrics->tmAscent = 13;
    metrics->tmDescent = 3;
    metrics->tmAveCharWidth = 8;
    metrics->tmMaxCharWidth = 16;
    metrics->tmPitchAndFamily = FIXED_PITCH;
    return TRUE;
}

// Builds the table by value. No entry keeps state, so calls don't affect each other. UseQtPlatform
// starts from a copy of this table, so an entry its Fill functions leave alone keeps the behaviour
// given here.
PlatformBackend MakeHeadless() {
    PlatformBackend b{};
    b.getDC = [](HWND) -> HDC { return kContext; };
    b.releaseDC = [](HWND, HDC) { return 1; };
    b.selectObject = [](HDC, HGDIOBJ) -> HGDIOBJ { return kStockFont; };
    b.deleteObject = [](HGDIOBJ) -> BOOL { return TRUE; };
    b.getStockObject = [](int) -> HGDIOBJ { return kStockFont; };
    b.setTextColor = [](HDC, COLORREF) -> COLORREF { return 0; };
    b.setBkColor = [](HDC, COLORREF) -> COLORREF { return 0; };
    b.textOut = [](HDC, int, int, const char*, int) -> BOOL { return TRUE; };
    b.extTextOut = [](HDC, int, int, UINT, const RECT*, const char*, int, const int*) -> BOOL {
        return TRUE;
    };
    b.scrollWindow = [](HWND, int, int, const RECT*, const RECT*) {};
    b.validateRect = [](HWND, const RECT*) {};
    b.invalidateRect = [](HWND, const RECT*, BOOL) {};
    // Brushes, fonts, icons and cursors share one handle, so comparing handles can't tell them
    // apart, and deleteObject has to accept the same value repeatedly.
    b.createSolidBrush = [](COLORREF) -> HBRUSH { return kObject; };
    b.createFontIndirect = [](const LOGFONT*) -> HFONT { return kObject; };
    b.getTextMetrics = HeadlessTextMetrics;
    b.registerClass = [](const WNDCLASS*) -> WORD { return 0; };
    // No window is created, so WM_CREATE is not sent and createParams goes unused.
    b.createWindow = [](const char*, const char*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                        void*) -> HWND { return nullptr; };
    b.destroyWindow = [](HWND) -> BOOL { return FALSE; };
    b.showWindow = [](HWND, int) -> BOOL { return FALSE; };
    b.updateWindow = [](HWND) {};
    b.setWindowText = [](HWND, const char*) {};
    b.setWindowPos = [](HWND, HWND, int, int, int, int, UINT) -> BOOL { return FALSE; };
    // The client area is empty although the screen metrics say 640 x 480, so a size taken from it
    // is 0 x 0.
    b.getClientRect = [](HWND, RECT* rect) { SetRect(rect, 0, 0, 0, 0); };
    b.getSystemMetrics = HeadlessSystemMetrics;
    b.beginPaint = [](HWND, PAINTSTRUCT* paint) -> HDC {
        // Leaves rcPaint empty and fErase FALSE; only the context is filled in.
        std::memset(paint, 0, sizeof *paint);
        paint->hdc = kContext;
        return kContext;
    };
    b.endPaint = [](HWND, const PAINTSTRUCT*) {};
    b.getUpdateRect = [](HWND, RECT* rect, BOOL) -> BOOL {
        // The rectangle is optional here, unlike in getClientRect, which writes through its
        // pointer unchecked.
        if (rect != nullptr) SetRect(rect, 0, 0, 0, 0);
        return FALSE;
    };
    b.defWindowProc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    b.loadIcon = [](HINSTANCE, const char*) -> HICON { return kObject; };
    b.loadCursor = [](HINSTANCE, const char*) -> HCURSOR { return kObject; };
    // Ends a message loop on its first call: FALSE is the answer for WM_QUIT, so nothing is
    // dispatched. The exit code in wParam is 0, whatever postQuitMessage was given.
    b.getMessage = [](MSG* message, HWND, UINT, UINT) -> BOOL {
        std::memset(message, 0, sizeof *message);
        message->message = WM_QUIT;
        return FALSE;
    };
    b.translateMessage = [](const MSG*) -> BOOL { return FALSE; };
    b.dispatchMessage = [](const MSG*) -> LRESULT { return 0; };
    b.postMessage = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    b.sendMessage = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    b.postQuitMessage = [](int) {};
    // 0 means no timer was started, and no WM_TIMER follows.
    b.setTimer = [](HWND, UINT, UINT, void*) -> UINT { return 0; };
    b.killTimer = [](HWND, UINT) -> BOOL { return FALSE; };
    b.getSystemMenu = [](HWND, BOOL) -> HMENU { return nullptr; };
    b.appendMenu = [](HMENU, UINT, UINT, const char*) -> BOOL { return FALSE; };
    b.enableMenuItem = [](HMENU, UINT, UINT) -> BOOL { return FALSE; };
    b.deleteMenu = [](HMENU, UINT, UINT) -> BOOL { return FALSE; };
    // Returns at once without calling the procedure; -1 differs from both IDOK (1) and IDCANCEL
    // (2).
    b.dialogBox = [](HINSTANCE, const char*, HWND, DLGPROC) { return -1; };
    b.endDialog = [](HWND, int) {};
    b.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
    b.messageBeep = [](UINT) {};
    // FALSE reads as a cancelled dialog, and the record stays untouched.
    b.getOpenFileName = [](OPENFILENAME*) -> BOOL { return FALSE; };
    b.chooseFont = [](CHOOSEFONT*) -> BOOL { return FALSE; };
    b.dragAcceptFiles = [](HWND, BOOL) {};
    b.dragQueryFile = [](HDROP, UINT, char* buffer, UINT size) -> UINT {
        // Gives the caller an empty string to read; a zero size leaves no room even for the
        // terminator.
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    };
    b.dragFinish = [](HDROP) {};
    b.setClipboardText = [](HWND, const char*) -> BOOL { return FALSE; };
    b.showOverlayText = [](HWND, const char*) {};
    b.showStatusOverlay = [](HWND, const STATUSOVERLAY*) {};
    return b;
}

}  // namespace

// The table is built on the first call and lives until the program exits, so the reference may be
// kept. It is const: changing entries takes a copy.
const PlatformBackend& HeadlessPlatformBackend() {
    static const PlatformBackend table = MakeHeadless();
    return table;
}
