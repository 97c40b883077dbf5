/*
 * Builds a table of platform functions that write text lines into one shared state and take their
 * answers from it. UseRecordingPlatform empties that state and installs the table, so it has to
 * run before the code whose calls are to be recorded. Posted messages wait in a queue that
 * getMessage drains, and text and scroll calls also change a drawn surface, using the colours last
 * set. Menu calls keep a list of ids and states for MenuItemEnabled, while RecordedCalls picks
 * lines from the log.
 */
#include "platform/recording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Goes by count and not by a terminator, so a zero byte inside is kept and shows as \x00. The
// bytes A, quote, 0x0A come out as "A\"\x0A".
std::string QuoteBytes(const char* bytes, int count) {
    std::string out = "\"";
    for (int i = 0; i < count; ++i) {
        // Where char is signed, 0xE9 would be negative and print as more than two hex digits
        // without this cast.
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else {
            // Exactly a backslash, an x, two digits and the terminator.
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
            out += buffer;
        }
    }
    return out + "\"";
}

namespace {

// The lambdas in the table capture nothing, so they reach the log, queue and answers through this
// one object.
RecordingState g_state;
// These three are only distinct non-null values to hand out and compare; nothing here looks behind
// them.
HWND const kWindow = reinterpret_cast<HWND>(uintptr_t{0x100});
HMENU const kMenu = reinterpret_cast<HMENU>(uintptr_t{0x200});
HDC const kContext = reinterpret_cast<HDC>(uintptr_t{0x300});
// Handles are small numbers: 1 the stock font, 1000 + n font n, 2000 + n brush n.
constexpr uintptr_t kStock = 1;
// What selectObject hands back as the previous object.
HGDIOBJ g_selected = reinterpret_cast<HGDIOBJ>(kStock);
// The context's colours, for the surface.
COLORREF g_text = 0;
COLORREF g_back = RGB(255, 255, 255);

// The ranges leave out 1000 and 2000 because the counters are raised before use: the first font is
// 1001, named "font1". A number outside the ranges, 0 included, reads "null".
std::string HandleName(HGDIOBJ object) {
    auto v = reinterpret_cast<uintptr_t>(object);
    if (v == kStock) return "stock";
    if (v > 2000 && v < 3000) return "brush" + std::to_string(v - 2000);
    if (v > 1000 && v < 2000) return "font" + std::to_string(v - 1000);
    return "null";
}

// Red sits in the low byte of a COLORREF, so the parts are printed one by one to get RRGGBB:
// RGB(255, 128, 0) gives FF8000. Six digits and the terminator fit the buffer.
std::string Hex(COLORREF c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buffer;
}

// Null text is logged just like empty text, as a bare pair of quotes.
std::string Quote(const char* text) {
    return QuoteBytes(text != nullptr ? text : "",
                      text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

std::string Rect(const RECT* r) {
    return std::to_string(r->left) + " " + std::to_string(r->top) + " " + std::to_string(r->right) +
           " " + std::to_string(r->bottom);
}

std::string MessageName(UINT message) {
    switch (message) {
        case WM_USER:
            return "WM_USER";
        case WM_TIMER:
            return "WM_TIMER";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_SIZE:
            return "WM_SIZE";
        case WM_QUIT:
            return "WM_QUIT";
        case WM_SYSCOMMAND:
            return "WM_SYSCOMMAND";
        // Other messages show as at least four hex digits, so 256 reads 0x0100. The buffer has
        // room for 0x, eight digits and the terminator.
        default: {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "0x%04X", message);
            return buffer;
        }
    }
}

void Log(std::string line) {
    g_state.calls.push_back(std::move(line));
}

// Overwrites the entry of a known id, so an id has one entry at most and the first match in
// MenuItemEnabled is also the latest state.
void SetMenuState(UINT id, bool enabled) {
    for (auto& [known, state] : g_state.menuStates) {
        if (known == id) {
            state = enabled;
            return;
        }
    }
    g_state.menuStates.emplace_back(id, enabled);
}

PlatformBackend MakeRecording() {
    // Entries not replaced below keep what the headless table does.
    PlatformBackend b = HeadlessPlatformBackend();
    b.getDC = [](HWND) {
        Log("GetDC");
        // Each GetDC starts over with the stock font and black on white, so a selection or colour
        // left by earlier drawing does not carry over.
        g_selected = reinterpret_cast<HGDIOBJ>(kStock);
        g_text = 0;
        g_back = RGB(255, 255, 255);
        return kContext;
    };
    b.releaseDC = [](HWND, HDC) {
        Log("ReleaseDC");
        return 1;
    };
    b.selectObject = [](HDC, HGDIOBJ object) {
        Log("SelectObject " + HandleName(object));
        // The caller gets the earlier object back so that it can select it again when done.
        HGDIOBJ previous = g_selected;
        g_selected = object;
        return previous;
    };
    b.deleteObject = [](HGDIOBJ object) -> BOOL {
        Log("DeleteObject " + HandleName(object));
        return TRUE;
    };
    b.getStockObject = [](int) { return reinterpret_cast<HGDIOBJ>(kStock); };
    b.setTextColor = [](HDC, COLORREF colour) -> COLORREF {
        Log("SetTextColor " + Hex(colour));
        g_text = colour;
        return 0;
    };
    b.setBkColor = [](HDC, COLORREF colour) -> COLORREF {
        Log("SetBkColor " + Hex(colour));
        g_back = colour;
        return 0;
    };
    b.textOut = [](HDC, int x, int y, const char* bytes, int count) -> BOOL {
        Log("TextOut " + std::to_string(x) + " " + std::to_string(y) + " " +
            QuoteBytes(bytes, count));
        DrawnTextOut(g_state.surface, x, y, bytes, count, g_text, g_back);
        return TRUE;
    };
    b.extTextOut = [](HDC, int x, int y, UINT options, const RECT* rect, const char* bytes,
                      int count, const int*) -> BOOL {
        // Clipping needs both the flag and a rectangle. With either missing, the line has no clip
        // numbers and the text is drawn unclipped.
        const bool clipped = (options & ETO_CLIPPED) != 0 && rect != nullptr;
        Log("ExtTextOut " + std::to_string(x) + " " + std::to_string(y) + " " +
            (clipped ? Rect(rect) + " " : std::string()) + QuoteBytes(bytes, count));
        if (clipped) {
            DrawnTextOutClipped(g_state.surface, x, y, *rect, bytes, count, g_text, g_back);
        } else {
            DrawnTextOut(g_state.surface, x, y, bytes, count, g_text, g_back);
        }
        return TRUE;
    };
    b.scrollWindow = [](HWND, int dx, int dy, const RECT* rect, const RECT*) {
        RECT none{0, 0, 0, 0};
        Log("ScrollWindow " + std::to_string(dx) + " " + std::to_string(dy) + " " +
            Rect(rect != nullptr ? rect : &none));
        // Only the vertical distance reaches the surface; dx appears in the log alone. A null
        // rectangle is logged as 0 0 0 0 and leaves the surface as it is.
        if (rect != nullptr) DrawnScrollWindow(g_state.surface, dy, *rect);
    };
    b.validateRect = [](HWND, const RECT* rect) {
        Log(rect != nullptr ? "ValidateRect " + Rect(rect) : std::string("ValidateRect"));
    };
    b.invalidateRect = [](HWND, const RECT* rect, BOOL) {
        Log(rect != nullptr ? "InvalidateRect " + Rect(rect) : std::string("InvalidateRect"));
    };
    b.createSolidBrush = [](COLORREF) {
        // Making a brush adds no line to the log; its name first shows up when it is selected or
        // deleted. The first is 2001, "brush1".
        return reinterpret_cast<HBRUSH>(uintptr_t{2000} + ++g_state.brushesMade);
    };
    b.createFontIndirect = [](const LOGFONT* logFont) {
        // The number is taken before logging because the line ends with the new font's name, for
        // example -16 0 "Arial" -> font1.
        HFONT font = reinterpret_cast<HFONT>(uintptr_t{1000} + ++g_state.fontsMade);
        Log("CreateFontIndirect " + std::to_string(logFont->lfHeight) + " " +
            std::to_string(logFont->lfWidth) + " " + Quote(logFont->lfFaceName) + " -> " +
            HandleName(font));
        return font;
    };
    b.getTextMetrics = [](HDC, TEXTMETRIC* metrics) -> BOOL {
        *metrics = g_state.textMetrics;
        return TRUE;
    };
    b.createWindow = [](const char*, const char*, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                        void*) { return kWindow; };
    b.showWindow = [](HWND, int command) -> BOOL {
        Log("ShowWindow " + std::to_string(command));
        return TRUE;
    };
    b.setWindowText = [](HWND, const char* text) { Log("SetWindowText " + Quote(text)); };
    b.setWindowPos = [](HWND, HWND, int x, int y, int width, int height, UINT flags) -> BOOL {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04X", flags);
        Log("SetWindowPos " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(width) + " " + std::to_string(height) + " " + buffer);
        return TRUE;
    };
    b.getSystemMetrics = [](int index) {
        switch (index) {
            case SM_CXSCREEN:
                return g_state.screenWidth;
            case SM_CYSCREEN:
                return g_state.screenHeight;
            case SM_CXFRAME:
            case SM_CYFRAME:
                return g_state.frame;
            case SM_CYCAPTION:
                return g_state.caption;
            default:
                return 0;
        }
    };
    b.getMessage = [](MSG* message, HWND, UINT, UINT) -> BOOL {
        // An empty queue answers as if WM_QUIT had come, so a message loop ends once the posted
        // messages are used up instead of waiting for more.
        if (g_state.queue.empty()) {
            std::memset(message, 0, sizeof *message);
            message->message = WM_QUIT;
            return FALSE;
        }
        *message = g_state.queue.front();
        g_state.queue.pop_front();
        // A queued WM_QUIT is removed and gives FALSE as well; messages behind it stay in the
        // queue for a later call.
        return message->message != WM_QUIT;
    };
    b.postMessage = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        Log("PostMessage " + MessageName(message) + " " + std::to_string(wParam) + " " +
            std::to_string(lParam));
        g_state.queue.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
        return TRUE;
    };
    b.postQuitMessage = [](int code) {
        Log("PostQuitMessage " + std::to_string(code));
        // The exit code travels in wParam. The message goes to the back of the queue, so those
        // posted earlier are delivered first.
        g_state.queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(code), 0, 0, {0, 0}});
    };
    b.setTimer = [](HWND, UINT id, UINT period, void*) -> UINT {
        Log("SetTimer " + std::to_string(id) + " " + std::to_string(period));
        return 1;
    };
    b.killTimer = [](HWND, UINT id) -> BOOL {
        Log("KillTimer " + std::to_string(id));
        return TRUE;
    };
    b.getSystemMenu = [](HWND, BOOL) { return kMenu; };
    b.appendMenu = [](HMENU, UINT flags, UINT id, const char* text) -> BOOL {
        // A separator gets no entry in the menu states, and its id is not logged.
        if (flags & MF_SEPARATOR) {
            Log("AppendMenu SEPARATOR");
        } else {
            Log("AppendMenu " + std::to_string(id) + " " + Quote(text));
            SetMenuState(id, (flags & MF_GRAYED) == 0);
        }
        return TRUE;
    };
    b.enableMenuItem = [](HMENU, UINT id, UINT flags) -> BOOL {
        // Only MF_GRAYED decides; flags without it count as enabled.
        bool enabled = (flags & MF_GRAYED) == 0;
        Log("EnableMenuItem " + std::to_string(id) + (enabled ? " ENABLED" : " GRAYED"));
        SetMenuState(id, enabled);
        return TRUE;
    };
    b.deleteMenu = [](HMENU, UINT id, UINT) -> BOOL {
        Log("DeleteMenu " + std::to_string(id));
        return TRUE;
    };
    b.dialogBox = [](HINSTANCE, const char* name, HWND, DLGPROC procedure) {
        Log("DialogBox " + Quote(name));
        // The line is logged before the hook runs, so calls made inside the hook follow it in the
        // log. Without a hook the answer is -1.
        return g_state.dialogBox ? g_state.dialogBox(name, procedure) : -1;
    };
    b.messageBox = [](HWND, const char* text, const char* caption, UINT style) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04X", style);
        Log("MessageBox " + Quote(text) + " " + Quote(caption) + " " + buffer);
        return IDOK;
    };
    b.messageBeep = [](UINT type) { Log("MessageBeep " + std::to_string(type)); };
    b.getOpenFileName = [](OPENFILENAME* record) -> BOOL {
        Log("GetOpenFileName");
        return g_state.openFileName ? g_state.openFileName(record) : FALSE;
    };
    b.chooseFont = [](CHOOSEFONT* record) -> BOOL {
        Log("ChooseFont");
        return g_state.chooseFont ? g_state.chooseFont(record) : FALSE;
    };
    b.dragQueryFile = [](HDROP, UINT index, char* buffer, UINT size) -> UINT {
        const std::vector<std::string>& files = g_state.droppedFiles;
        // This special index asks for the number of files and leaves the buffer alone.
        if (index == kDragQueryCount) return static_cast<UINT>(files.size());
        // An index past the end acts as an empty name: length 0, and an empty string in the buffer
        // if there is one.
        const std::string name = index < files.size() ? files[index] : std::string();
        if (buffer != nullptr && size > 0) {
            // Keeps one byte for the terminator: a name of 10 bytes in a buffer of 4 is cut to 3.
            // The full length, 10, is still returned, so a caller can ask with a null buffer first
            // to learn the size.
            const size_t n = std::min<size_t>(name.size(), size - 1);
            std::memcpy(buffer, name.data(), n);
            buffer[n] = '\0';
        }
        return static_cast<UINT>(name.size());
    };
    b.dragFinish = [](HDROP) { Log("DragFinish"); };
    b.setClipboardText = [](HWND, const char* text) -> BOOL {
        Log("SetClipboardText " + Quote(text));
        return TRUE;
    };
    b.showOverlayText = [](HWND, const char* text) { Log("ShowOverlayText " + Quote(text)); };
    b.showStatusOverlay = [](HWND, const STATUSOVERLAY* o) {
        Log("ShowStatusOverlay " + Quote(o->text != nullptr ? o->text : "") + " " +
            std::to_string(o->progress) + " " + std::to_string(o->opacity) +
            (o->pauseMark ? " PAUSE" : ""));
    };
    return b;
}

}  // namespace

RecordingState& UseRecordingPlatform() {
    // Static because the platform is given a pointer to the table, which must outlive this call;
    // it is built on the first call only.
    static const PlatformBackend table = MakeRecording();
    // Drops the log, queue, hooks and menu states of the previous run. The object is assigned and
    // not replaced, so references returned earlier stay valid and see the emptied state.
    g_state = RecordingState{};
    g_state.textMetrics.tmHeight = 16;
    g_state.textMetrics.tmAveCharWidth = 8;
    // The same cell size as the text metrics set above, 8 wide and 16 high.
    ClearDrawnSurface(g_state.surface, 8, 16);
    g_selected = reinterpret_cast<HGDIOBJ>(kStock);
    SetPlatformBackend(&table);
    return g_state;
}

RecordingState& Recording() {
    return g_state;
}

// Matches from the first character, so "TextOut" does not find ExtTextOut lines, and an empty
// prefix returns the whole log. The lines are copies and outlive a reset.
std::vector<std::string> RecordedCalls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : g_state.calls) {
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
}

// An id that was never appended or set also answers false, just like a grayed one.
bool MenuItemEnabled(UINT id) {
    for (const auto& [known, state] : g_state.menuStates) {
        if (known == id) return state;
    }
    return false;
}

HWND RecordingWindow() {
    return kWindow;
}
