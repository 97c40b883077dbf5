/*
 * Works out what the status overlay shows, sends it to the platform and turns pointer actions on
 * the progress bar into seeks. ShowStatus extends the time of full opacity and calls
 * UpdateStatusOverlay, which timer messages also call to move the text and the fade along.
 * g_statusOverlay keeps what was last sent, so an unchanged overlay costs no platform call, and
 * hit testing relies on the same record. StatusBarRect gives the drawing and the pointer code one
 * geometry. ResetStatusOverlay must run before the first update.
 */
#include "shell/status_overlay.h"

#include <algorithm>

#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/seek.h"
#include "playback/status_line.h"
#include "shell/file_names.h"
#include "shell/shell_state.h"

StatusOverlayState g_statusOverlay;

namespace {

constexpr int kBarMargin = 16;
constexpr int kBarHeight = 4;
constexpr int kBarBottomGap = 12;
constexpr int kBarSlack = 8;  // a click this close to the bar counts
constexpr int kOpacityStep = 32;
// The window is wider than a terminal; the platform cuts what does not fit.
constexpr int kStatusColumns = 160;

int Opacity(int64_t now) {
    // Time left until fully faded. With 200,000 of the 300,000 microseconds of the fade left, the
    // level is 170 and is rounded down to 160.
    const int64_t left = g_statusOverlay.shownUntil + kStatusFadeMicros - now;
    if (g_statusOverlay.shownUntil == 0 || left <= 0) return 0;
    if (left >= kStatusFadeMicros) return 255;
    // In a few steps, so that the fade costs a few repaints only.
    const int level = static_cast<int>(255 * left / kStatusFadeMicros);
    // The lower bound keeps the last part of the fade visible: a level of 17 would round to 0,
    // which means hidden, before the time is up.
    return std::max(kOpacityStep, level / kOpacityStep * kOpacityStep);
}

// Progress in ten-thousandths: 30 s of a 120 s run gives 2500. It is -1, meaning no bar, when the
// total is unknown or no line is given.
int Progress(const StatusFacts& facts) {
    if (facts.totalMicros <= 0 || facts.line < 0) return -1;
    return static_cast<int>(
        std::clamp<int64_t>(facts.atMicros * 10000 / facts.totalMicros, 0, 10000));
}

}  // namespace

void ResetStatusOverlay() {
    g_statusOverlay = StatusOverlayState{};
    // Zero would stand for a bar at the very start, so "no bar" has to be set explicitly.
    g_statusOverlay.progress = -1;
}

void ShowStatus(HWND window) {
    if (!g_shell.statusOverlay) return;
    g_statusOverlay.shownUntil = g_pacing.clock() + kStatusShowMicros;
    g_statusOverlay.textDue = 0;  // what a key did shows at once
    UpdateStatusOverlay(window);
}

RECT StatusBarRect(int clientWidth, int clientHeight) {
    RECT bar;
    bar.left = kBarMargin;
    bar.right = std::max(clientWidth - kBarMargin, bar.left + 1);
    bar.bottom = std::max(clientHeight - kBarBottomGap, kBarHeight);
    // In a client area of 832 by 600 the bar runs from x 16 to 816 and from y 584 to 588, right
    // and bottom excluded.
    bar.top = bar.bottom - kBarHeight;
    return bar;
}

void UpdateStatusOverlay(HWND window) {
    if (!g_shell.statusOverlay) return;
    StatusOverlayState& s = g_statusOverlay;
    const int64_t now = g_pacing.clock();
    const int opacity = Opacity(now);
    const bool pauseMark = g_player.paused != 0;
    // Hidden and staying hidden: nothing to work out (the common case, at
    // every timer message). Shown, the text waits for its time.
    if (s.sent && opacity == s.opacity && pauseMark == s.pauseMark &&
        (opacity == 0 || now < s.textDue)) {
        return;
    }
    s.textDue = now + kStatusTextMicros;
    std::string text;
    int progress = -1;
    RECT client{};
    if (opacity > 0) {
        StatusFacts facts = CurrentStatusFacts();
        facts.name = DisplayName(g_player.title);
        text = FormatStatus(facts, kStatusColumns);
        progress = Progress(facts);
        GetClientRect(window, &client);
    }
    const RECT bar = StatusBarRect(client.right - client.left, client.bottom - client.top);
    const bool sameBar = s.bar.left == bar.left && s.bar.top == bar.top &&
                         s.bar.right == bar.right && s.bar.bottom == bar.bottom;
    // The bar's place counts only while the overlay shows: hidden, it was computed from an empty
    // client rectangle and says nothing about the window.
    if (s.sent && text == s.text && progress == s.progress && opacity == s.opacity &&
        pauseMark == s.pauseMark && (opacity == 0 || sameBar)) {
        return;
    }
    s.sent = true;
    s.text = text;
    s.progress = progress;
    s.opacity = opacity;
    s.pauseMark = pauseMark;
    s.bar = bar;
    // The text pointer goes to the stored copy, not to the local string, so it outlasts this call
    // and holds until the next change.
    const STATUSOVERLAY overlay{s.text.c_str(), bar, progress, opacity, pauseMark ? TRUE : FALSE};
    ShowStatusOverlay(window, &overlay);
}

bool StatusBarHit(HWND window, int x, int y, double* fraction) {
    // Judged by what was last sent, so the bar can be hit only while the platform has been told to
    // show it. On a miss, fraction is left as it was.
    if (!g_shell.statusOverlay || g_statusOverlay.opacity == 0 || g_statusOverlay.progress < 0) {
        return false;
    }
    RECT client{};
    GetClientRect(window, &client);
    const RECT bar = StatusBarRect(client.right - client.left, client.bottom - client.top);
    // The slack widens the target up and down only. For a bar from 16 to 816, x 815 is the last
    // hit and gives 799 / 799, exactly 1.
    if (x < bar.left || x >= bar.right || y < bar.top - kBarSlack || y >= bar.bottom + kBarSlack) {
        return false;
    }
    *fraction = static_cast<double>(x - bar.left) / static_cast<double>(bar.right - bar.left - 1);
    *fraction = std::clamp(*fraction, 0.0, 1.0);
    return true;
}

void StatusOverlayMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The signed cast matters when a drag leaves the window: 0xFFFF has to read as -1, not as
    // 65535.
    const int x = static_cast<int16_t>(LOWORD(lParam));
    const int y = static_cast<int16_t>(HIWORD(lParam));
    double fraction = 0;
    switch (message) {
        case WM_LBUTTONDOWN:
            // A press beside the bar leaves dragging false, so moving on across the bar with the
            // button held does not seek.
            g_statusOverlay.dragging = StatusBarHit(window, x, y, &fraction);
            if (g_statusOverlay.dragging) SeekToFraction(window, fraction);
            break;
        case WM_MOUSEMOVE:
            if (g_statusOverlay.dragging && (wParam & MK_LBUTTON) != 0) {
                // Along the bar, wherever the pointer is beside, above or below it.
                RECT client{};
                GetClientRect(window, &client);
                const RECT bar = StatusBarRect(client.right, client.bottom);
                const int along =
                    std::clamp(x, static_cast<int>(bar.left), static_cast<int>(bar.right) - 1);
                // With x clamped and y set to the bar's top, the point is on the bar; the test now
                // fails only if the overlay is hidden or has no progress.
                if (StatusBarHit(window, along, bar.top, &fraction))
                    SeekToFraction(window, fraction);
            } else {
                // A move without the button also ends the drag, in case the release never reached
                // this window.
                g_statusOverlay.dragging = false;
            }
            break;
        default:  // WM_LBUTTONUP
            g_statusOverlay.dragging = false;
            break;
    }
    // Last, so that the text already tells the position the seek led to.
    ShowStatus(window);
}
