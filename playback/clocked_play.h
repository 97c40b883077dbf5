// Playing a file in order with the time of each line on the players' clock:
// the way the exports go through a file. A line is read ahead, so that its
// time is known before it plays; the lines before the first picture can be
// played without drawing on a window (onto a record of what it would show).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/drawn_surface.h"
#include "playback/text_stream.h"
#include "playback/timeline.h"

struct ClockedPlay {
    TextStream* stream = nullptr;
    TimelinePace pace{};
    long line = 0;          // the last line played
    uint64_t position = 0;  // the reader's position after it
    long startLine = 0;     // the line of the first picture
    uint64_t startPosition = 0;
    const char* next = nullptr;  // the line read ahead, in the reader's buffer
    int nextLength = -1;
    uint64_t nextPosition = 0;
};

// Reads the next line unless it is read; false at the end of the file.
bool PeekLine(ClockedPlay& play);
// When line shows (the reader at position after it), from the start of the file.
int64_t FileTime(const ClockedPlay& play, long line, uint64_t position);
// The same from the first picture, as a player sent there plays on: its
// pacing starts again at that picture.
int64_t PlayTime(const ClockedPlay& play, long line, uint64_t position);
// When the line read ahead shows, from the first picture; false at the end.
bool NextPlayTime(ClockedPlay& play, int64_t* micros);
// Whether there is a next line and it lies within limit (a line, a time
// from the start of the file, or nothing: the end).
bool NextWithin(ClockedPlay& play, const TimelinePosition& limit);
// Plays the line read ahead onto window (nullptr: onto none) or, with
// drawn, onto the record of what a window shows.
void PlayNextLine(ClockedPlay& play, HWND window, DrawnSurface* drawn);
// The first picture is the screen after the last line played.
void StartPicturesHere(ClockedPlay& play);
// Once the lines up to from are played (NextWithin(play, from) is false):
// why the range cannot play, or "" when it can, as RangeProblem says it of
// a timeline: --from past the end, or at or after --to.
std::string RangeProblemHere(ClockedPlay& play, const TimelinePosition& from,
                             const TimelinePosition& to);
