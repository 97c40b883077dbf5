#include "export/frame_clock.h"

#include <cstring>

FrameClock GifClock(int64_t tickMicros) {
    return FrameClock{tickMicros, 10000, 2};
}
FrameClock WebpClock(int64_t tickMicros) {
    return FrameClock{tickMicros, 1000, 1};
}

int64_t BoundaryUnits(const FrameClock& clock, int64_t ticks) {
    return (ticks * clock.tickMicros + clock.unitMicros / 2) / clock.unitMicros;
}

bool ParseTickMillis(const char* text, int64_t* micros) {
    int64_t whole = 0;
    int64_t fraction = 0;
    int digits = 0;
    int decimals = -1;  // -1 until the point is met
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else if (*p >= '0' && *p <= '9') {
            if (decimals >= 0) {
                if (++decimals > 3) return false;
                fraction = fraction * 10 + (*p - '0');
            } else {
                whole = whole * 10 + (*p - '0');
                if (whole > 3600 * 1000) return false;
            }
            ++digits;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d)
        fraction *= 10;
    *micros = whole * 1000 + fraction;
    return *micros > 0;
}
