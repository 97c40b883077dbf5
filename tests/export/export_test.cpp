// The export command against the window's own drawing: every frame written
// must be the surface of the window after the same tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <vector>

#include "decode.h"
#include "export/export_command.h"
#include "interpreter/interpret_line.h"
#include "platform/qt/qt_platform.h"
#include "playback/text_stream.h"
#include "playback/timeline.h"
#include "screen/repaint.h"

namespace fs = std::filesystem;

namespace {

// Colours, double-byte text, a run past column 79 (drawn on its own row
// only), a double-byte character whose first half is overwritten (its
// second half blanked in the current background), line insertion and
// deletion, and a line that changes nothing.
const char kAnimation[] =
    "\x1b[2J\x1b[1;33mHello \x82\xa0\x82\xa2\x82\xa4\n"
    "\x1b[5;1H\x1b[46mcyan ground\n"
    "\x1b[3;76H0123456789\n"
    "\x1b[10;11H\x82\xa0\x1b[41m\x1b[10;11Hx\n"
    "\x1b[20;1H\x1b[2Linserted\n"
    "\x1b[1;1H\x1b[M\n"
    "\x1b[m\x1b[12;30Hseven\n"
    "\x1b[12;30H\n"
    "\x1b[12;30H\n"
    "\x1b[12;30H\n"
    "\x1b[7m\x1b[24;1Hreverse\n";

struct Tick {
    QImage picture;
    long lastLine;
};

class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/vidro-export-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
        input_ = (dir_ / "anim.esc").string();
        std::ofstream(input_, std::ios::binary) << kAnimation;
    }
    void TearDown() override { fs::remove_all(dir_); }

    CommandLine Options(const std::string& output) const {
        CommandLine o;
        o.output = (dir_ / output).string();
        o.file = input_;
        o.quiet = true;
        return o;
    }

    // Plays the file as the window does, with the window's surface at the
    // start and after every tick of two lines; the last picture is also
    // compared with a repaint from the buffer.
    std::vector<Tick> Play(const CommandLine& o, QImage* repainted = nullptr) {
        std::vector<Tick> ticks;
        HWND window = StartExportScreen(o);
        ticks.push_back({WindowSurface(window)->convertToFormat(QImage::Format_RGB32), 0});
        TextStream* stream = OpenTextStream(input_.c_str());
        char buffer[kLineBufferSize];
        long line = 0;
        bool more = true;
        while (more) {
            int played = 0;
            while (played < 2 && ReadTextLine(stream, buffer) >= 0) {
                InterpretLine(window, buffer);
                ++played;
                ++line;
            }
            more = played == 2;
            if (played > 0) {
                ticks.push_back(
                    {WindowSurface(window)->convertToFormat(QImage::Format_RGB32), line});
            }
        }
        if (repainted != nullptr) {
            RepaintScreen(window);
            *repainted = WindowSurface(window)->convertToFormat(QImage::Format_RGB32);
        }
        CloseTextStream(stream);
        EndExportScreen(window);
        return ticks;
    }

    // The window's surface after line n, played with every line drawn.
    QImage PictureAfter(const CommandLine& o, long n) {
        HWND window = StartExportScreen(o);
        TextStream* stream = OpenTextStream(input_.c_str());
        char buffer[kLineBufferSize];
        for (long line = 0; line < n && ReadTextLine(stream, buffer) >= 0; ++line)
            InterpretLine(window, buffer);
        const QImage picture = WindowSurface(window)->convertToFormat(QImage::Format_RGB32);
        CloseTextStream(stream);
        EndExportScreen(window);
        return picture;
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string input_;
};

// The distinct pictures of the ticks and how many ticks each lasts.
std::vector<std::pair<QImage, int>> Distinct(const std::vector<Tick>& ticks) {
    std::vector<std::pair<QImage, int>> frames;
    for (const Tick& tick : ticks) {
        if (!frames.empty() && frames.back().first == tick.picture) {
            ++frames.back().second;
        } else {
            frames.push_back({tick.picture, 1});
        }
    }
    return frames;
}

// The largest difference of a colour channel between two pictures.
int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return most;
}

}  // namespace

TEST_F(ExportCommand, GifFramesAreTheWindowSurfaceAfterEachTick) {
    for (const bool antialias : {false, true}) {
        CommandLine o = Options(antialias ? "aa.gif" : "a.gif");
        o.antialias = antialias;
        ASSERT_EQ(ExportFile(o), 0);
        QImage repainted;
        const std::vector<Tick> ticks = Play(o, &repainted);
        ASSERT_EQ(ticks.size(), 7u);
        const auto frames = Distinct(ticks);
        ASSERT_EQ(frames.size(), 6u);  // lines 7 and 8 change nothing
        const DecodedAnimation gif = DecodeGif(o.output);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.width, 640);
        EXPECT_EQ(gif.height, 400);
        ASSERT_EQ(gif.frames.size(), frames.size());
        // 5.4925 cs a tick, the rounding carried: boundaries 0, 5, 11, 16,
        // 22, 27, 33; the blank screen of start-up first, the last picture
        // held for 2 s.
        const std::vector<int> delays = {5, 6, 5, 6, 11, 200};
        for (size_t i = 0; i < frames.size(); ++i) {
            // Hard-edged text is exact; the blended edges of antialiased
            // text (242 colours here) are rounded to sixths of the way
            // between their cell's colours, within 21 levels.
            EXPECT_LE(MaxDifference(gif.frames[i].picture, frames[i].first), antialias ? 22 : 0)
                << "frame " << i;
            EXPECT_EQ(gif.frames[i].delay, delays[i]) << "frame " << i;
        }
        // The window's picture, not the buffer's: a repaint shows the
        // wrapped part of the long run and the repair blank in black.
        EXPECT_NE(repainted, ticks.back().picture);
    }
}

TEST_F(ExportCommand, WebpFramesAreTheWindowSurfaceAfterEachTick) {
    CommandLine o = Options("a.webp");
    o.tickMs = 100;
    ASSERT_EQ(ExportFile(o), 0);
    const auto frames = Distinct(Play(o));
    const DecodedAnimation webp = DecodeWebp(o.output);
    ASSERT_TRUE(webp.ok);
    ASSERT_EQ(webp.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(webp.frames[i].picture, frames[i].first) << "frame " << i;
        const bool last = i + 1 == frames.size();
        EXPECT_EQ(webp.frames[i].delay, last ? 2000 : 100 * frames[i].second) << "frame " << i;
    }
}

TEST_F(ExportCommand, RangeAndCellSizeShapeTheFrames) {
    CommandLine o = Options("r.gif");
    o.from.line = 3;
    o.to.line = 6;
    o.cell.width = 4;
    o.cell.height = 9;
    o.loop = 2;
    o.antialias = false;
    ASSERT_EQ(ExportFile(o), 0);
    const DecodedAnimation gif = DecodeGif(o.output);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 225);
    EXPECT_EQ(gif.loopCount, 1);
    // The picture after line 3 first, then the ticks of a player sent
    // there: lines 4-5 and line 6.
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].picture, PictureAfter(o, 3));
    EXPECT_EQ(gif.frames[1].picture, PictureAfter(o, 5));
    EXPECT_EQ(gif.frames[2].picture, PictureAfter(o, 6));
}

// A range the file does not have is a usage error that writes nothing: a
// --from past the end, or a --from time that falls after a --to line.
TEST_F(ExportCommand, ARangeTheFileDoesNotHaveWritesNothing) {
    for (const char* name : {"end.gif", "end.cast"}) {
        SCOPED_TRACE(name);
        CommandLine o = Options(name);
        o.from.line = 100;
        o.antialias = false;
        EXPECT_EQ(ExportFile(o), 2);
        EXPECT_FALSE(std::filesystem::exists(o.output));
        o.from = TimelinePosition{-1, 300'000};  // line 10 at the default tick
        o.to.line = 9;
        EXPECT_EQ(ExportFile(o), 2);
        EXPECT_FALSE(std::filesystem::exists(o.output));
        o.to.line = 11;
        EXPECT_EQ(ExportFile(o), 0);
    }
}

// At 300 baud (30 bytes a second) and twice the speed a frame starts when
// the last byte of its line has come, counted from the picture --from
// names (a time here: the last line shown at 0.9 s).
TEST_F(ExportCommand, FramesFollowTheByteClockFromTheStart) {
    CommandLine o = Options("b.webp");
    o.baud = 300;
    o.speed = 2;
    o.from.micros = 900'000;
    o.endHold = 1;
    ASSERT_EQ(ExportFile(o), 0);
    Timeline t;
    ASSERT_TRUE(OpenTimeline(t, input_));
    t.keepDrawn = false;
    IndexTimeline(t);
    const TimelinePace pace = PaceOf(o.tickMs, 2, 300);
    const long start = LineAtTime(t, pace, 900'000);
    ASSERT_GT(start, 0);
    const DecodedAnimation webp = DecodeWebp(o.output);
    ASSERT_TRUE(webp.ok);
    // Every line changes the picture but the three that only move the
    // cursor (8 to 10, which show with the line after them here).
    std::vector<int64_t> starts = {0};
    for (long n = start + 1; n <= TimelineLines(t); ++n) {
        if (n >= 8 && n <= 10) continue;
        const uint64_t bytes = t.ends[static_cast<size_t>(n)] - t.ends[static_cast<size_t>(start)];
        starts.push_back((static_cast<int64_t>(bytes) * 1'000'000 / 60 + 500) / 1000);
    }
    ASSERT_EQ(webp.frames.size(), starts.size());
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        EXPECT_EQ(webp.frames[i].delay, starts[i + 1] - starts[i]) << "frame " << i;
    EXPECT_EQ(webp.frames.back().delay, 1000);
    EXPECT_EQ(webp.frames[0].picture, PictureAfter(o, start));
    CloseTimeline(t);
}

TEST_F(ExportCommand, PngIsThePictureAfterTheLine) {
    for (const long at : {0L, 4L, -1L, 500L}) {
        CommandLine o = Options("p.png");
        o.at = at;
        ASSERT_EQ(ExportFile(o), 0);
        EXPECT_EQ(QImage(QString::fromStdString(o.output)).convertToFormat(QImage::Format_RGB32),
                  PictureAfter(o, at < 0 || at > 11 ? 11 : at))
            << "--at " << at;
    }
}

TEST_F(ExportCommand, AFailureSaysWhyAndLeavesNoFile) {
    fs::create_directory(dir_ / "folder");
    std::ofstream((dir_ / "old.gif").string()) << "old";
    struct Case {
        const char* output;
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        {"a.jpg", input_, "cannot tell the format of"},
        {"a.gif", (dir_ / "missing.esc").string(), "No such file or directory"},
        {"a.gif", (dir_ / "folder").string(), "Is a directory"},
        {"nowhere/a.gif", input_, "No such file or directory"},
        {"folder", input_, "cannot tell the format"},
    };
    for (const Case& c : cases) {
        CommandLine o = Options(c.output);
        o.file = c.input;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ExportFile(o), 1) << c.output;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(Files(), (std::vector<std::string>{"anim.esc", "folder", "old.gif"}));
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseQtPlatform();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
