// The two pacing models against a clock the test moves by hand.
#include "playback/pacing.h"

#include <gtest/gtest.h>

namespace {

int64_t g_fakeNow = 0;
int64_t FakeClock() {
    return g_fakeNow;
}

void FreshPacing(int16_t model, double speed, long baud = 0) {
    g_fakeNow = 1'000'000;  // any origin: only differences count
    ResetPacing();
    g_pacing.clock = FakeClock;
    g_pacing.model = model;
    g_pacing.speed = speed;
    g_pacing.baud = baud;
    RestartPacing();
}

// Lines asked for while the clock runs for microseconds, looked at every step.
int TickLinesOver(int64_t microseconds, int64_t step) {
    int lines = 0;
    for (int64_t t = 0; t < microseconds; t += step) {
        g_fakeNow += step;
        if (TakeTick()) lines += kLinesPerTick;
    }
    return lines;
}

TEST(TickPacing, TwoLinesPerTickAtTheSpeedsPeriod) {
    struct Case {
        double speed;
        int64_t period;  // microseconds
        int linesPerSecond;
    };
    // 54.925 ms a tick: 18.2 ticks a second at speed 1.
    const Case cases[] = {{1, 54925, 36}, {2, 27463, 72}, {0.25, 219700, 8}, {16, 3433, 582}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        FreshPacing(kPaceTicks, c.speed);
        EXPECT_EQ(TickPeriodMicros(), c.period);
        g_fakeNow += c.period - 1;
        EXPECT_FALSE(TakeTick());
        EXPECT_EQ(MicrosUntilDue(0), 1);
        g_fakeNow += 1;
        EXPECT_TRUE(TakeTick());
        EXPECT_FALSE(TakeTick()) << "one tick, taken once";

        FreshPacing(kPaceTicks, c.speed);
        EXPECT_EQ(TickLinesOver(1'000'000, 100), c.linesPerSecond);
    }
}

TEST(TickPacing, MissedTicksMergeIntoOneAndKeepTheGrid) {
    FreshPacing(kPaceTicks, 1);
    g_pacing.tickMs = 10;
    RestartPacing();
    const int64_t start = g_fakeNow;
    g_fakeNow = start + 95'000;  // nine and a half periods late
    EXPECT_TRUE(TakeTick());
    EXPECT_FALSE(TakeTick());
    EXPECT_EQ(MicrosUntilDue(0), 5'000) << "next tick on the grid, at 100 ms";
    g_fakeNow = start + 100'000;
    EXPECT_TRUE(TakeTick());
}

TEST(TickPacing, SpeedChangeBringsTheNextTickCloser) {
    FreshPacing(kPaceTicks, 0.25);
    g_fakeNow += 10'000;
    SetSpeed(16);
    EXPECT_EQ(MicrosUntilDue(0), 3433);
    SetSpeed(0.25);
    EXPECT_EQ(MicrosUntilDue(0), 3433) << "slowing down does not postpone a due tick";
}

TEST(BaudPacing, ALineWaitsUntilItsBytesArePaidFor) {
    struct Case {
        long baud;
        double speed;
        long bytes;
        int64_t due;  // microseconds after the start
    };
    const Case cases[] = {
        {300, 1, 30, 1'000'000},     // 30 bytes a second
        {300, 1, 1, 33'334},         // one byte: 33.3 ms, rounded up
        {300, 1, 1023, 34'100'000},  // a line as long as the reader hands on
        {9600, 1, 10, 10'417},       // 960 bytes a second
        {9600, 1, 1023, 1'065'625},  // a long line at 9600
        {9600, 2, 1023, 532'813},    // the speed multiplies the byte rate
        {115200, 0.25, 72, 25'000},  // 2880 bytes a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " baud, " << c.bytes << " bytes");
        FreshPacing(kPaceBaud, c.speed, c.baud);
        EXPECT_EQ(MicrosUntilDue(c.bytes), c.due);
        g_fakeNow += c.due - 1;
        EXPECT_FALSE(LetThrough(c.bytes));
        g_fakeNow += 1;
        EXPECT_TRUE(LetThrough(c.bytes));
        EXPECT_FALSE(LetThrough(c.bytes)) << "the bytes are spent";
    }
}

TEST(BaudPacing, ShortLinesShareTheBudgetAndTheRemainderCarriesOver) {
    FreshPacing(kPaceBaud, 1, 9600);
    // 960 bytes a second: 96 ten-byte lines, looked at every millisecond.
    int lines = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        g_fakeNow += 1000;
        while (LetThrough(10))
            ++lines;
    }
    EXPECT_EQ(lines, 96);
    // Looked at only once after half a second: 48 lines at once.
    FreshPacing(kPaceBaud, 1, 9600);
    g_fakeNow += 500'000;
    lines = 0;
    while (LetThrough(10))
        ++lines;
    EXPECT_EQ(lines, 48);
}

TEST(BaudPacing, AStallLetsThroughAtMostOneSecondOfBytes) {
    FreshPacing(kPaceBaud, 1, 9600);
    g_fakeNow += 3'600'000'000LL;  // an hour stopped
    int lines = 0;
    while (LetThrough(10))
        ++lines;
    EXPECT_EQ(lines, 96);
    // A line longer than a second's bytes can still be paid for.
    FreshPacing(kPaceBaud, 1, 300);
    g_fakeNow += 3'600'000'000LL;
    EXPECT_TRUE(LetThrough(1023));
}

TEST(BaudPacing, RestartForgetsTheTimeSpentPausedAndSpeedKeepsTheCredit) {
    FreshPacing(kPaceBaud, 1, 300);
    g_fakeNow += 10'000'000;
    RestartPacing();
    EXPECT_FALSE(LetThrough(1));
    g_fakeNow += 500'000;  // 15 bytes at 30 a second
    SetSpeed(2);           // 60 a second from here
    g_fakeNow += 250'000;  // 15 more
    EXPECT_TRUE(LetThrough(30));
}

TEST(Speed, StepsClimbTheLadderAndStayWithinBounds) {
    struct Case {
        double from;
        int direction;
        double to;
    };
    const Case cases[] = {{1, +1, 1.5},   {1, -1, 0.75},  {16, +1, 16}, {0.25, -1, 0.25},
                          {1.3, +1, 1.5}, {1.3, -1, 1},   {12, +1, 16}, {0.5, -1, 0.25},
                          {100, 0, 16},   {0.01, 0, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.direction);
        FreshPacing(kPaceTicks, 1);
        g_pacing.speed = c.from;
        EXPECT_DOUBLE_EQ(c.direction == 0 ? SetSpeed(c.from) : StepSpeed(c.direction), c.to);
        EXPECT_DOUBLE_EQ(g_pacing.speed, c.to);
    }
}

}  // namespace
