#include "shell/win_main.h"

#include <cstdio>
#include <string>

#include "interpreter/interpret_line.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/seek.h"
#include "playback/text_stream.h"
#include "resources/resources.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/file_selection.h"
#include "shell/font.h"
#include "shell/live_controls.h"
#include "shell/playlist_control.h"
#include "shell/shell_state.h"
#include "shell/window_procedure.h"

namespace {

constexpr char kClassName[] = "VIDRO";

struct MenuEntry {
    UINT flags;
    UINT id;
    const char* text;
};

// Behind the items the system puts in the menu, in this order.
constexpr MenuEntry kCommands[] = {
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, kFontChangeCommand, "Font Change"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, kPauseCommand, "Pause"},
    {MF_STRING, kContinueCommand, "Continue"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, kRePlayCommand, "RePlay"},
    {MF_STRING, kEndresCommand, "Endres"},
    {MF_STRING, kFileChangeCommand, "File Change"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, kAboutCommand, "About..."},
};

// The class, once registered, lives as long as the process, and so does its
// brush: deleting the brush at shutdown would leave the class holding a
// dangling handle for any later window of the class.
void RegisterWindowClass(HINSTANCE instance) {
    if (g_shell.backgroundBrush == nullptr) {
        g_shell.backgroundBrush = CreateSolidBrush(RGB(0, 0, 0));
    }
    WNDCLASS windowClass{};
    // The whole window is redrawn after every size change.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = WNDPROC;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(instance, "ICON_1");
    windowClass.hCursor = LoadCursor(nullptr, "IDC_ARROW");
    windowClass.hbrBackground = g_shell.backgroundBrush;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    // A failed registration shows up as a window that cannot be created.
    RegisterClass(&windowClass);
}

void AppendCommands(HWND window) {
    g_shell.systemMenu = GetSystemMenu(window, FALSE);
    for (const MenuEntry& entry : kCommands) {
        AppendMenu(g_shell.systemMenu, entry.flags, entry.id, entry.text);
    }
    AllCommandsEnabled();
    SetStartCommandStates(window, true);
}

void ShutDown() {
    g_shell.window = nullptr;
    ClosePlayerTimeline();
    g_shell.playlistCommands = false;
    if (g_player.file != nullptr) {
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
    }
    if (g_fontState.font != nullptr) {
        DeleteObject(g_fontState.font);
        g_fontState.font = nullptr;
    }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int) {
    RegisterResources();
    InitFont();
    if (previousInstance == nullptr) RegisterWindowClass(instance);

    // 81 cell widths by 25 cell heights, outer size: the frame and caption
    // come out of it.
    HWND window = CreateWindow(kClassName, "VIDRO", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 81 * g_cellSize.width, 25 * g_cellSize.height,
                               nullptr, nullptr, instance, nullptr);
    g_shell.window = window;
    if (window == nullptr) {
        MessageBeep(MB_ICONHAND);
        MessageBox(nullptr, "Can't create window", "VIDRO", MB_ICONHAND | MB_OK);
        ShutDown();
        return 1;
    }

    bool opened;
    if (!g_shell.startSources.empty()) {
        opened = StartPlaylist(window, g_shell.startSources);
    } else {
        if (lstrlen(commandLine) != 0) {
            FileFromCommandLine(commandLine);
        } else {
            ChooseFile(window);
        }
        opened = OpenChosenSource(window);
    }
    if (!opened) {
        // The window has never been shown and no timer exists. It is not
        // destroyed: its WM_DESTROY would leave a quit request behind.
        ShutDown();
        return 0;
    }
    // --from and --to, checked before the window shows (they apply at the
    // first tick).
    int status = 0;
    const std::string problem =
        g_shell.rangePending ? PlayerRangeProblem(g_shell.playFrom, g_shell.playTo, &status) : "";
    if (!problem.empty()) {
        std::fprintf(stderr, status == 2 ? "vidro: %s (try 'vidro --help')\n" : "vidro: %s\n",
                     problem.c_str());
        ShutDown();
        return status;
    }

    ResetScreen();
    AppendCommands(window);
    UpdatePlaylistCommands(window);
    DragAcceptFiles(window, TRUE);
    // Always the normal state, whatever the system asked for.
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    InterpretLine(window, kStartString);
    if (g_shell.rangePending && PlayerTimeline() == nullptr)
        StartReadOnRange(g_shell.playFrom, g_shell.playTo);
    g_fontState.skipNextResize = 0;
    SetTimer(window, 0, g_shell.pacedTimer ? PacedTimerPeriod() : 10, nullptr);

    MSG message{};
    while (GetMessage(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }

    KillTimer(window, 0);
    ShutDown();
    // Every quit request posts 0.
    return message.wParam;
}
