// The status text that the window's overlay and the terminal's status line
// share.
#include "playback/status_line.h"

#include <gtest/gtest.h>

namespace {

StatusFacts Facts() {
    StatusFacts f;
    f.name = "DEMO.ESC";
    f.line = 123;
    f.lines = 4567;
    f.atMicros = 83'999'999;
    f.totalMicros = 3'725'000'000;  // past an hour: minutes keep counting
    f.speed = 1.5;
    f.paused = false;
    f.atEnd = false;
    f.endless = false;
    return f;
}

TEST(StatusLine, SaysWhereAndHowPlayingIs) {
    struct Case {
        const char* what;
        void (*change)(StatusFacts&);
        const char* text;
    };
    const Case cases[] = {
        {"playing", [](StatusFacts&) {}, "DEMO.ESC  line 123 / 4567  01:23 / 62:05  1.5x  playing"},
        {"paused", [](StatusFacts& f) { f.paused = true; },
         "DEMO.ESC  line 123 / 4567  01:23 / 62:05  1.5x  paused"},
        {"at the end", [](StatusFacts& f) { f.atEnd = true; },
         "DEMO.ESC  line 123 / 4567  01:23 / 62:05  1.5x  at the end"},
        {"endless", [](StatusFacts& f) { f.endless = true; },
         "DEMO.ESC  line 123 / 4567  01:23 / 62:05  1.5x  endless"},
        {"paused in endless repeat",
         [](StatusFacts& f) {
             f.endless = true;
             f.paused = true;
         },
         "DEMO.ESC  line 123 / 4567  01:23 / 62:05  1.5x  paused (endless)"},
        {"no total known",
         [](StatusFacts& f) {
             f.lines = -1;
             f.totalMicros = -1;
             f.speed = 0.25;
         },
         "DEMO.ESC  line 123  01:23  0.25x  playing"},
        {"no line known", [](StatusFacts& f) { f.line = -1; }, "DEMO.ESC  1.5x  playing"},
    };
    for (const Case& c : cases) {
        StatusFacts f = Facts();
        c.change(f);
        EXPECT_EQ(FormatStatus(f, 80), c.text) << c.what;
    }
}

TEST(StatusLine, ANarrowLineShortensTheNameFirstAndShowsNoControls) {
    StatusFacts f = Facts();
    f.name = "a very long name of an animation file.esc";
    EXPECT_EQ(FormatStatus(f, 60), "a very long~  line 123 / 4567  01:23 / 62:05  1.5x  playing");
    EXPECT_EQ(FormatStatus(f, 30), "line 123 / 4567  01:23 / 62:05");
    EXPECT_EQ(FormatStatus(f, 0), "");
    // A playlist's position is never cut with the name.
    f.position = "(3/12)";
    EXPECT_EQ(FormatStatus(f, 80),
              "a very long name of an an~ (3/12)  line 123 / 4567  01:23 / 62:05  1.5x  playing");
    f.position.clear();
    // Japanese takes two columns a character; it is never cut in half.
    f.name = "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a.esc";  // あいうえお.esc
    EXPECT_EQ(
        FormatStatus(f, 54),
        "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86~  line 123 / 4567  01:23 / 62:05  1.5x  playing");
    // A name is text, never a command to the terminal: C0, DEL, C1 (CSI as
    // U+009B) and bytes that are no UTF-8 show as '?'.
    EXPECT_EQ(FitToColumns("a\x1b[2J\x7f\xc2\x9b"
                           "b\xff\xe3\x81",
                           80),
              "a?[2J??b??");
}

TEST(StatusLine, MinutesAndSeconds) {
    EXPECT_EQ(FormatMinutes(0), "00:00");
    EXPECT_EQ(FormatMinutes(59'999'999), "00:59");
    EXPECT_EQ(FormatMinutes(600'000'000), "10:00");
    EXPECT_EQ(FormatMinutes(-5), "00:00");
}

}  // namespace
