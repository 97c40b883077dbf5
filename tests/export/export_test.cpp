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

    // Plays the file as the export does, with the window's surface after
    // every tick of two lines; the last picture is also compared with a
    // repaint from the buffer.
    std::vector<Tick> Play(const CommandLine& o, QImage* repainted = nullptr) {
        std::vector<Tick> ticks;
        HWND window = StartExportScreen(o);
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
        ASSERT_EQ(ticks.size(), 6u);
        const auto frames = Distinct(ticks);
        ASSERT_EQ(frames.size(), 5u);  // lines 7 and 8 change nothing
        const DecodedAnimation gif = DecodeGif(o.output);
        ASSERT_TRUE(gif.ok);
        EXPECT_EQ(gif.width, 640);
        EXPECT_EQ(gif.height, 400);
        ASSERT_EQ(gif.frames.size(), frames.size());
        // 5.4925 cs a tick, the rounding carried: boundaries 0, 5, 11, 16, 22, 27, 33.
        const std::vector<int> delays = {5, 6, 5, 11, 6};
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
        EXPECT_EQ(webp.frames[i].delay, 100 * frames[i].second) << "frame " << i;
    }
}

TEST_F(ExportCommand, RangeAndCellSizeShapeTheFrames) {
    CommandLine o = Options("r.gif");
    o.from = 3;
    o.to = 6;
    o.cell.width = 4;
    o.cell.height = 9;
    o.loop = 2;
    o.antialias = false;
    ASSERT_EQ(ExportFile(o), 0);
    const std::vector<Tick> ticks = Play(o);
    const DecodedAnimation gif = DecodeGif(o.output);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 225);
    EXPECT_EQ(gif.loopCount, 1);
    // Lines 3-4 and 5-6: the ticks end after lines 4 and 6 as they do when
    // playing from line 3; the two pictures before are never shown.
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].picture, ticks[1].picture);
    EXPECT_EQ(gif.frames[1].picture, ticks[2].picture);
}

TEST_F(ExportCommand, ARangePastTheEndGivesOneFrameOfThePictureAsItStands) {
    CommandLine o = Options("end.gif");
    o.from = 100;
    o.antialias = false;
    ASSERT_EQ(ExportFile(o), 0);
    const std::vector<Tick> ticks = Play(o);
    const DecodedAnimation gif = DecodeGif(o.output);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].picture, ticks.back().picture);
    EXPECT_EQ(gif.frames[0].delay, 5);
}

TEST_F(ExportCommand, PngIsThePictureAfterTheLine) {
    const std::vector<Tick> ticks = Play(Options("x.png"));
    struct Case {
        long at;
        size_t tick;  // the tick that ends with that line
    };
    for (const Case c : {Case{4, 1}, Case{-1, 5}, Case{500, 5}}) {
        CommandLine o = Options("p.png");
        o.at = c.at;
        ASSERT_EQ(ExportFile(o), 0);
        EXPECT_EQ(QImage(QString::fromStdString(o.output)).convertToFormat(QImage::Format_RGB32),
                  ticks[c.tick].picture)
            << "--at " << c.at;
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
