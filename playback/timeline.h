// A file's lines on the players' clock, and a quick way to any of them.
//
// The timeline reads the file with a reader of its own, plays it as the
// headless modes do, and notes where every line ends in the file; every so
// many bytes of the file (KeyframeInterval) it keeps a keyframe: the screen
// buffer and the terminal state after a line and, for a window, the drawn
// surface (platform/drawn_surface.h). Showing line n then costs a
// keyframe copy and playing the lines from there to n. Lines are numbered as
// everywhere: 0 is the start string, 1, 2, ... the pieces the reader hands
// on.
//
// Keeping the drawn surface (keepDrawn, for the window and the web player)
// makes indexing slower than without (the terminal needs only the stored
// screen); set it before the first IndexTimeline. Indexing, and showing a
// line from a keyframe, draw into a DrawnModel (no window is drawn on), of
// which each keyframe keeps a copy as a surface.
//
// A line's time follows the pacing models of pacing.h, times the speed:
// - ticks: a tick every TickPeriodMicros plays two lines, the first tick one
//   period after the start, so line n (n >= 1) shows at ceil(n / 2) periods;
// - baud: line n shows once every byte of the file up to its end (CRs
//   included) has come through at BytesPerSecond.
// The start string (line 0) shows at 0.
//
// Use (the window, the terminal and the export):
//   Timeline t;
//   OpenTimeline(t, path);               // or TimelineFromMemory
//   IndexTimeline(t);                    // all at once, or in slices of bytes
//   TimelinePace pace = CurrentPace();   // the players' g_pacing
//   LineTime(t, pace, n), TimelineDuration(t, pace), LineAtTime(t, pace, us)
//   SeekPlayer(t, window, n);            // the player shows line n, plays on from there
//   CloseTimeline(t);
//
// Everything runs on the player's thread and plays on the global screen
// model; the functions that index or show a line leave the screen, the
// terminal state, the platform implementation and the cell size as they
// found them, unless showing a line is what they are for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawn_surface.h"
#include "playback/text_stream.h"
#include "screen/screen_model.h"

// The pace of the clock, as the players keep it (pacing.h): the tick
// period at the speed in force, or the byte rate at that speed.
struct TimelinePace {
    int16_t model;          // kPaceTicks or kPaceBaud
    int64_t tickMicros;     // ticks: TickPeriodMicros
    double bytesPerSecond;  // baud: BytesPerSecond
};

// The pace g_pacing plays at now.
TimelinePace CurrentPace();
// The pace of given settings (the command line's): a tick period at speed
// 1, a speed and a byte rate (0 for the tick model), clamped as pacing.h
// clamps them.
TimelinePace PaceOf(double tickMs, double speed, long baud);

// Colours shared by a stretch of cells, from the first place on.
struct TimelineColours {
    uint16_t cells;
    Rgb fg;
    Rgb bg;
};

// The screen after a line: what the players' screen model and, for a
// window, the drawn surface hold then, kept small: the cells as their bytes
// and the stretches of their colours, the drawn surface as the model the
// timeline draws into.
struct TimelineSnapshot {
    long line;
    TerminalState terminal;
    uint8_t bytes[kScreenCells];
    std::vector<TimelineColours> colours;  // in place order, covering every cell
    std::unique_ptr<DrawnModel> drawn;     // with keepDrawn
};

struct Timeline {
    TextStream* stream = nullptr;  // the timeline's own reader of the file
    std::vector<uint64_t> ends;    // ends[n]: the reader's position after line n; ends[0] = 0
    std::vector<std::unique_ptr<TimelineSnapshot>> keyframes;  // by line, the first is line 0
    std::unique_ptr<TimelineSnapshot> indexed;  // the state after the last line indexed
    std::unique_ptr<DrawnModel> drawing;  // with keepDrawn, what indexed shows, until complete
    bool complete = false;                // the whole file is indexed
    bool keepKeyframes = true;            // false: only the line ends (a single pass)
    bool keepDrawn = true;                // keyframes keep the drawn surface
    uint64_t sinceKeyframe = 0;           // bytes indexed since the last keyframe
};

// Opens path with a reader of its own; false with errno set when it cannot
// be opened. Nothing is read yet.
bool OpenTimeline(Timeline& timeline, const std::string& path);
// The same over memory that outlives the timeline (an archive's member).
void TimelineFromMemory(Timeline& timeline, const uint8_t* data, size_t size);
// Takes over an open reader, read from its first byte.
void TimelineFromStream(Timeline& timeline, TextStream* stream);
void CloseTimeline(Timeline& timeline);

// The bytes of the file between two keyframes: twice the size of the
// screen's cells and (with keepDrawn) of a drawn surface, about 56 KB and
// 107 KB; a keyframe keeps them in much less. Showing a line plays at most
// that many bytes after a keyframe.
uint64_t KeyframeInterval(const Timeline& timeline);

// Indexes up to about maxBytes more of the file (all of it by default);
// true once the whole file is indexed. A window indexes a large file in
// slices between its ticks.
bool IndexTimeline(Timeline& timeline, uint64_t maxBytes = UINT64_MAX);
// Indexes until line is indexed or the file ends; the line indexed last
// (at most line).
long IndexTimelineTo(Timeline& timeline, long line);

// Lines indexed so far, the start string not counted: the last line's number.
long TimelineLines(const Timeline& timeline);

// When line n shows, in microseconds from the start (n is clamped to the
// lines indexed).
int64_t LineTime(const Timeline& timeline, const TimelinePace& pace, long n);
// When the last line shows: the length of one pass through the file.
int64_t TimelineDuration(const Timeline& timeline, const TimelinePace& pace);
// The last line that shows at micros (0 before the first tick).
long LineAtTime(const Timeline& timeline, const TimelinePace& pace, int64_t micros);
// The line whose end is at the reader position (the number of lines read
// to get there); between two ends, the line before.
long LineAtPosition(const Timeline& timeline, uint64_t position);
// The last line the player has shown: its reader's position, less the line
// the byte-rate model holds back.
long PlayerLine(const Timeline& timeline);

// Puts the screen model (cells and terminal state) into the state after
// line n, as playing the file from the start to n leaves it, and, with
// drawn, fills *drawn with what a window that played it shows (from the
// start of the file, when the keyframes keep no drawn surface). Returns the
// line shown: n, or the last line if the file has fewer.
long RestoreLine(Timeline& timeline, long n, DrawnSurface* drawn);
// RestoreLine, then (window not nullptr) paints the drawn surface onto
// window. The terminal needs only the screen model: pass nullptr.
long ShowLine(Timeline& timeline, HWND window, long n);
// A seek of the player (g_player): shows line n, puts the player's reader
// behind it, forgets the line held for the byte-rate model and restarts
// the pacing, so that playing goes on from there at its pace. The paused
// and endless flags stay. Returns the line shown.
long SeekPlayer(Timeline& timeline, HWND window, long n);

// A place in the file as the command line names it: a line, or a time
// from the start (the last line that shows then). Neither set: not given.
struct TimelinePosition {
    long line = -1;
    int64_t micros = -1;
};
constexpr bool Given(const TimelinePosition& p) {
    return p.line >= 0 || p.micros >= 0;
}
// "mm:ss" or "mm:ss.fff" (minutes of any length, seconds 00 to 59, up to
// three decimals) as a time, digits alone as a line; false for anything else.
bool ParseTimelinePosition(const char* text, TimelinePosition* position);
// The line position names, indexing as far as needed (a line past the end:
// the last line).
long ResolvePosition(Timeline& timeline, const TimelinePace& pace,
                     const TimelinePosition& position);
// A position as the command line gives it: "800", "1:05", "0:09.999".
std::string PositionText(const TimelinePosition& position);
// Why the command line's range cannot play in the file, or "" when it can:
// --from past the end, or --from at or after --to, once both are lines of
// the file (a time names the last line that shows then, at pace).
std::string RangeProblem(Timeline& timeline, const TimelinePace& pace, const TimelinePosition& from,
                         const TimelinePosition& to);
// The texts of those two problems: fromLine is the line from names (-1 not
// known), lastLine the file's last line, which shows at lastMicros; for the
// second, lastLine >= 0 when to lies past the end.
std::string FromPastEndText(const TimelinePosition& from, long lastLine, int64_t lastMicros);
std::string FromNotBeforeToText(const TimelinePosition& from, long fromLine,
                                const TimelinePosition& to, long lastLine = -1);

// Plays one line (length bytes, NUL behind) onto the screen model and onto
// drawn, the record of what a window shows, drawing on no window: how the
// export gets past the lines before its first picture. drawn starts as
// ClearDrawnSurface(drawn, 8, 16) leaves it, the window of start-up.
void PlayLineDrawn(DrawnSurface& drawn, const char* line, size_t length);

// The range the command line gives the player: to (when given) becomes the
// line after which the player meets the end of the file, and the player is
// sent to from (when given, as SeekPlayer). Returns the line shown.
long SetPlayerRange(Timeline& timeline, HWND window, const TimelinePosition& from,
                    const TimelinePosition& to);

// The timeline's memory: line ends and keyframes.
size_t TimelineBytes(const Timeline& timeline);
