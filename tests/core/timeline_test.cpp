// The timeline: line times under both pacing models against hand-computed
// ones and against the players' own pacing, and a jump to any line showing
// exactly what playing to it shows, in the screen model and on the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interpreter/interpret_line.h"
#include "playback/clocked_play.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/read_ahead.h"
#include "playback/timeline.h"
#include "screen/repaint.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;

struct MemoryTimeline {
    explicit MemoryTimeline(const std::string& bytes) : data(bytes) {
        TimelineFromMemory(t, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    ~MemoryTimeline() { CloseTimeline(t); }
    std::string data;
    Timeline t;
};

TEST(TimelineTimes, BothModelsAndASpeedAgainstHandComputedTimes) {
    // Three lines: 4 bytes with the CR, 3, and 3 without a line end; then a
    // line of 1500 bytes that comes as pieces of 1023 and 478 (with its LF).
    MemoryTimeline m("ab\r\ncd\nefg"s);
    IndexTimeline(m.t);
    ASSERT_EQ(TimelineLines(m.t), 3);

    // Ticks of 50 ms at speed 2: 25 ms a tick, two lines a tick.
    const TimelinePace ticks = PaceOf(50, 2, 0);
    EXPECT_EQ(ticks.tickMicros, 25000);
    const int64_t tickTimes[] = {0, 25000, 25000, 50000};
    for (long n = 0; n <= 3; ++n)
        EXPECT_EQ(LineTime(m.t, ticks, n), tickTimes[n]) << "line " << n;
    EXPECT_EQ(TimelineDuration(m.t, ticks), 50000);
    EXPECT_EQ(LineAtTime(m.t, ticks, 24999), 0);
    EXPECT_EQ(LineAtTime(m.t, ticks, 25000), 2);
    EXPECT_EQ(LineAtTime(m.t, ticks, 49999), 2);
    EXPECT_EQ(LineAtTime(m.t, ticks, 10'000'000), 3);

    // 300 baud at speed 2: 60 bytes a second; a line shows once its last
    // byte has come (bytes 4, 7 and 10).
    const TimelinePace baud = PaceOf(kDefaultTickMs, 2, 300);
    EXPECT_DOUBLE_EQ(baud.bytesPerSecond, 60);
    const int64_t byteTimes[] = {0, 66667, 116667, 166667};
    for (long n = 0; n <= 3; ++n)
        EXPECT_EQ(LineTime(m.t, baud, n), byteTimes[n]) << "line " << n;
    EXPECT_EQ(LineAtTime(m.t, baud, 116666), 1);
    EXPECT_EQ(LineAtTime(m.t, baud, 116667), 2);
    EXPECT_EQ(TimelineDuration(m.t, baud), 166667);

    MemoryTimeline pieces("x\n"s + std::string(1500, 'y') + "\n");
    IndexTimeline(pieces.t);
    ASSERT_EQ(TimelineLines(pieces.t), 3);
    EXPECT_EQ(pieces.t.ends[2], 2u + 1023u);
    EXPECT_EQ(LineTime(pieces.t, baud, 3), (2 + 1501) * 1'000'000LL / 60);
    EXPECT_EQ(LineAtPosition(pieces.t, 2 + 1023), 2);
    EXPECT_EQ(LineAtPosition(pieces.t, 2 + 1000), 1);
}

// --from and --to name lines or times; both become lines of the file, on
// the timeline of the players and on the exports' single pass alike.
TEST(TimelineRange, ALineAndATimeAreComparedAsLinesOfTheFile) {
    // Ten lines at ticks of 50 ms: lines 3 and 4 show at 0.1 s, the last at 0.25 s.
    std::string file;
    for (int i = 1; i <= 10; ++i)
        file += "line " + std::to_string(i) + "\n";
    const TimelinePace pace = PaceOf(50, 1, 0);
    auto at = [](const char* text) {
        TimelinePosition p;
        EXPECT_TRUE(ParseTimelinePosition(text, &p)) << text;
        return p;
    };
    const TimelinePosition none;
    struct Case {
        TimelinePosition from;
        TimelinePosition to;
        const char* problem;
    };
    const Case cases[] = {
        {at("0:00.100"), at("3"), "--from 0:00.100 is not before --to 3 (--from is line 4)"},
        {at("0:00.100"), at("4"), "--from 0:00.100 is not before --to 4 (--from is line 4)"},
        {at("0:00.100"), at("5"), ""},
        {at("2"), at("0:00.099"), "--from 2 is not before --to 0:00.099"},
        {at("2"), at("0:00.100"), ""},
        {at("10"), none, ""},
        {at("11"), none, "--from 11 is past the end of the file (line 10, at 0:00.250)"},
        {at("11"), at("12"), "--from 11 is past the end of the file (line 10, at 0:00.250)"},
        {at("0:00.250"), none, ""},
        {at("0:01"), none, "--from 0:01 is past the end of the file (line 10, at 0:00.250)"},
        {at("10"), at("20"), "--from 10 is not before --to 20 (the file ends at line 10)"},
        {at("0:00.250"), at("0:09"),
         "--from 0:00.250 is not before --to 0:09 (--from is line 10; the file ends at line 10)"},
        {none, at("0"), ""},
        {at("0"), at("1"), ""},
    };
    for (const Case& c : cases) {
        const std::string shown = PositionText(c.from) + " to " + PositionText(c.to);
        MemoryTimeline m(file);
        EXPECT_EQ(RangeProblem(m.t, pace, c.from, c.to), c.problem) << shown;
        // The export's pass says the same once it has played up to --from.
        ClockedPlay play;
        play.stream =
            TextStreamFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        play.pace = pace;
        while (Given(c.from) && NextWithin(play, c.from))
            PlayNextLine(play, nullptr, nullptr);
        EXPECT_EQ(RangeProblemHere(play, c.from, c.to), c.problem) << shown;
        CloseTextStream(play.stream);
    }
}

int64_t g_now = 0;
int64_t FakeClock() {
    return g_now;
}

// The players' pacing, driven by a clock stepped by 1 ms: the time each
// line was first shown equals the timeline's, rounded up to the step.
TEST(TimelineTimes, AgreeWithThePlayersPacing) {
    std::string file;
    for (int i = 0; i < 40; ++i)
        file += std::string(static_cast<size_t>(1 + (i * 37) % 90), 'a') + (i % 3 ? "\r\n" : "\n");
    file += std::string(2100, 'z');  // a line without an end, in three pieces
    const std::string path = testing::TempDir() + "/vidro-timeline-pace.esc";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    Timeline t;
    ASSERT_TRUE(OpenTimeline(t, path));
    IndexTimeline(t);
    const struct {
        double tickMs;
        double speed;
        long baud;
    } paces[] = {{kDefaultTickMs, 1, 0}, {20, 3, 0}, {kDefaultTickMs, 1, 9600}, {10, 0.5, 2400}};
    for (const auto& p : paces) {
        FreshScreen();
        ResetPacing();
        g_now = 0;
        g_pacing.clock = FakeClock;
        ConfigurePacing(p.tickMs, p.speed, p.baud);
        const TimelinePace pace = CurrentPace();
        g_player.file = OpenTextStream(path.c_str());
        ForgetHeldLine();
        std::vector<int64_t> shown(static_cast<size_t>(TimelineLines(t)) + 1, -1);
        shown[0] = 0;
        constexpr int64_t kStep = 1000;
        for (; g_now <= TimelineDuration(t, pace) + 10 * kStep; g_now += kStep) {
            if (g_pacing.model == kPaceTicks) {
                if (TakeTick()) {
                    PumpLine(nullptr);
                    PumpLine(nullptr);
                }
            } else {
                PlayLetThroughLines(nullptr);
            }
            const long line = PlayerLine(t);
            for (long n = 1; n <= line; ++n) {
                if (shown[static_cast<size_t>(n)] < 0) shown[static_cast<size_t>(n)] = g_now;
            }
        }
        for (long n = 1; n <= TimelineLines(t); ++n) {
            const int64_t expected = (LineTime(t, pace, n) + kStep - 1) / kStep * kStep;
            ASSERT_EQ(shown[static_cast<size_t>(n)], expected)
                << "line " << n << " at " << p.tickMs << " ms, speed " << p.speed << ", baud "
                << p.baud;
        }
        CloseTextStream(g_player.file);
        g_player.file = nullptr;
    }
    ResetPacing();
    CloseTimeline(t);
    std::remove(path.c_str());
}

// A file that exercises what drawing and storing do differently: runs past
// column 79, double-byte characters overwritten by halves, the mending
// blank in a coloured background, scrolls at the bottom, line insertion and
// deletion, clears, long lines without an end.
std::string MixedFile(size_t size, unsigned seed) {
    std::string out;
    unsigned state = seed;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    while (out.size() < size) {
        const unsigned kind = next(100);
        std::string line;
        if (kind < 60) {
            const unsigned row = 1 + next(27);
            const unsigned col = next(8) == 0 ? 76 + next(6) : 1 + next(80);
            line += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
        }
        if (next(3) == 0)
            line += "\x1b[" + std::to_string(30 + next(8)) + ";4" + std::to_string(next(8)) + "m";
        const unsigned pieces = 1 + next(4);
        for (unsigned i = 0; i < pieces; ++i) {
            switch (next(6)) {
                case 0:
                case 1:  // hiragana, and now and then a half of one
                    for (unsigned k = next(12); k > 0; --k)
                        line += "\x82"s + static_cast<char>(0xA0 + next(80));
                    if (next(4) == 0) line += "\x82";
                    break;
                case 2:
                    line += std::string(1 + next(30), static_cast<char>('A' + next(26)));
                    break;
                case 3:
                    line += "\x1b[" + std::to_string(next(3)) + "C\t";
                    break;
                case 4:
                    line += next(2) ? "\x1b[K" : "\x1b[1D";
                    break;
                default:
                    line += "x";
                    break;
            }
        }
        if (kind >= 60 && kind < 64) line += "\x1b[" + std::to_string(1 + next(3)) + "L";
        if (kind >= 64 && kind < 68) line += "\x1b[" + std::to_string(1 + next(3)) + "M";
        if (kind == 68) line += "\x1b[2J";
        if (kind == 69) line += std::string(1100 + next(900), 'w');  // in pieces of 1023
        if (kind >= 70 && kind < 78) line += "\x1b[25;1H\n";         // a scroll
        line += next(5) == 0 ? "\r\n" : "\n";
        out += line;
    }
    return out;
}

struct Played {
    long line;
    TerminalState terminal;
    std::vector<Cell> cells;
    DrawnSurface surface;
};

// Plays bytes as the window does, onto the recording platform, keeping the
// state after each line of wanted.
std::vector<Played> PlayInWindow(const std::string& bytes, std::vector<long> wanted) {
    std::sort(wanted.begin(), wanted.end());
    FreshScreen();
    InterpretLine(RecordingWindow(), kStartString);
    TextStream* s =
        TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<Played> out;
    char buffer[kLineBufferSize];
    long line = 0;
    for (long n : wanted) {
        while (line < n && ReadTextLine(s, buffer) >= 0) {
            InterpretLine(RecordingWindow(), buffer);
            ++line;
        }
        Recording().calls.clear();
        out.push_back(Played{
            n, g_terminal, {g_screen.cells, g_screen.cells + kScreenCells}, Recording().surface});
    }
    CloseTextStream(s);
    return out;
}

// Something that no line leaves, so that a restore must set every cell.
void ScrambleScreen() {
    for (int place = 0; place < kScreenCells; ++place)
        g_screen.cells[place] = Cell{'Z', {1, 2, 3}, {4, 5, 6}};
    std::memset(&g_terminal, 0x5A, sizeof g_terminal);
}

void ExpectSameScreen(const Played& played, const DrawnSurface* drawn) {
    for (int place = 0; place < kScreenCells; ++place) {
        ASSERT_EQ(CellText(g_screen.cells[place]),
                  CellText(played.cells[static_cast<size_t>(place)]))
            << "line " << played.line << ", place " << place;
    }
    ASSERT_EQ(std::memcmp(&g_terminal, &played.terminal, sizeof g_terminal), 0)
        << "line " << played.line;
    if (drawn == nullptr) return;
    for (int r = 0; r < kDrawnRows; ++r) {
        ASSERT_EQ(DescribeDrawnRow(*drawn, r), DescribeDrawnRow(played.surface, r))
            << "line " << played.line << ", row " << r;
    }
}

const struct {
    const char* name;
    std::string bytes;
} kSeekFiles[] = {
    {"mixed, several keyframes", MixedFile(160 * 1024, 7)},
    {"no line ends", std::string(5000, 'q') + "\x82\xA0\x82"},
    {"one line", "\x1b[2;79H\x82\xA0\x82\xA2 past the edge"},
    {"empty", ""},
    {"Ctrl-Z ends it",
     "ab\ncd\x1a"
     "ef\ngh\n"},
};

TEST(TimelineSeek, EveryLineShowsAsPlayingToItShows) {
    for (const auto& file : kSeekFiles) {
        SCOPED_TRACE(file.name);
        MemoryTimeline window(file.bytes);  // keeps the drawn surface
        MemoryTimeline terminal(file.bytes);
        terminal.t.keepDrawn = false;
        IndexTimeline(window.t);
        IndexTimeline(terminal.t);
        const long last = TimelineLines(window.t);
        ASSERT_EQ(TimelineLines(terminal.t), last);
        // First, last, the middle, lines just before and after keyframes,
        // and back to the first.
        std::vector<long> order = {last, 0, last / 2, 1};
        for (size_t k = 1; k < window.t.keyframes.size() && k < 4; ++k) {
            order.push_back(window.t.keyframes[k]->line - 1);
            order.push_back(window.t.keyframes[k]->line);
            order.push_back(window.t.keyframes[k]->line + 1);
        }
        order.push_back(last - 1);
        order.push_back(0);
        for (long& n : order)
            n = std::clamp(n, 0L, last);
        const std::vector<Played> played = PlayInWindow(file.bytes, order);

        for (long n : order) {
            const auto it = std::find_if(played.begin(), played.end(),
                                         [n](const Played& p) { return p.line == n; });
            ASSERT_NE(it, played.end());
            // The stored screen alone (the terminal's seek) ...
            ScrambleScreen();
            ASSERT_EQ(RestoreLine(terminal.t, n, nullptr), n);
            ExpectSameScreen(*it, nullptr);
            // ... and with what a window shows, painted onto a window.
            FreshScreen();
            ScrambleScreen();
            ASSERT_EQ(ShowLine(window.t, RecordingWindow(), n), n);
            ExpectSameScreen(*it, &Recording().surface);
        }
        EXPECT_EQ(RestoreLine(window.t, last + 10, nullptr), last);
    }
    // A window's seek on a timeline that keeps no drawn surface plays from
    // the start, and shows the same.
    MemoryTimeline terminal(kSeekFiles[0].bytes);
    terminal.t.keepDrawn = false;
    const long n = IndexTimelineTo(terminal.t, 900);
    const std::vector<Played> played = PlayInWindow(kSeekFiles[0].bytes, {n});
    FreshScreen();
    ShowLine(terminal.t, RecordingWindow(), n);
    ExpectSameScreen(played[0], &Recording().surface);
}

// What a window shows after each line of bytes, as digests: drawn onto a
// surface through the drawing calls, or (model) onto the model the timeline
// indexes with, written directly. Every few lines the screen is repainted.
std::vector<uint64_t> ShownAfterEachLine(const std::string& bytes, bool model) {
    static DrawnSurface surface;
    static DrawnModel planes;
    FreshScreen();
    SetPlatformBackend(model ? &DrawnModelBackend() : &DrawnSurfaceBackend());
    ClearDrawnSurface(surface, 8, 16);
    ClearDrawnModel(planes, 8, 16);
    HWND window = model ? DrawnModelWindow(&planes) : DrawnWindow(&surface);
    long lines = 0;
    auto shown = [&] {
        if (!model) return DrawnCellsDigest(surface);
        // Every 16th line through a copy, which must give the same digest.
        if (++lines % 16 != 0) return DrawnModelDigest(planes);
        CopyDrawnModel(planes, surface);
        return DrawnCellsDigest(surface);
    };
    InterpretLine(window, kStartString);
    std::vector<uint64_t> out{shown()};
    TextStream* s =
        TextStreamFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    char buffer[kLineBufferSize];
    while (ReadTextLine(s, buffer) >= 0) {
        InterpretLine(window, buffer);
        if (out.size() % 50 == 0) RepaintScreen(window);
        out.push_back(shown());
    }
    CloseTextStream(s);
    SetPlatformBackend(nullptr);
    return out;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The model the timeline indexes with against the drawing calls, line by
// line: a mixed file, the demo and the shared corpus of real files (when it
// is beside the tree).
TEST(TimelineSeek, TheIndexDrawsWhatTheDrawingCallsDraw) {
    const std::filesystem::path tree = std::filesystem::path(VIDRO_TEST_DATA) / ".." / "..";
    std::vector<std::pair<std::string, std::string>> files = {
        {"mixed", MixedFile(200 * 1024, 11)},
        {"demo.esc", FileBytes(tree / "examples" / "demo.esc")},
    };
    const std::filesystem::path corpus = tree / ".." / "shared" / "corpus";
    if (std::filesystem::is_directory(corpus)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
            const std::string name = entry.path().string();
            if (entry.is_regular_file() && name.find("/archives/") == std::string::npos)
                files.emplace_back(name, FileBytes(entry.path()));
        }
    }
    ASSERT_GT(files[1].second.size(), 1000u);
    for (const auto& [name, bytes] : files) {
        const std::vector<uint64_t> calls = ShownAfterEachLine(bytes, false);
        const std::vector<uint64_t> model = ShownAfterEachLine(bytes, true);
        ASSERT_EQ(model.size(), calls.size()) << name;
        const auto differ = std::mismatch(calls.begin(), calls.end(), model.begin());
        EXPECT_EQ(differ.first, calls.end())
            << name << ": line " << (differ.first - calls.begin()) << " shows otherwise";
    }
}

// The player after a seek goes on with the line after it, paused and in
// endless repeat as it was, at a pace that starts again from the seek.
TEST(TimelineSeek, ThePlayerGoesOnFromTheLineShown) {
    const std::string bytes = MixedFile(20 * 1024, 3);
    const std::string path = testing::TempDir() + "/vidro-timeline-seek.esc";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Timeline t;
    ASSERT_TRUE(OpenTimeline(t, path));
    t.keepDrawn = false;
    IndexTimeline(t);
    const long n = TimelineLines(t) / 2;
    const std::vector<Played> played = PlayInWindow(bytes, {n, n + 1});

    FreshScreen();
    ResetPacing();
    g_now = 0;
    g_pacing.clock = FakeClock;
    g_player.file = OpenTextStream(path.c_str());
    g_player.paused = 1;
    g_player.endless = 1;
    char buffer[kLineBufferSize];
    for (int i = 0; i < 7; ++i)
        ReadTextLine(g_player.file, buffer);  // somewhere else in the file
    g_now = 5'000'000;
    ASSERT_EQ(SeekPlayer(t, nullptr, n), n);
    EXPECT_EQ(PlayerLine(t), n);
    ExpectSameScreen(played[0], nullptr);
    EXPECT_EQ(g_player.paused, 1);
    EXPECT_EQ(g_player.endless, 1);
    EXPECT_EQ(MicrosUntilDue(0), TickPeriodMicros()) << "the pacing starts at the seek";
    PlayOneLine(nullptr);  // the '.' step while paused
    ExpectSameScreen(played[1], nullptr);

    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    g_player.paused = 0;
    g_player.endless = 0;
    ResetPacing();
    CloseTimeline(t);
    std::remove(path.c_str());
}

}  // namespace
