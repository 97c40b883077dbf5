// The encoders and the frame timing, fed with frames drawn here and checked
// by decoding what they wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "decode.h"
#include "export/frame_clock.h"
#include "export/frame_sink.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/progress.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 48;

class ExportCodec : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/vidro-export-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Exports one picture per tick; true when the file was written.
    bool Export(ExportFormat format, const std::string& path, const std::vector<QImage>& ticks,
                int64_t tickMicros = 54925, int loop = 0) {
        OutputFile out;
        if (!BeginOutput(out, path)) return false;
        FrameSink sink;
        bool ok = OpenFrameSink(sink, format, out, kWidth, kHeight, loop, tickMicros);
        for (const QImage& picture : ticks)
            ok = ok && AddTickFrame(sink, picture);
        ok = ok ? CloseFrameSink(sink) : (AbandonFrameSink(sink), false);
        if (ok && CommitOutput(out)) return true;
        AbandonOutput(out);
        return false;
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
};

// A text-like picture: cells of 8 x 16 in a few colours, with a pattern in
// each that depends on step, so consecutive steps differ in a few cells.
QImage TextPicture(int step, int changedCells = 3) {
    QImage image = BlankFrame(kWidth, kHeight, qRgb(0, 0, 0));
    QPainter painter(&image);
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 191, 191),
                            qRgb(191, 0, 0)};
    for (int i = 0; i < changedCells; ++i) {
        const int cell = (step * 7 + i * 5) % 36;
        const int x = (cell % 12) * 8;
        const int y = (cell / 12) * 16;
        painter.fillRect(x, y, 8, 16, colours[(step + i) % 4]);
        painter.fillRect(x + 2, y + 3, 3, 9, colours[(step + i + 1) % 4]);
    }
    return image;
}

}  // namespace

TEST(FrameClock, BoundariesCarryTheRoundingError) {
    const FrameClock gif = GifClock(54925);
    // 5.4925 cs a tick: delays of 5 and 6 cs alternate so no time is lost.
    std::vector<int64_t> boundaries;
    for (int k = 0; k <= 6; ++k)
        boundaries.push_back(BoundaryUnits(gif, k));
    EXPECT_EQ(boundaries, (std::vector<int64_t>{0, 5, 11, 16, 22, 27, 33}));
    EXPECT_EQ(BoundaryUnits(gif, 100000), 549250);
    EXPECT_EQ(BoundaryUnits(WebpClock(54925), 3), 165);  // 164.775 ms
}

TEST(ExportFormatName, ComesFromTheExtension) {
    ExportFormat format;
    ASSERT_TRUE(FormatFromPath("a/demo.GIF", &format));
    EXPECT_EQ(format, ExportFormat::Gif);
    ASSERT_TRUE(FormatFromPath("demo.webp", &format));
    EXPECT_EQ(format, ExportFormat::Webp);
    ASSERT_TRUE(FormatFromPath("x.y/demo.png", &format));
    EXPECT_EQ(format, ExportFormat::Png);
    EXPECT_FALSE(FormatFromPath("demo.jpg", &format));
    EXPECT_FALSE(FormatFromPath("x.gif/demo", &format));
    EXPECT_FALSE(FormatFromPath("gif", &format));
}

TEST_F(ExportCodec, GifFramesDecodeToTheTicksPicturesWithCarriedDelays) {
    std::vector<QImage> ticks;
    for (int step = 0; step < 7; ++step)
        ticks.push_back(TextPicture(step));
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("a.gif"), ticks));
    const DecodedAnimation gif = DecodeGif(Path("a.gif"));
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, kWidth);
    EXPECT_FALSE(gif.localColourMaps);
    EXPECT_EQ(gif.loopCount, 0);
    ASSERT_EQ(gif.frames.size(), ticks.size());
    std::vector<int> delays;
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(gif.frames[i].picture, ticks[i]) << "frame " << i;
        delays.push_back(gif.frames[i].delay);
    }
    EXPECT_EQ(delays, (std::vector<int>{5, 6, 5, 6, 5, 6, 5}));
}

TEST_F(ExportCodec, GifFramesCoverOnlyTheChangeWithUnchangedPixelsTransparent) {
    const QImage first = TextPicture(0);
    QImage second = first;
    // Two changed pixels far apart, and one pixel in between that stays.
    second.setPixel(10, 5, qRgb(255, 0, 255));
    second.setPixel(40, 20, qRgb(255, 0, 255));
    QImage third = second;
    third.setPixel(10, 5, first.pixel(10, 5));  // back as it was
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("t.gif"), {first, second, third}));
    const DecodedAnimation gif = DecodeGif(Path("t.gif"));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].rect, QRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(gif.frames[0].transparentPixels, 0);
    EXPECT_EQ(gif.frames[1].rect, QRect(QPoint(10, 5), QPoint(40, 20)));
    // Changed pixels go out in blocks of 8 columns: 10..15 and 40.
    EXPECT_EQ(gif.frames[1].transparentPixels, 31 * 16 - 7);
    EXPECT_EQ(gif.frames[2].rect, QRect(10, 5, 1, 1));
    EXPECT_EQ(gif.frames[1].picture, second);
    EXPECT_EQ(gif.frames[2].picture, third);
}

TEST_F(ExportCodec, IdenticalPicturesExtendThePreviousFrame) {
    const QImage a = TextPicture(0);
    const QImage b = TextPicture(1);
    const QImage c = TextPicture(2);
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("d.gif"), {a, a, b, b, b, c}));
    const DecodedAnimation gif = DecodeGif(Path("d.gif"));
    ASSERT_EQ(gif.frames.size(), 3u);
    // Boundaries 0, 11, 27, 33 cs: two ticks, three ticks, one tick.
    EXPECT_EQ(gif.frames[0].delay, 11);
    EXPECT_EQ(gif.frames[1].delay, 16);
    EXPECT_EQ(gif.frames[2].delay, 6);
    EXPECT_EQ(gif.frames[1].picture, b);
    EXPECT_EQ(gif.frames[2].picture, c);
}

TEST_F(ExportCodec, ShortTicksMergeIntoFramesOfAtLeastTwoCentiseconds) {
    // Ticks of 15 ms end at 2, 3, 5, 6, 8, 9 cs (rounded, error carried);
    // each frame runs until the first boundary at least 2 cs after its start
    // and shows the newest of the pictures it spans.
    std::vector<QImage> ticks;
    for (int step = 0; step < 6; ++step)
        ticks.push_back(TextPicture(step));
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("m.gif"), ticks, 15000));
    const DecodedAnimation gif = DecodeGif(Path("m.gif"));
    ASSERT_TRUE(gif.ok);
    // Frame starts: tick 0 at 0; ticks 1, 2 start at 2 and 3 cs (merged, the
    // picture of tick 2 wins); tick 3 at 5 merges with tick 4 at 6; tick 5
    // starts at 8 and lasts to 9, stretched to 2 cs.
    ASSERT_EQ(gif.frames.size(), 4u);
    EXPECT_EQ(gif.frames[0].delay, 2);
    EXPECT_EQ(gif.frames[0].picture, ticks[0]);
    EXPECT_EQ(gif.frames[1].delay, 3);
    EXPECT_EQ(gif.frames[1].picture, ticks[2]);
    EXPECT_EQ(gif.frames[2].delay, 3);
    EXPECT_EQ(gif.frames[2].picture, ticks[4]);
    EXPECT_EQ(gif.frames[3].delay, 2);
    EXPECT_EQ(gif.frames[3].picture, ticks[5]);
}

TEST_F(ExportCodec, LoopCountIsHowOftenTheAnimationPlays) {
    const std::vector<QImage> ticks = {TextPicture(0), TextPicture(1)};
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("3.gif"), ticks, 54925, 3));
    EXPECT_EQ(DecodeGif(Path("3.gif")).loopCount, 2);  // repeats after the first play
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("1.gif"), ticks, 54925, 1));
    EXPECT_EQ(DecodeGif(Path("1.gif")).loopCount, -1);
    ASSERT_TRUE(Export(ExportFormat::Webp, Path("3.webp"), ticks, 54925, 3));
    EXPECT_EQ(DecodeWebp(Path("3.webp")).loopCount, 3);
    // The largest count --loop takes must not wrap to "for ever".
    ASSERT_TRUE(Export(ExportFormat::Webp, Path("max.webp"), ticks, 54925, 65536));
    EXPECT_EQ(DecodeWebp(Path("max.webp")).loopCount, 65535);
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("max.gif"), ticks, 54925, 65536));
    EXPECT_EQ(DecodeGif(Path("max.gif")).loopCount, 65535);
}

TEST_F(ExportCodec, BlendedColoursAreRoundedAlongTheirBlendLineTheSameWayEveryTime) {
    // Solid cells in the text colours, and the blends antialiased edges give
    // between white and black and between yellow and blue: 256 + 192 colours,
    // more than the palette holds.
    QImage picture = BlankFrame(kWidth, kHeight, qRgb(0, 0, 191));
    const QRgb solid[] = {qRgb(255, 255, 0), qRgb(191, 0, 191), qRgb(127, 127, 127),
                          qRgb(0, 255, 255)};
    for (int i = 0; i < 4; ++i)
        picture.setPixel(i, 10, solid[i]);
    std::vector<QRgb> blends;
    for (int a = 0; a < 256; ++a)
        blends.push_back(qRgb(a, a, a));
    for (int a = 0; a < 256; a += 4)
        blends.push_back(qRgb(a, a, 191 - a * 191 / 255));
    for (int a = 2; a < 256; a += 4)
        blends.push_back(qRgb(a, a, 191 - a * 191 / 255));
    for (int a = 1; a < 256; a += 4)
        blends.push_back(qRgb(a, a, 191 - a * 191 / 255));
    for (size_t i = 0; i < blends.size(); ++i) {
        picture.setPixel(static_cast<int>(i % kWidth), 20 + static_cast<int>(i / kWidth),
                         blends[i]);
    }
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("q1.gif"), {picture, TextPicture(1)}));
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("q2.gif"), {picture, TextPicture(1)}));
    std::ifstream one(Path("q1.gif"), std::ios::binary);
    std::ifstream two(Path("q2.gif"), std::ios::binary);
    const std::string a((std::istreambuf_iterator<char>(one)), {});
    const std::string b((std::istreambuf_iterator<char>(two)), {});
    EXPECT_EQ(a, b);
    const DecodedAnimation gif = DecodeGif(Path("q1.gif"));
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.globalColours, 128);
    const QImage& shown = gif.frames[0].picture;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shown.pixel(i, 10), solid[i]);
    // Each blend shows as one of the sixths of the way along its own line,
    // or as a screen colour that is on it.
    std::set<QRgb> steps = {qRgb(127, 127, 127), qRgb(191, 191, 191)};
    for (int k = 0; k <= 6; ++k) {
        const int a = static_cast<int>(std::lround(255.0 * k / 6));
        steps.insert(qRgb(a, a, a));
        steps.insert(qRgb(a, a, static_cast<int>(std::lround(191.0 - 191.0 * k / 6))));
    }
    int worst = 0;
    std::set<QRgb> used;
    for (size_t i = 0; i < blends.size(); ++i) {
        const QRgb got =
            shown.pixel(static_cast<int>(i % kWidth), 20 + static_cast<int>(i / kWidth));
        EXPECT_EQ(steps.count(got), 1u) << std::hex << blends[i] << " shown as " << got;
        used.insert(got);
        worst = std::max({worst, std::abs(qRed(blends[i]) - qRed(got)),
                          std::abs(qGreen(blends[i]) - qGreen(got)),
                          std::abs(qBlue(blends[i]) - qBlue(got))});
    }
    EXPECT_EQ(used.size(), steps.size());
    EXPECT_LE(worst, 22);
    EXPECT_EQ(gif.frames[1].picture, TextPicture(1));
}

TEST_F(ExportCodec, WebpFramesDecodeToTheTicksPicturesWithCarriedTimestamps) {
    std::vector<QImage> ticks = {TextPicture(0), TextPicture(1), TextPicture(1), TextPicture(2)};
    ASSERT_TRUE(Export(ExportFormat::Webp, Path("a.webp"), ticks));
    const DecodedAnimation webp = DecodeWebp(Path("a.webp"));
    ASSERT_TRUE(webp.ok);
    EXPECT_EQ(webp.loopCount, 0);
    ASSERT_EQ(webp.frames.size(), 3u);
    EXPECT_EQ(webp.frames[0].picture, ticks[0]);
    EXPECT_EQ(webp.frames[1].picture, ticks[1]);
    EXPECT_EQ(webp.frames[2].picture, ticks[3]);
    // Boundaries 0, 55, 165, 220 ms.
    EXPECT_EQ(webp.frames[0].delay, 55);
    EXPECT_EQ(webp.frames[1].delay, 110);
    EXPECT_EQ(webp.frames[2].delay, 55);
}

TEST_F(ExportCodec, WebpFramesCoverTheChangeFromAnEvenOffsetWithUnchangedPixelsTransparent) {
    const QImage first = TextPicture(0);
    QImage second = first;
    second.setPixel(11, 5, qRgb(255, 0, 255));
    second.setPixel(41, 21, qRgb(255, 0, 255));
    QImage third = second;
    third.setPixel(11, 5, first.pixel(11, 5));
    ASSERT_TRUE(Export(ExportFormat::Webp, Path("t.webp"), {first, second, third}));
    const DecodedAnimation webp = DecodeWebp(Path("t.webp"));
    ASSERT_TRUE(webp.ok);
    ASSERT_EQ(webp.frames.size(), 3u);
    EXPECT_EQ(webp.frames[0].rect, QRect(0, 0, kWidth, kHeight));
    EXPECT_EQ(webp.frames[0].transparentPixels, 0);
    EXPECT_FALSE(webp.frames[0].blended);
    // Offsets are even, so the frame starts a column and a row early.
    EXPECT_EQ(webp.frames[1].rect, QRect(QPoint(10, 4), QPoint(41, 21)));
    // Changed pixels go out in blocks of 8 columns: 10..15 and 40..41.
    EXPECT_EQ(webp.frames[1].transparentPixels, 32 * 18 - 8);
    EXPECT_TRUE(webp.frames[1].blended);
    EXPECT_EQ(webp.frames[2].rect, QRect(10, 4, 2, 2));
    EXPECT_EQ(webp.frames[1].picture, second);
    EXPECT_EQ(webp.frames[2].picture, third);

    // The RIFF size, patched at the end, covers the whole file.
    std::ifstream file(Path("t.webp"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_GT(bytes.size(), 8u);
    uint32_t riff = 0;
    for (int i = 3; i >= 0; --i)
        riff = riff << 8 | static_cast<unsigned char>(bytes[4 + i]);
    EXPECT_EQ(riff, bytes.size() - 8);
}

TEST_F(ExportCodec, AWebpStillLongerThanAFrameCanLastContinuesInEmptyFrames) {
    // Ticks of an hour: the first picture stays 5 hours, 18 000 000 ms, past
    // the 16 777 215 ms a frame can last.
    const QImage a = TextPicture(0);
    const QImage b = TextPicture(1);
    ASSERT_TRUE(Export(ExportFormat::Webp, Path("l.webp"), {a, a, a, a, a, b}, 3600000000));
    const DecodedAnimation webp = DecodeWebp(Path("l.webp"));
    ASSERT_TRUE(webp.ok);
    ASSERT_EQ(webp.frames.size(), 3u);
    EXPECT_EQ(webp.frames[0].delay, 16777215);
    EXPECT_EQ(webp.frames[1].delay, 18000000 - 16777215);
    EXPECT_EQ(webp.frames[1].transparentPixels, 1);
    EXPECT_EQ(webp.frames[1].picture, a);
    EXPECT_EQ(webp.frames[2].delay, 3600000);
    EXPECT_EQ(webp.frames[2].picture, b);
}

// A picture of count colours that are used unequally (the first most), in a
// width that leaves the last byte of a packed row part-filled.
QImage Colours(int count, int width = 13, int height = 24) {
    QImage image = BlankFrame(width, height, qRgb(0, 0, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            const int index = i < count ? i : (x * x + y) % 3 == 0 ? (i * 7) % count : 0;
            image.setPixel(x, y, qRgb(index % 256, index / 256, 7));
        }
    }
    return image;
}

// A PNG holds the picture exactly, with a palette in the fewest bits that
// take its colours, and as RGB once it has more than a palette holds.
TEST_F(ExportCodec, PngHoldsThePictureInTheSmallestForm) {
    QImage many = BlankFrame(kWidth, kHeight, qRgb(0, 0, 0));
    for (int i = 0; i < 300; ++i)
        many.setPixel(i % kWidth, i / kWidth, qRgb(i % 256, i / 256, 7));
    QImage two = BlankFrame(kWidth, kHeight, qRgb(0, 0, 0));
    two.setPixel(5, 5, qRgb(255, 255, 255));
    const struct {
        const char* name;
        QImage picture;
        int bitDepth;
        int colourType;  // 3 palette, 2 RGB
    } cases[] = {
        {"text", TextPicture(3), 4, 3},
        {"two", two, 1, 3},
        {"many", many, 8, 2},
        {"one colour", BlankFrame(7, 3, qRgb(1, 2, 3)), 1, 3},
        {"2 colours, 13 wide", Colours(2), 1, 3},
        {"3 colours, 13 wide", Colours(3), 2, 3},
        {"9 colours, 13 wide", Colours(9), 4, 3},
        {"256 colours", Colours(256), 8, 3},
        {"257 colours", Colours(257), 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".png");
        OutputFile out;
        ASSERT_TRUE(BeginOutput(out, path));
        ASSERT_EQ(c.picture.format(), QImage::Format_RGB32);
        ASSERT_TRUE(WritePng(out, reinterpret_cast<const uint32_t*>(c.picture.constBits()),
                             c.picture.width(), c.picture.height(),
                             static_cast<size_t>(c.picture.bytesPerLine()) / 4));
        ASSERT_TRUE(CommitOutput(out));
        std::ifstream in(path, std::ios::binary);
        std::string header(26, '\0');
        in.read(header.data(), 26);
        EXPECT_EQ(header[24], c.bitDepth);
        EXPECT_EQ(header[25], c.colourType);
        EXPECT_EQ(QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32),
                  c.picture);
    }
}

TEST_F(ExportCodec, ASuccessReplacesTheOutputAndLeavesNoTemporaryFile) {
    { std::ofstream(Path("out.gif")) << "old"; }
    ASSERT_TRUE(Export(ExportFormat::Gif, Path("out.gif"), {TextPicture(0)}));
    EXPECT_EQ(Files(), std::vector<std::string>{"out.gif"});
    EXPECT_TRUE(DecodeGif(Path("out.gif")).ok);
    struct stat info {};
    ASSERT_EQ(::stat(Path("out.gif").c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ExportCodec, AFailedExportLeavesNothingAndKeepsTheOldOutput) {
    { std::ofstream(Path("keep.gif")) << "old"; }
    OutputFile out;
    ASSERT_TRUE(BeginOutput(out, Path("keep.gif")));
    FrameSink sink;
    ASSERT_TRUE(OpenFrameSink(sink, ExportFormat::Gif, out, kWidth, kHeight, 0, 54925));
    ASSERT_TRUE(AddTickFrame(sink, TextPicture(0)));
    AbandonFrameSink(sink);
    AbandonOutput(out);
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.gif"});
    std::ifstream kept(Path("keep.gif"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");

    OutputFile nowhere;
    EXPECT_FALSE(BeginOutput(nowhere, Path("missing/x.gif")));
    EXPECT_NE(nowhere.error.find("No such file or directory"), std::string::npos) << nowhere.error;
}

TEST_F(ExportCodec, AWriteErrorIsReportedAndLeavesNoFile) {
    // A directory where the output should be: writing works, the rename fails.
    fs::create_directory(Path("taken.gif"));
    EXPECT_FALSE(Export(ExportFormat::Gif, Path("taken.gif"), {TextPicture(0)}));
    EXPECT_EQ(Files(), std::vector<std::string>{"taken.gif"});
    EXPECT_TRUE(fs::is_directory(Path("taken.gif")));
}

// What the user set on the output survives its replacement, with unnamed
// and with named temporary files alike: the permissions, a symbolic link
// (written through to its target), and a name of the longest valid length.
class ExportReplacement : public ExportCodec, public ::testing::WithParamInterface<bool> {
protected:
    bool Write(const std::string& path) {
        OutputFile out;
        if (!BeginOutput(out, path, GetParam())) return false;
        if (WriteOutput(out, "new", 3) && CommitOutput(out)) return true;
        AbandonOutput(out);
        return false;
    }
    std::string Content(const std::string& path) const {
        std::ifstream in(path);
        std::string text;
        in >> text;
        return text;
    }
};

TEST_P(ExportReplacement, KeepsPermissionsLinksAndLongNames) {
    { std::ofstream(Path("private.gif")) << "old"; }
    ASSERT_EQ(::chmod(Path("private.gif").c_str(), 0600), 0);
    ASSERT_TRUE(Write(Path("private.gif")));
    struct stat info {};
    ASSERT_EQ(::stat(Path("private.gif").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(Content(Path("private.gif")), "new");

    fs::create_directory(Path("elsewhere"));
    { std::ofstream(Path("elsewhere/real.gif")) << "old"; }
    fs::create_symlink("elsewhere/real.gif", Path("link.gif"));
    fs::create_symlink(Path("link.gif"), Path("link2.gif"));
    ASSERT_TRUE(Write(Path("link2.gif")));
    EXPECT_TRUE(fs::is_symlink(Path("link.gif")));
    EXPECT_TRUE(fs::is_symlink(Path("link2.gif")));
    EXPECT_EQ(Content(Path("elsewhere/real.gif")), "new");
    // A dangling link: its target is created.
    fs::create_symlink("elsewhere/new.gif", Path("dangling.gif"));
    ASSERT_TRUE(Write(Path("dangling.gif")));
    EXPECT_EQ(Content(Path("elsewhere/new.gif")), "new");

    const std::string longName = std::string(251, 'n') + ".gif";
    ASSERT_TRUE(Write(Path(longName)));
    EXPECT_EQ(Content(Path(longName)), "new");

    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"private.gif", "elsewhere", "real.gif", "link.gif",
                                            "link2.gif", "dangling.gif", "new.gif", longName}));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, ExportReplacement, ::testing::Bool());

TEST_F(ExportCodec, TheOutputMayNotBeTheInputNorADirectory) {
    { std::ofstream(Path("in.gif")) << "x"; }
    ASSERT_EQ(::link(Path("in.gif").c_str(), Path("hard.gif").c_str()), 0);
    fs::create_symlink(Path("in.gif"), Path("soft.gif"));
    fs::create_directory(Path("dir.gif"));
    fs::create_symlink(Path("loop.gif"), Path("loop.gif"));
    { std::ofstream(Path("other.gif")) << "y"; }
    struct Case {
        const char* output;
        OutputCheck expected;
    };
    for (const Case& c :
         {Case{"in.gif", OutputCheck::IsInput}, Case{"hard.gif", OutputCheck::IsInput},
          Case{"soft.gif", OutputCheck::IsInput}, Case{"dir.gif", OutputCheck::NotWritable},
          Case{"loop.gif", OutputCheck::NotWritable}, Case{"other.gif", OutputCheck::Usable},
          Case{"absent.gif", OutputCheck::Usable}}) {
        std::string error;
        EXPECT_EQ(CheckOutput(Path(c.output), Path("in.gif"), &error), c.expected) << c.output;
        EXPECT_EQ(error.empty(), c.expected == OutputCheck::Usable) << c.output << ": " << error;
    }
}

TEST(ExportProgress, ShowsShareFramesAndTimes) {
    EXPECT_EQ(FormatProgress(250, 1000, 42, 10.0),
              "[#######-----------------------]  25%  42 frames  0:10 elapsed  0:30 left");
    EXPECT_EQ(FormatProgress(0, 1000, 0, 0.0),
              "[------------------------------]   0%  0 frames  0:00 elapsed  ? left");
    EXPECT_EQ(FormatProgress(1200, 1000, 7, 3725.0),
              "[##############################] 100%  7 frames  1:02:05 elapsed  0:00 left");
}
