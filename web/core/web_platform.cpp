// The drawing calls of the page's core. Every window it draws on is a drawn
// surface (or none), so the calls go straight to the surface instead of
// through the platform table (platform/dispatch_drawing.cpp): a text run
// makes seven of them, and a call through the table costs the page about
// what storing the run does. The objects are the headless platform's: a
// font selected displaces nothing that needs deleting.
#include "platform/drawn_surface.h"
#include "platform/platform.h"

HDC GetDC(HWND window) {
    return DrawnGetDC(window);
}
int ReleaseDC(HWND, HDC) {
    return 1;
}
HGDIOBJ SelectObject(HDC, HGDIOBJ) {
    return nullptr;
}
BOOL DeleteObject(HGDIOBJ) {
    return TRUE;
}
COLORREF SetTextColor(HDC context, COLORREF colour) {
    return DrawnSetTextColor(context, colour);
}
COLORREF SetBkColor(HDC context, COLORREF colour) {
    return DrawnSetBkColor(context, colour);
}
BOOL TextOut(HDC context, int x, int y, const char* bytes, int count) {
    return DrawnContextTextOut(context, x, y, bytes, count);
}
BOOL ExtTextOut(HDC context, int x, int y, UINT options, const RECT* rect, const char* bytes,
                int count, const int* dx) {
    return DrawnContextExtTextOut(context, x, y, options, rect, bytes, count, dx);
}
void ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip) {
    DrawnWindowScroll(window, dx, dy, rect, clip);
}
