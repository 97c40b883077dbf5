// Going anywhere in the file the player plays: the player's timeline, and
// the seeks that the keys and the window's progress bar ask for. Every seek
// shows exactly what playing to the line shows, keeps the paused and
// endless states and plays on from there at the pace in force.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

struct Timeline;
struct TimelinePosition;
struct TextStream;

enum SeekKind : int16_t {
    kSeekSeconds,  // amount seconds on (negative: back) from the line shown
    kSeekLines,    // amount lines on or back
    kSeekStart,    // line 0, the start string
    kSeekEnd,      // the last line
    kSeekTenths,   // amount tenths of the whole run, 0 to 9
};

inline constexpr int kSeekStepSeconds = 5;
// What the window and the terminal index between two of their turns.
inline constexpr uint64_t kIndexSliceBytes = 64 * 1024;

// The timeline of the file being played; nullptr while there is none.
Timeline* PlayerTimeline();
// Builds the player's timeline over stream, a second reader of the file
// g_player has just opened (at start-up, File Change, a drop), taken over;
// nullptr leaves the player without one. drawn: its keyframes keep what a
// window draws (the window), or only the stored screen (the terminal).
void OpenPlayerTimeline(TextStream* stream, bool drawn);
void ClosePlayerTimeline();
// Indexes about maxBytes more of the file; true once it is all indexed (or
// there is no timeline).
bool IndexPlayerTimeline(uint64_t maxBytes);

// Whether the command line's --from and --to (either given) can play in the
// player's file: "" when they can (or when the player has no timeline: the
// range is then read on), else why, with *status 2 for a range the file
// does not have (RangeProblem).
std::string PlayerRangeProblem(const TimelinePosition& from, const TimelinePosition& to,
                               int* status);

// --from and --to where the player has no timeline (standard input, a
// pipe): both are reached by reading on. Call it once the start string has
// played and before the first line: to becomes the player's end (after a
// number of lines, or at the first line that ends past the byte clock's
// time), and from the line ReadOnToFrom plays to.
void StartReadOnRange(const TimelinePosition& from, const TimelinePosition& to);
// Plays onto window (nullptr: the screen model alone) the lines before
// from that the file has now, without pacing. Returns 0 while more must
// come first (a pipe with nothing yet), 1 once from is reached (at once
// without one), or 2 with *problem set when the file ends before from or
// from is not before to, with the texts RangeProblem gives for a file. On
// the byte clock the line after from is read to be known: it is held, as
// the byte-rate model holds the line it has read ahead.
int ReadOnToFrom(HWND window, std::string* problem);

// The line a seek goes to from the line shown now; -1 without a timeline.
long SeekTarget(SeekKind kind, int amount);
// Seeks the player (window nullptr: the terminal, which draws the stored
// screen); the line shown, or -1 without a timeline.
long SeekBy(HWND window, SeekKind kind, int amount);
// Seeks to the line shown at fraction (0 to 1) of the whole run.
long SeekToFraction(HWND window, double fraction);
