// When frames start and how long they last. Every boundary is rounded from
// the exact time since the first frame, never from the previous boundary, so
// the rounding error of one frame is carried into the next and a long file
// loses no time.
#pragma once

#include <cstdint>

struct FrameClock {
    int64_t tickMicros;  // the tick period
    int64_t unitMicros;  // the unit the format counts delays in
    int64_t minUnits;    // the shortest delay a frame may have
};

// GIF counts whole centiseconds, and viewers slow down frames shorter than
// 2 cs, so shorter ticks are merged. WebP counts milliseconds.
FrameClock GifClock(int64_t tickMicros);
FrameClock WebpClock(int64_t tickMicros);

// The time after ticks ticks, rounded to the nearest whole unit.
int64_t BoundaryUnits(const FrameClock& clock, int64_t ticks);
