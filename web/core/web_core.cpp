// The player's core for the browser: the same screen, interpreter, reader,
// pacing and timeline code as the native player, drawing onto the cells of
// platform/drawn_surface.h, which the page draws with the export renderer's
// glyphs. The page calls these functions; every time it passes is the
// page's clock in microseconds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/screen_text.h"
#include "interpreter/interpret_line.h"
#include "platform/drawn_surface.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/read_ahead.h"
#include "playback/text_stream.h"
#include "playback/timeline.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"
#include "shell/screen_text.h"
#include "text/cell_glyphs.h"

#if defined(__SSE2__) && !defined(__wasm_simd128__)
#error "the SSE2 paths need WebAssembly SIMD: build with -msimd128"
#endif

#define WEB_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

// A cell as the page reads it: the glyph's code (a byte, or lead << 8 |
// trail) with the piece (0 whole, 1 left half, 2 right half) at bit 16 and
// a changed flag at bit 24, then the two colours as COLORREFs.
struct PageCell {
    uint32_t head;
    COLORREF text;
    COLORREF back;
};

struct WebPlayer {
    uint8_t* file = nullptr;
    size_t size = 0;
    Timeline timeline;
    bool haveTimeline = false;
    DrawnSurface surface;
    HWND window = nullptr;
    long line = 0;       // the last line played of this pass (0: the start string)
    bool ended = false;  // the end of the file met since the last start
    PageCell cells[kScreenCells];
    uint16_t changed[kScreenCells];  // the places of the cells that changed, ascending
    int changedCount = 0;
    std::string text;  // the last string handed to the page
};
WebPlayer* g_web = nullptr;

int64_t g_now = 0;
int64_t PageClock() {
    return g_now;
}

// Plays one line of the file; false at its end (where an endless run
// rewinds, as the line pump does).
bool PlayLine() {
    if (g_player.file == nullptr) return false;
    const uint64_t before = TextStreamPosition(g_player.file);
    PumpLine(g_web->window);
    const uint64_t after = TextStreamPosition(g_player.file);
    if (after > before) {
        ++g_web->line;
        return true;
    }
    g_web->ended = true;
    if (after < before) g_web->line = 0;  // an endless run starts again
    return false;
}

// The byte-rate model: every line whose bytes the clock has let through,
// meeting the end at most once a call, as the window's read-ahead does.
void PlayLetThrough() {
    bool metEnd = false;
    while (g_player.file != nullptr) {
        if (!HoldNextLine(g_web->window)) {
            g_web->ended = true;
            if (TextStreamPosition(g_player.file) == 0) g_web->line = 0;  // rewound
            if (metEnd || g_player.endless == 0) break;
            metEnd = true;
            continue;
        }
        if (!LetThrough(g_heldLine.cost)) break;
        PlayHeldLine(g_web->window);
        ++g_web->line;
    }
}

void Start() {
    if (g_player.file != nullptr) CloseTextStream(g_player.file);
    g_player.file = TextStreamFromMemory(g_web->file, g_web->size);
    SetPlatformBackend(&DrawnSurfaceBackend());
    ClearDrawnSurface(g_web->surface, g_cellSize.width, g_cellSize.height);
    g_web->window = DrawnWindow(&g_web->surface);
    ForgetHeldLine();
    const int16_t endless = g_player.endless;
    ResetScreen();
    g_player.endless = endless;
    RepaintScreen(g_web->window);
    InterpretLine(g_web->window, kStartString);
    g_web->line = 0;
    g_web->ended = false;
}

const char* Hand(std::string text) {
    g_web->text = std::move(text);
    return g_web->text.c_str();
}

uint32_t CodeOf(const DrawnCell& cell) {
    switch (cell.piece) {
        case kDrawnLeft:
            return uint32_t{cell.ch} << 8 | cell.other;
        case kDrawnRight:
            return uint32_t{cell.other} << 8 | cell.ch | uint32_t{2} << 16;
        default:
            return cell.ch;
    }
}

}  // namespace

// Room for the file's bytes (replacing the last file); the page copies them
// in, then calls vidro_open.
WEB_EXPORT uint8_t* vidro_file_buffer(uint32_t size) {
    if (g_web == nullptr) g_web = new WebPlayer;
    if (g_player.file != nullptr) CloseTextStream(g_player.file);
    g_player.file = nullptr;
    if (g_web->haveTimeline) CloseTimeline(g_web->timeline);
    g_web->haveTimeline = false;
    std::free(g_web->file);
    g_web->file = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    g_web->size = g_web->file != nullptr ? size : 0;
    return g_web->file;
}

// Starts play: a reset screen, drawn blank, then the start string (line
// 0). The file's timeline is indexed apart (vidro_index), so that the first
// picture need not wait for it.
WEB_EXPORT void vidro_open(int cellWidth, int cellHeight) {
    g_cellSize = CellSize{static_cast<int16_t>(cellWidth), static_cast<int16_t>(cellHeight)};
    g_player.endless = 0;
    TimelineFromMemory(g_web->timeline, g_web->file, g_web->size);
    g_web->timeline.keepDrawn = true;
    g_web->haveTimeline = true;
    Start();
}

// Indexes about maxBytes more of the file for seeking and its times, as
// the window does while it plays; 1 once the whole file is indexed.
WEB_EXPORT int vidro_index(double maxBytes) {
    const uint64_t budget = !(maxBytes > 0)    ? 0
                            : maxBytes >= 1e18 ? UINT64_MAX
                                               : static_cast<uint64_t>(maxBytes);
    return IndexTimeline(g_web->timeline, budget) ? 1 : 0;
}

// Back to line 0, as a fresh start draws it.
WEB_EXPORT void vidro_start() {
    Start();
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
    const long before = g_web->line;
    if (g_pacing.model == kPaceBaud) {
        PlayLetThrough();
    } else if (TakeTick()) {
        for (int i = 0; i < kLinesPerTick; ++i)
            PlayLine();
    }
    return static_cast<int>(g_web->line - before);
}

// Microseconds until vidro_advance would play a line.
WEB_EXPORT double vidro_due_in() {
    return static_cast<double>(g_pacing.model == kPaceBaud ? MicrosUntilHeldLine()
                                                           : MicrosUntilDue(0));
}

// One line now, whatever the clock says; false at the end.
WEB_EXPORT int vidro_step() {
    if (g_heldLine.holding) {
        // The byte-rate model read this line ahead: it is the next one.
        PlayHeldLine(g_web->window);
        ++g_web->line;
        return 1;
    }
    return PlayLine() ? 1 : 0;
}

// Shows line n as playing to it from the start shows it, and plays on from
// there; returns the line shown.
WEB_EXPORT long vidro_seek_line(long n) {
    if (n <= 0) {
        Start();
        RestartPacing();
        return 0;
    }
    n = RestoreLine(g_web->timeline, n, &g_web->surface);
    SeekTextStream(g_player.file, g_web->timeline.ends[static_cast<size_t>(n)]);
    ForgetHeldLine();
    RestartPacing();
    g_web->line = n;
    g_web->ended = false;
    return n;
}

WEB_EXPORT void vidro_set_endless(int on) {
    g_player.endless = on != 0 ? 1 : 0;
}

WEB_EXPORT long vidro_line() {
    return g_web->line;
}
WEB_EXPORT int vidro_ended() {
    return g_web->ended ? 1 : 0;
}

// The timeline at the pace in force: the number of lines, and times in
// microseconds; of the part indexed so far.
WEB_EXPORT long vidro_line_count() {
    return TimelineLines(g_web->timeline);
}
WEB_EXPORT double vidro_line_time(long n) {
    return static_cast<double>(LineTime(g_web->timeline, CurrentPace(), n));
}
WEB_EXPORT double vidro_duration() {
    return static_cast<double>(TimelineDuration(g_web->timeline, CurrentPace()));
}
WEB_EXPORT long vidro_line_at(double micros) {
    return LineAtTime(g_web->timeline, CurrentPace(), static_cast<int64_t>(micros));
}

// The 80 x 25 cells a window shows, as PageCells; the changed flag is set
// on the cells that differ from the last call's, whose places
// vidro_changed_cells lists.
WEB_EXPORT PageCell* vidro_cells() {
    int changedCount = 0;
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const DrawnCell& cell = DrawnRow(g_web->surface, r)[c];
            const int place = r * kScreenCols + c;
            PageCell& out = g_web->cells[place];
            const PageCell now{CodeOf(cell), cell.text & 0xFFFFFF, cell.back & 0xFFFFFF};
            const bool changed =
                (out.head & 0xFFFFFF) != now.head || out.text != now.text || out.back != now.back;
            out = now;
            if (changed) {
                out.head |= uint32_t{1} << 24;
                g_web->changed[changedCount++] = static_cast<uint16_t>(place);
            }
        }
    }
    g_web->changedCount = changedCount;
    return g_web->cells;
}

// The places (row * 80 + column) of the cells the last vidro_cells found
// changed, ascending; vidro_changed_count of them.
WEB_EXPORT const uint16_t* vidro_changed_cells() {
    return g_web->changed;
}
WEB_EXPORT int vidro_changed_count() {
    return g_web->changedCount;
}

// The stored screen as text, UTF-8, as the command line's --print shows it:
// each cell the character the window shows for it.
WEB_EXPORT const char* vidro_screen_text() {
    return Hand(FormatScreenText(false));
}

// The character a glyph's code (a byte, or lead << 8 | trail) shows.
WEB_EXPORT uint32_t vidro_glyph_character(uint32_t code) {
    return CodeGlyph(code);
}

// The command line's trace line of the line last played.
WEB_EXPORT const char* vidro_trace_line() {
    return Hand(FormatTraceLine(g_web->line));
}
