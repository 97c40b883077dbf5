// The platform layer over Qt 6: windows, the message queue and timer, the
// drawing surface, fonts, the system menu and the dialogs behind platform.h.
//
// Use: create a QApplication, call UseQtPlatform(), then use platform.h as
// usual (RegisterClass, CreateWindow, the GetMessage loop, ...).
//
// Fixed metrics: a frame of 4 pixels (SM_CXFRAME, SM_CYFRAME) and a caption
// of 20 pixels (SM_CYCAPTION). Sizes given to CreateWindow and SetWindowPos
// are outer sizes; the client area is the outer width less two frames and
// the outer height less two frames and the caption. The window system adds
// its own decorations around the client area. SM_CXSCREEN and SM_CYSCREEN
// are the primary screen's available geometry.
//
// Messages: posted messages are handled one at a time in the order posted;
// WM_PAINT comes only for a non-empty update region and after the posted
// messages; WM_TIMER only when no posted message waits, with ticks that fell
// due meanwhile merged into one. Inside a modal loop (DialogBox, MessageBox,
// the file and font dialogs, any QDialog::exec) the same messages are
// dispatched straight to the window procedures, so playback goes on. A
// hidden window gets its WM_PAINT once it is shown. WM_QUIT (PostQuitMessage)
// ends GetMessage once no posted message waits. Qt's own events get a turn
// before every message GetMessage returns.
//
// Fonts: CreateFontIndirect makes a grid font of lfWidth x lfHeight cells
// (lfWidth 0: the face's own half-width advance at that height; lfHeight 0:
// 16). TextOut decodes its bytes as code page 932 and draws every
// single-byte character over one cell and every double-byte one over two,
// scaled to fill them, each cell opaque in the background colour. The face
// "標準ゴシック" (and an unknown or empty face) maps to IPAGothic, else VL
// Gothic, else the system's fixed font. Captions and message texts are
// taken as UTF-8 when valid, else as code page 932.
//
// Input: a right click in the window and Alt+Space open the system menu;
// keys arrive as posted WM_KEYDOWN (wParam a virtual key: 'A'..'Z', '0'..'9'
// or a VK_ value of platform.h; bit 29 of lParam set while Alt is held, bit
// 28 while Shift is) and,
// for keys that produce text, WM_CHAR (wParam the character's byte; Ctrl
// with a letter gives its control character, Ctrl+C 0x03). Local files
// dropped on a window that called DragAcceptFiles arrive as WM_DROPFILES.
// The left button and the pointer's moves arrive as posted WM_LBUTTONDOWN,
// WM_LBUTTONUP and WM_MOUSEMOVE.
// ShowOverlayText notes are painted over the surface for 1.5 s; the status
// overlay (ShowStatusOverlay) until it is set otherwise. Neither is ever
// drawn into the surface.
#pragma once

#include <QImage>
#include <QMenu>
#include <QStringList>
#include <string>

#include "platform/platform.h"

// True when a window system can be reached: the caller may then create a
// QApplication without Qt aborting. Needs no QApplication. QT_QPA_PLATFORM
// set to anything counts as available.
bool QtDisplayAvailable();

// Installs the Qt implementation of the platform layer for the process.
// A QApplication must exist and outlive every use of the layer.
void UseQtPlatform();

// The window's off-screen image (client size times the device pixel ratio,
// with that ratio set on the image); nullptr for an unknown handle.
QImage* WindowSurface(HWND window);

// A window that is never shown: a surface of exactly clientWidth x
// clientHeight pixels at device pixel ratio 1, for drawing into an image.
// procedure (may be nullptr) receives the messages posted to it.
HWND CreateSurfaceWindow(int clientWidth, int clientHeight, WNDPROC_T procedure);

// The tick of the old platform's timer (kSystemTimerTickMs).
inline constexpr double kDefaultTimerGranularityMs = kSystemTimerTickMs;
// Every timer's effective period is max(requested period, granularity).
// Takes effect for timers set afterwards.
void SetTimerGranularity(double ms);

// Antialiased glyphs (the default) or hard-edged ones; for fonts created
// afterwards.
void SetQtAntialiasing(bool on);
// The file the window system's font configuration gives for font's family
// (the one it draws with); empty when it names none.
std::string QtFontFile(HFONT font);

// Runs one turn of the event loop without waiting: pending Qt events, and
// with them at most the messages that are due, are handled. For tests.
void ProcessQtEventsOnce();

// The popup of the window's system menu, opened at pos (window coordinates)
// the way a right click opens it; for tests. Choosing an enabled item posts
// WM_SYSCOMMAND with its id (or carries out the platform's own item).
QMenu* OpenSystemMenu(HWND window, QPoint pos);

// The note ShowOverlayText shows over the window now; empty once removed.
QString WindowOverlayText(HWND window);

// The status overlay as the window shows it now; for tests.
struct StatusOverlayShown {
    QString text;  // empty: no panel
    int progress;
    int opacity;
    bool pauseMark;
};
StatusOverlayShown WindowStatusOverlay(HWND window);

// The Qt widget that shows the window; nullptr for a surface window.
QWidget* WindowWidget(HWND window);

// The installed families that the font dialog offers: those whose narrow and
// wide letters advance alike (Qt does not mark IPAGothic fixed-pitch).
QStringList FixedPitchFamilies();
