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
// player's file: "" when they can, else why, with *status 1 when the file
// cannot be read a second time (a pipe: the timeline needs to) or 2 for a
// range the file does not have (RangeProblem).
std::string PlayerRangeProblem(const TimelinePosition& from, const TimelinePosition& to,
                               int* status);

// The line a seek goes to from the line shown now; -1 without a timeline.
long SeekTarget(SeekKind kind, int amount);
// Seeks the player (window nullptr: the terminal, which draws the stored
// screen); the line shown, or -1 without a timeline.
long SeekBy(HWND window, SeekKind kind, int amount);
// Seeks to the line shown at fraction (0 to 1) of the whole run.
long SeekToFraction(HWND window, double fraction);
