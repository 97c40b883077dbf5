// When the next line may be played. Two models share one record:
//
// - ticks: a tick falls due every tick period divided by the speed and asks
//   for two lines; ticks that fell due while the player was busy are merged
//   into one, so a slow line delays the following ones instead of letting
//   requests pile up;
// - baud: the file is let through at baud / 10 bytes a second (10 bits a
//   byte, as a modem sent it) times the speed; a line read from the file is
//   handed on only once the clock has let all of its bytes through, so a
//   long line takes as long as its bytes took on the wire.
//
// The clock is a function pointer so that tests can drive it by hand.
#pragma once

#include <cstdint>
#include <iterator>

#include "platform/platform.h"

enum PaceModel : int16_t { kPaceTicks = 0, kPaceBaud = 1 };

inline constexpr double kDefaultTickMs = kSystemTimerTickMs;
inline constexpr int kLinesPerTick = 2;
inline constexpr double kMinSpeed = 0.25;
inline constexpr double kMaxSpeed = 16.0;
// The speeds a step goes through, from kMinSpeed to kMaxSpeed; the web
// player's bundle (web/bundle.js) reads its list from this line.
inline constexpr double kSpeedLadder[] = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16};
static_assert(kSpeedLadder[0] == kMinSpeed &&
              kSpeedLadder[std::size(kSpeedLadder) - 1] == kMaxSpeed);
inline constexpr long kMinBaud = 300;
inline constexpr long kMaxBaud = 115200;

// Microseconds of a monotonic clock.
using PacingClock = int64_t (*)();

struct PacingState {
    int16_t model;       // kPaceTicks or kPaceBaud
    double tickMs;       // the tick period at speed 1
    double speed;        // kMinSpeed .. kMaxSpeed
    long baud;           // bits a second for the baud model
    PacingClock clock;   // SteadyClockMicros unless a test replaces it
    int64_t nextTick;    // ticks: when the next tick falls due
    int64_t creditedTo;  // baud: the clock time up to which bytes were let through
    double credit;       // baud: bytes let through and not yet spent on a line
    int16_t steps;       // one-line steps asked for while paused, not yet played
};

extern PacingState g_pacing;

int64_t SteadyClockMicros();

// Ticks at kDefaultTickMs, speed 1, the steady clock, nothing pending; then
// RestartPacing.
void ResetPacing();
// The settings of the command line: the tick period at speed 1, the speed,
// and a byte rate (0 for the tick model). Values out of range are clamped.
void ConfigurePacing(double tickMs, double speed, long baud);
// Takes now as the new time base: the next tick one period away, no bytes
// let through yet. Called when playing starts or resumes, so that a pause
// does not turn into a burst of lines afterwards.
void RestartPacing();

int64_t TickPeriodMicros();
double BytesPerSecond();

// Ticks: true once a tick has fallen due (any number of missed ticks count
// as one); the next tick then falls due on the period's grid after now.
bool TakeTick();
// Baud: credits the bytes the clock let through since the last call; when
// they cover bytes, spends them and returns true.
bool LetThrough(long bytes);
// How long until TakeTick (ticks) or LetThrough(bytes) (baud) would succeed;
// 0 when it would now.
int64_t MicrosUntilDue(long bytes);

// Clamps speed to kMinSpeed .. kMaxSpeed and keeps the pace continuous:
// bytes let through so far are kept and the next tick comes no later than
// one new period from now. Returns the speed set.
double SetSpeed(double speed);
// One step up (direction > 0) or down the ladder 0.25, 0.5, 0.75, 1, 1.5, 2,
// 3, 4, 6, 8, 12, 16; a speed between two rungs goes to the next rung.
double StepSpeed(int direction);

// A request to play one line while paused, and taking it.
void RequestStep();
bool TakeStep();
