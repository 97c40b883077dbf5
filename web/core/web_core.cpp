// The player's core for the browser: the same screen, interpreter, reader
// and pacing code as the native player, drawing onto the cells of
// drawn_cells.h, which the page draws with the export renderer's
// glyphs. The page calls these functions; every time it passes is the
// page's clock in microseconds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/screen_text.h"
#include "interpreter/interpret_line.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/read_ahead.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"
#include "web/core/drawn_cells.h"

#if defined(__SSE2__)
#error "the web core takes the portable paths: build it without -msse2"
#endif

#define WEB_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

// Any non-null handle: the drawn cells have one window.
HWND const kWindow = reinterpret_cast<HWND>(uintptr_t{1});

struct WebPlayer {
    uint8_t* file = nullptr;
    size_t size = 0;
    long line = 0;       // the last line played of this run (0: the start string)
    bool ended = false;  // the end of the file met since the last start
    std::string text;    // the last string handed to the page
} g_web;

int64_t g_now = 0;
int64_t PageClock() {
    return g_now;
}

// Plays one line of the file; false at its end (where an endless run
// rewinds, as the line pump does).
bool PlayLine() {
    if (g_player.file == nullptr) return false;
    const uint64_t before = TextStreamPosition(g_player.file);
    PumpLine(kWindow);
    const uint64_t after = TextStreamPosition(g_player.file);
    if (after > before) {
        ++g_web.line;
        return true;
    }
    g_web.ended = true;
    if (after < before) g_web.line = 0;  // an endless run starts again
    return false;
}

// The byte-rate model: every line whose bytes the clock has let through,
// meeting the end at most once a call, as the window's read-ahead does.
void PlayLetThrough() {
    bool metEnd = false;
    while (g_player.file != nullptr) {
        if (!HoldNextLine(kWindow)) {
            g_web.ended = true;
            if (TextStreamPosition(g_player.file) == 0) g_web.line = 0;  // rewound
            if (metEnd || g_player.endless == 0) break;
            metEnd = true;
            continue;
        }
        if (!LetThrough(g_heldLine.cost)) break;
        PlayHeldLine(kWindow);
        ++g_web.line;
    }
}

void Start(int cellWidth, int cellHeight) {
    if (g_player.file != nullptr) CloseTextStream(g_player.file);
    g_player.file = TextStreamFromMemory(g_web.file, g_web.size);
    SetPlatformBackend(&DrawnCellsBackend());
    g_cellSize = CellSize{static_cast<int16_t>(cellWidth), static_cast<int16_t>(cellHeight)};
    ResetDrawnSurface(cellWidth, cellHeight);
    ForgetHeldLine();
    ResetScreen();
    RepaintScreen(kWindow);
    InterpretLine(kWindow, kStartString);
    g_web.line = 0;
    g_web.ended = false;
}

const char* Hand(std::string text) {
    g_web.text = std::move(text);
    return g_web.text.c_str();
}

}  // namespace

// Room for the file's bytes (replacing the last file); the page copies them
// in, then calls vidro_start.
WEB_EXPORT uint8_t* vidro_file_buffer(uint32_t size) {
    if (g_player.file != nullptr) CloseTextStream(g_player.file);
    g_player.file = nullptr;
    std::free(g_web.file);
    g_web.file = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    g_web.size = g_web.file != nullptr ? size : 0;
    return g_web.file;
}

// The start of play: a reset screen, drawn blank, then the start string
// (line 0). Also RePlay's and a seek's first step.
WEB_EXPORT void vidro_start(int cellWidth, int cellHeight) {
    Start(cellWidth, cellHeight);
}

// The pacing of the window: tickMs at speed 1 (ticks), or baud bytes (baud
// > 0), times speed.
WEB_EXPORT void vidro_pacing(double tickMs, double speed, int baud, double now) {
    g_now = static_cast<int64_t>(now);
    ResetPacing();
    g_pacing.clock = PageClock;
    ConfigurePacing(tickMs, speed, baud);
    RestartPacing();
}

WEB_EXPORT double vidro_set_speed(double speed, double now) {
    g_now = static_cast<int64_t>(now);
    return SetSpeed(speed);
}

// Playing starts or resumes now: the pace starts afresh.
WEB_EXPORT void vidro_resume(double now) {
    g_now = static_cast<int64_t>(now);
    RestartPacing();
}

// Plays every line due by now, as the window's timer and line requests
// would have; returns the number of lines played.
WEB_EXPORT int vidro_advance(double now) {
    g_now = static_cast<int64_t>(now);
    const long before = g_web.line;
    if (g_pacing.model == kPaceBaud) {
        PlayLetThrough();
        return static_cast<int>(g_web.line - before);
    }
    if (TakeTick()) {
        for (int i = 0; i < kLinesPerTick; ++i)
            PlayLine();
    }
    return static_cast<int>(g_web.line - before);
}

// Microseconds until vidro_advance would play a line.
WEB_EXPORT double vidro_due_in() {
    return static_cast<double>(g_pacing.model == kPaceBaud ? MicrosUntilHeldLine()
                                                           : MicrosUntilDue(0));
}

// One line now, whatever the clock says; false at the end.
WEB_EXPORT int vidro_step() {
    return PlayLine() ? 1 : 0;
}

// Plays up to line n from the start; the picture is then the one that
// playing to line n shows. Returns the line reached.
WEB_EXPORT long vidro_seek_line(long n, int cellWidth, int cellHeight) {
    Start(cellWidth, cellHeight);
    while (g_web.line < n && PlayLine()) {
    }
    return g_web.line;
}

WEB_EXPORT void vidro_set_endless(int on) {
    g_player.endless = on != 0 ? 1 : 0;
}

WEB_EXPORT long vidro_line() {
    return g_web.line;
}
WEB_EXPORT int vidro_ended() {
    return g_web.ended ? 1 : 0;
}

// The 2000 drawn cells (DrawnCell: code, half, changed, fg, bg).
WEB_EXPORT DrawnCell* vidro_cells() {
    return g_drawn.cells;
}
WEB_EXPORT int vidro_cell_bytes() {
    return static_cast<int>(sizeof(DrawnCell));
}

// The character bytes of the 2000 stored cells, row by row; the page
// decodes them (the C library here has no code page 932).
WEB_EXPORT const uint8_t* vidro_screen_bytes() {
    static uint8_t bytes[kScreenCells];
    for (int place = 0; place < kScreenCells; ++place)
        bytes[place] = g_screen.cells[place].ch;
    return bytes;
}

// The command line's trace line of the line last played.
WEB_EXPORT const char* vidro_trace_line() {
    return Hand(FormatTraceLine(g_web.line));
}
