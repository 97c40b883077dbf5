// The window's status overlay: the status text and a thin progress bar,
// shown on a key or a pointer move and faded out 1.5 s after the last; a
// small pause mark stays while paused. Both are the platform's overlay,
// never drawn into the window's surface.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

inline constexpr int64_t kStatusShowMicros = 1'500'000;
inline constexpr int64_t kStatusFadeMicros = 300'000;
// While it shows, its counts (the line, the time) move on at most this often,
// so that a shown overlay does not cost a repaint at every line.
inline constexpr int64_t kStatusTextMicros = 250'000;

struct StatusOverlayState {
    int64_t shownUntil;  // full opacity until then, then fading out
    bool dragging;       // the left button went down on the bar and is held
    int64_t textDue;     // when the text may be made afresh
    // As last given to the platform.
    bool sent;
    std::string text;
    int progress;
    int opacity;
    bool pauseMark;
    RECT bar;
};

extern StatusOverlayState g_statusOverlay;

// Nothing shown, nothing sent yet.
void ResetStatusOverlay();
// A key or a pointer move: the overlay shows at full opacity from now.
// Like UpdateStatusOverlay, nothing unless g_shell.statusOverlay is on.
void ShowStatus(HWND window);
// At every timer message and after anything that changes what it says:
// gives the platform what the overlay shows now, when that has changed.
// Does nothing unless g_shell.statusOverlay is on.
void UpdateStatusOverlay(HWND window);
// Where the progress bar lies in a client area of that size.
RECT StatusBarRect(int clientWidth, int clientHeight);
// WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP: the pointer shows the
// overlay; a click on the bar, and a drag that started there, seek.
void StatusOverlayMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the point (client coordinates) is on the bar while the overlay
// shows; fraction then gets where along the bar it is, 0 to 1.
bool StatusBarHit(HWND window, int x, int y, double* fraction);
