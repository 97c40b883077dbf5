// The glyph cache's file: what it reads back, what it refuses, and when the
// files the masks depend on no longer hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "export/glyph_cache.h"

namespace fs = std::filesystem;

namespace {

// Checks the glyph cache's byte format, its saving and loading, and the stamps that tie a cache to
// other files. Sample builds one small valid cache; GlyphCacheBytes turns it into bytes, and
// Parses feeds such bytes back to ParseGlyphCache and keeps only the verdict. The refusal tests
// start from that valid cache and damage it case by case. The stamp and save tests work on real
// files, in temporary folders named by process id.
GlyphCacheFile Sample() {
    GlyphCacheFile c;
    c.version = "2.00";
    c.face = "face";
    c.renderer = "/lib/vidro-gui.so";
    c.width = 3;
    c.height = 2;
    c.antialias = true;
    // One file that was there and one that was not, so both states pass through the format. The
    // last three fields are size, seconds and nanoseconds.
    c.stamps = {GlyphStamp{"/a", true, 10, 20, 30}, GlyphStamp{"/b", false, 0, 0, 0}};
    c.codes = {0x41, 0x889F};
    // One byte per pixel: 0x41 takes 3 * 2 = 6 bytes and the double-byte 0x889F takes 12, being
    // twice as wide. The values end at 17 * 14 = 238, so they fit a byte and all differ.
    for (int i = 0; i < 6 + 12; ++i)
        c.masks.push_back(static_cast<uint8_t>(i * 14));
    return c;
}

bool Parses(const std::vector<uint8_t>& bytes) {
    GlyphCacheFile c;
    return ParseGlyphCache(bytes.data(), bytes.size(), &c);
}

TEST(GlyphCache, ReadsBackWhatItWrote) {
    const GlyphCacheFile c = Sample();
    const std::vector<uint8_t> bytes = GlyphCacheBytes(c);
    GlyphCacheFile back;
    ASSERT_TRUE(ParseGlyphCache(bytes.data(), bytes.size(), &back));
    // Writing the parsed cache again compares whatever the writer stores, including fields not
    // checked by name below.
    EXPECT_EQ(GlyphCacheBytes(back), bytes);
    EXPECT_EQ(back.codes, c.codes);
    EXPECT_EQ(back.masks, c.masks);
    ASSERT_EQ(back.stamps.size(), 2u);
    EXPECT_EQ(back.stamps[0].mtimeNanoseconds, 30);
    EXPECT_FALSE(back.stamps[1].exists);
    // The result is an index into codes, not an offset into masks; -1 means the code is absent.
    EXPECT_EQ(FindGlyph(back, 0x889F), 1);
    EXPECT_EQ(FindGlyph(back, 0x42), -1);
    EXPECT_EQ(MaskOffsets(back), (std::vector<size_t>{0, 6}));
}

TEST(GlyphCache, RefusesEveryCutAndEveryChangedByte) {
    const std::vector<uint8_t> bytes = GlyphCacheBytes(Sample());
    // The first round passes no bytes at all; the full length is left out because it must parse.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(Parses(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(Parses(longer));
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        // Flipping one bit is sure to change the byte. In a mask any value would be plausible, so
        // only the checksum can tell.
        changed[i] ^= 0x10;
        EXPECT_FALSE(Parses(changed)) << "byte " << i;
    }
}

// Layouts that no writer of ours makes, with a checksum that matches.
TEST(GlyphCache, RefusesLayoutsThatDoNotAddUp) {
    struct Case {
        const char* name;
        void (*spoil)(GlyphCacheFile&);
    } cases[] = {
        {"codes out of order",
         [](GlyphCacheFile& c) {
             // Swapping the codes leaves the 18 mask bytes the right total, so the order alone is
             // at fault.
             c.codes = {0x889F, 0x41};
         }},
        {"a code twice",
         [](GlyphCacheFile& c) {
             c.codes = {0x41, 0x41};
         }},
        {"a mask short", [](GlyphCacheFile& c) { c.masks.pop_back(); }},
        {"a mask long", [](GlyphCacheFile& c) { c.masks.push_back(0); }},
        {"no width", [](GlyphCacheFile& c) { c.width = 0; }},
        {"too wide", [](GlyphCacheFile& c) { c.width = 65; }},
    };
    for (const Case& k : cases) {
        GlyphCacheFile c = Sample();
        k.spoil(c);
        EXPECT_FALSE(Parses(GlyphCacheBytes(c))) << k.name;
    }
}

TEST(GlyphCache, HoldsOnlyWhileItsFilesStayAsTheyWere) {
    const fs::path dir = fs::temp_directory_path() / ("glyph-cache-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string font = (dir / "font.ttf").string();
    const std::string absent = (dir / "fonts.conf").string();
    std::ofstream(font) << "glyphs";
    const std::vector<GlyphStamp> stamps{StampOf(font), StampOf(absent)};
    EXPECT_TRUE(StampsHold(stamps));

    std::ofstream(font) << "other!";  // the same size, a new time
    // The access time is left alone and the modification time gets a fixed value, so the test does
    // not depend on the clock's resolution.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ASSERT_EQ(::utimensat(AT_FDCWD, font.c_str(), times, 0), 0);
    EXPECT_FALSE(StampsHold(stamps)) << "a changed time";
    std::ofstream(font) << "glyphs, more";
    EXPECT_FALSE(StampsHold({StampOf(absent), GlyphStamp{font, true, 6, 12345, 678}}))
        << "a changed size";
    std::ofstream(absent) << "";
    EXPECT_FALSE(StampsHold({stamps[1]})) << "a file that appeared";
    fs::remove(font);
    // The second file exists by now, so its fresh stamp holds and the refusal comes from the
    // removed font.
    EXPECT_FALSE(StampsHold({StampOf(absent), GlyphStamp{font, true, 12, 12345, 678}}))
        << "a file that went";
    fs::remove_all(dir);
}

TEST(GlyphCache, SavesWholeIntoItsFolderAndLoads) {
    const fs::path dir = fs::temp_directory_path() / ("glyph-save-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const std::string path = GlyphCachePath(8, 16, false);
    EXPECT_EQ(path, (dir / "cache/vidro/glyphs-8x16-sharp").string());
    const char* home = std::getenv("HOME");
    // Copied, because the setenv and unsetenv calls below may invalidate the pointer from getenv.
    const std::string keptHome = home != nullptr ? home : "";
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    ::setenv("HOME", dir.c_str(), 1);
    // A relative XDG_CACHE_HOME is ignored in favour of .cache under HOME; without HOME the path
    // is empty.
    EXPECT_EQ(GlyphCachePath(8, 16, true), (dir / ".cache/vidro/glyphs-8x16-smooth").string());
    ::unsetenv("HOME");
    EXPECT_EQ(GlyphCachePath(8, 16, true), "");
    if (home != nullptr) ::setenv("HOME", keptHome.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");

    // Only the top folder is made here, so saving has to create cache/vidro itself.
    fs::create_directories(dir);
    ASSERT_TRUE(SaveGlyphCache(path, Sample()));
    GlyphCacheFile back;
    ASSERT_TRUE(LoadGlyphCache(path, &back));
    EXPECT_EQ(GlyphCacheBytes(back), GlyphCacheBytes(Sample()));
    EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_FALSE(LoadGlyphCache((dir / "missing").string(), &back));
    EXPECT_FALSE(LoadGlyphCache(dir.string(), &back)) << "a folder";
    fs::remove_all(dir);
}

}  // namespace
