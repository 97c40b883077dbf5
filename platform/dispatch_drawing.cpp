// The drawing calls forward to the installed table, as every other platform
// call does (dispatch.cpp); they are apart so that a build whose windows are
// all drawn surfaces can call those directly instead (web/core).
#include "platform/backend.h"

HDC GetDC(HWND window) {
    return CurrentPlatformBackend().getDC(window);
}
int ReleaseDC(HWND window, HDC context) {
    return CurrentPlatformBackend().releaseDC(window, context);
}
HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
    return CurrentPlatformBackend().selectObject(context, object);
}
BOOL DeleteObject(HGDIOBJ object) {
    return CurrentPlatformBackend().deleteObject(object);
}
COLORREF SetTextColor(HDC context, COLORREF colour) {
    return CurrentPlatformBackend().setTextColor(context, colour);
}
COLORREF SetBkColor(HDC context, COLORREF colour) {
    return CurrentPlatformBackend().setBkColor(context, colour);
}
BOOL TextOut(HDC context, int x, int y, const char* bytes, int count) {
    return CurrentPlatformBackend().textOut(context, x, y, bytes, count);
}
BOOL ExtTextOut(HDC context, int x, int y, UINT options, const RECT* rect, const char* bytes,
                int count, const int* dx) {
    return CurrentPlatformBackend().extTextOut(context, x, y, options, rect, bytes, count, dx);
}
void ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip) {
    CurrentPlatformBackend().scrollWindow(window, dx, dy, rect, clip);
}
