// The recording implementation for tests: every call that the screen,
// interpreter, playback and shell code makes is logged as one plain line,
// so a test compares what was drawn, scrolled, posted and enabled.
//
// Lines, one per call (colours RRGGBB in uppercase hex, text bytes quoted
// with \" \\ and \xNN escapes for bytes outside 0x20..0x7E):
//   GetDC | ReleaseDC | SelectObject <handle> | DeleteObject <handle>
//   SetTextColor RRGGBB | SetBkColor RRGGBB | TextOut <x> <y> "<bytes>"
//   ExtTextOut <x> <y> [<clip l> <t> <r> <b>] "<bytes>"
//   ScrollWindow <dx> <dy> <left> <top> <right> <bottom>
//   ValidateRect | ValidateRect <l> <t> <r> <b> | InvalidateRect ... (same)
//   CreateFontIndirect <height> <width> "<face>" -> <handle>
//   AppendMenu SEPARATOR | AppendMenu <id> "<text>" | EnableMenuItem <id> ENABLED|GRAYED
//   DeleteMenu <id>
//   PostMessage <message> <wParam> <lParam> | PostQuitMessage <code>
//   SetTimer <id> <period> | KillTimer <id> | SetWindowText "<text>"
//   SetWindowPos <x> <y> <width> <height> <flags hex> | ShowWindow <command>
//   MessageBeep <type> | MessageBox "<text>" "<caption>" <style hex>
//   GetOpenFileName | ChooseFont | DialogBox "<template>"
//   DragFinish | SetClipboardText "<text>" | ShowOverlayText "<text>"
//   ShowStatusOverlay "<text>" <progress> <opacity> [PAUSE]
// Handles are named: "stock" for the context's default font, "font1",
// "font2", ... in the order CreateFontIndirect made them, "brush1", ...
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/drawn_surface.h"

struct RecordingState {
    std::vector<std::string> calls;
    std::deque<MSG> queue;  // posted messages, oldest first; GetMessage takes from the front

    // What the fake platform answers.
    int screenWidth = 640;
    int screenHeight = 480;
    int frame = 4;
    int caption = 20;
    TEXTMETRIC textMetrics{};  // answered by GetTextMetrics
    // Run by GetOpenFileName, ChooseFont and DialogBox; unset means Cancel.
    std::function<BOOL(OPENFILENAME*)> openFileName;
    std::function<BOOL(CHOOSEFONT*)> chooseFont;
    std::function<int(const char*, DLGPROC)> dialogBox;
    // The names DragQueryFile answers for any drop handle.
    std::vector<std::string> droppedFiles;
    // The enabled (true) or grayed state of each menu command id seen.
    std::vector<std::pair<UINT, bool>> menuStates;

    // What the window shows, kept by TextOut and ScrollWindow at the cell
    // size set here (8 x 16 unless a test sets another).
    DrawnSurface surface{};

    int fontsMade = 0;
    int brushesMade = 0;
};

// Installs the recording table and returns its state, emptied.
RecordingState& UseRecordingPlatform();
RecordingState& Recording();

// The logged lines that begin with prefix, in order.
std::vector<std::string> RecordedCalls(const std::string& prefix = "");
// The menu state of command id as last set: true enabled, false grayed.
bool MenuItemEnabled(UINT id);
// Bytes quoted as the log lines quote them.
std::string QuoteBytes(const char* bytes, int count);
// The window handle that the recording implementation hands out.
HWND RecordingWindow();
