/*
 * Converts tick counts to GIF or WebP units: 3 ticks of 54925 microseconds give 16 centiseconds.
 */
#include "export/frame_clock.h"

FrameClock GifClock(int64_t tickMicros) {
    return FrameClock{tickMicros, 10000, 2};
}
FrameClock WebpClock(int64_t tickMicros) {
    return FrameClock{tickMicros, 1000, 1};
}

int64_t BoundaryUnits(const FrameClock& clock, int64_t ticks) {
    return (ticks * clock.tickMicros + clock.unitMicros / 2) / clock.unitMicros;
}
