/*
 * Builds a platform table on top of the recording one, in which window calls are logged and the
 * main ones are passed on to the window procedure under test. UseShellPlatform installs the table
 * and resets g_shellPlatform, from which the lambdas take their answers. Registering a class
 * stores its procedure there, and creating, destroying and dispatching then call it, so
 * registration has to come first. TempDir supplies real files for the player to open.
 */
#include "tests/shell/shell_platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/backend.h"

namespace {

ShellPlatform g_shellPlatform;

void Log(const std::string& line) {
    Recording().calls.push_back(line);
}

std::string Hex(unsigned value) {
    char buffer[16];
    // Pads to four digits and does not cut longer values: 0xB becomes "000B".
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

PlatformBackend MakeShellTable(const PlatformBackend& recording) {
    PlatformBackend b = recording;
    b.registerClass = [](const WNDCLASS* windowClass) -> WORD {
        Log(std::string("RegisterClass \"") + windowClass->lpszClassName + "\" " +
            Hex(windowClass->style));
        g_shellPlatform.procedure = windowClass->lpfnWndProc;
        return 1;
    };
    b.createWindow = [](const char* className, const char* caption, DWORD style, int x, int y,
                        int width, int height, HWND, HMENU, HINSTANCE instance,
                        void* params) -> HWND {
        // Only the high word of the style is logged, so 0x00CF0000 appears as "00CF".
        Log(std::string("CreateWindow \"") + className + "\" \"" + caption + "\" " +
            Hex(style >> 16) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(width) + " " + std::to_string(height));
        // The call is in the log even when no window is made, so tests can see the attempt.
        if (g_shellPlatform.failCreate || g_shellPlatform.procedure == nullptr) return nullptr;
        CREATESTRUCT create{};
        create.lpCreateParams = params;
        create.hInstance = instance;
        create.cx = width;
        create.cy = height;
        // WM_CREATE arrives before the caller has the window handle, as on Windows.
        g_shellPlatform.procedure(RecordingWindow(), WM_CREATE, 0, CreateStructParam(&create));
        return RecordingWindow();
    };
    b.destroyWindow = [](HWND window) -> BOOL {
        Log("DestroyWindow");
        g_shellPlatform.procedure(window, WM_DESTROY, 0, 0);
        return TRUE;
    };
    b.updateWindow = [](HWND) { Log("UpdateWindow"); };
    b.loadIcon = [](HINSTANCE, const char* name) -> HICON {
        Log(std::string("LoadIcon \"") + name + "\"");
        return nullptr;
    };
    b.dispatchMessage = [](const MSG* message) -> LRESULT {
        return g_shellPlatform.procedure(message->hwnd, message->message, message->wParam,
                                         message->lParam);
    };
    b.defWindowProc = [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        Log("DefWindowProc " + Hex(message) + " " + Hex(wParam) + " " + std::to_string(lParam));
        return g_shellPlatform.defResult;
    };
    b.getUpdateRect = [](HWND, RECT* rect, BOOL) -> BOOL {
        if (rect != nullptr) SetRect(rect, 0, 0, 0, 0);
        return g_shellPlatform.updateRegion;
    };
    b.beginPaint = [](HWND, PAINTSTRUCT* paint) -> HDC {
        Log("BeginPaint");
        *paint = PAINTSTRUCT{};
        return nullptr;
    };
    b.endPaint = [](HWND, const PAINTSTRUCT*) { Log("EndPaint"); };
    b.endDialog = [](HWND, int result) { Log("EndDialog " + std::to_string(result)); };
    return b;
}

}  // namespace

ShellPlatform& UseShellPlatform() {
    UseRecordingPlatform();
    // Static because the table is handed over by address. It is built at the first call, from the
    // recording table that the line above has just made current.
    static const PlatformBackend table = MakeShellTable(CurrentPlatformBackend());
    SetPlatformBackend(&table);
    // Also forgets the window procedure, so a class must be registered again after each call.
    g_shellPlatform = ShellPlatform{};
    return g_shellPlatform;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/vidro-shell-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string full = path + "/" + name;
    // The temporary stream is closed here, so the bytes are on disk before the path is returned.
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
}
