#include "playback/pacing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// As ResetPacing leaves it, so that a restart before any reset finds a clock.
PacingState g_pacing{kPaceTicks, kDefaultTickMs, 1.0, 0, SteadyClockMicros, 0, 0, 0, 0};

namespace {

constexpr double kEpsilon = 1e-9;
constexpr int16_t kMaxSteps = 1000;

int64_t Now() {
    return g_pacing.clock();
}

// Adds the bytes let through since creditedTo. After a stall of a second or
// more at most one second's worth (or the waiting line, if longer) is kept,
// so a stalled process does not come back to a flood of lines; looked at
// more often, nothing is lost, so that every line shows when its last byte
// has come, however long the line.
void Credit(int64_t now, long waiting) {
    PacingState& p = g_pacing;
    if (now <= p.creditedTo) return;
    const bool stalled = now - p.creditedTo >= 1'000'000;
    p.credit += static_cast<double>(now - p.creditedTo) * BytesPerSecond() / 1e6;
    p.creditedTo = now;
    if (stalled)
        p.credit = std::min(p.credit, std::max(static_cast<double>(waiting), BytesPerSecond()));
}

}  // namespace

int64_t SteadyClockMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ResetPacing() {
    g_pacing = PacingState{};
    g_pacing.model = kPaceTicks;
    g_pacing.tickMs = kDefaultTickMs;
    g_pacing.speed = 1.0;
    g_pacing.baud = 0;
    g_pacing.clock = SteadyClockMicros;
    RestartPacing();
}

void ConfigurePacing(double tickMs, double speed, long baud) {
    g_pacing.tickMs = tickMs > 0 ? tickMs : kDefaultTickMs;
    g_pacing.speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    g_pacing.model = baud > 0 ? kPaceBaud : kPaceTicks;
    g_pacing.baud = baud > 0 ? std::clamp(baud, kMinBaud, kMaxBaud) : 0;
    RestartPacing();
}

void RestartPacing() {
    const int64_t now = Now();
    g_pacing.nextTick = now + TickPeriodMicros();
    g_pacing.creditedTo = now;
    g_pacing.credit = 0;
}

int64_t TickPeriodMicros() {
    const double period = g_pacing.tickMs * 1000.0 / g_pacing.speed;
    return std::max<int64_t>(1, std::llround(period));
}

double BytesPerSecond() {
    return static_cast<double>(g_pacing.baud) / 10.0 * g_pacing.speed;
}

bool TakeTick() {
    const int64_t now = Now();
    if (now < g_pacing.nextTick) return false;
    const int64_t period = TickPeriodMicros();
    g_pacing.nextTick += period * ((now - g_pacing.nextTick) / period + 1);
    return true;
}

bool LetThrough(long bytes) {
    Credit(Now(), bytes);
    if (g_pacing.credit + kEpsilon < static_cast<double>(bytes)) return false;
    g_pacing.credit = std::max(0.0, g_pacing.credit - static_cast<double>(bytes));
    return true;
}

int64_t MicrosUntilDue(long bytes) {
    const int64_t now = Now();
    if (g_pacing.model == kPaceTicks) return std::max<int64_t>(0, g_pacing.nextTick - now);
    const double rate = BytesPerSecond();
    if (rate <= 0) return 0;
    const double have =
        g_pacing.credit +
        static_cast<double>(std::max<int64_t>(0, now - g_pacing.creditedTo)) * rate / 1e6;
    const double missing = static_cast<double>(bytes) - have;
    if (missing <= kEpsilon) return 0;
    return static_cast<int64_t>(std::ceil(missing * 1e6 / rate));
}

double SetSpeed(double speed) {
    const int64_t now = Now();
    Credit(now, 0x7FFFFFFF);  // counted at the old rate, capped again when spent
    g_pacing.speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    g_pacing.nextTick = std::min(g_pacing.nextTick, now + TickPeriodMicros());
    return g_pacing.speed;
}

double StepSpeed(int direction) {
    const double speed = g_pacing.speed;
    double next = speed;
    if (direction > 0) {
        for (double rung : kSpeedLadder) {
            if (rung > speed + kEpsilon) {
                next = rung;
                break;
            }
        }
    } else if (direction < 0) {
        for (double rung : kSpeedLadder) {
            if (rung < speed - kEpsilon) next = rung;
        }
    }
    return SetSpeed(next);
}

void RequestStep() {
    if (g_pacing.steps < kMaxSteps) ++g_pacing.steps;
}

bool TakeStep() {
    if (g_pacing.steps <= 0) return false;
    --g_pacing.steps;
    return true;
}
