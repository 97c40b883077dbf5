// Folders and archives as collections: names as stored and shown, order,
// reading with checks, damaged and hostile archives, and opening a member
// to play.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection.h"
#include "collection/open_animation.h"
#include "collection/output_path.h"
#include "collection/sources.h"
#include "playback/text_stream.h"
#include "tests/collection/archive_fixtures.h"
#include "text/natural_order.h"

namespace {

using fixtures::Entry;

// Shift_JIS for 表示 (its second byte 5C is a backslash), ソ (83 5C) and
// the UTF-8 of the same.
const std::string kHyoujiSjis = "\x95\x5C\x8E\xA6";
const std::string kHyoujiUtf8 = "\xE8\xA1\xA8\xE7\xA4\xBA";
const std::string kSoSjis = "\x83\x5C";
const std::string kSoUtf8 = "\xE3\x82\xBD";

// Each test gets a folder of its own on disk, since the collection code is given real paths and
// the lock test needs a real file. Write puts files there, and List opens one of them or a whole
// folder.
class CollectionTest : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps two runs at the same time apart, and the test's name keeps the
        // tests of one run apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("vidro-collection-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers come round again, so a run that died before TearDown could have left
        // files under this name; they would show up as extra members in the folder tests.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The name may hold folders, as in "set/sub/b10.esc"; the missing ones are made first because
    // fopen does not create them. The bytes of the name go to the file system unchanged, which is
    // how a Shift_JIS file name gets there.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(fixtures::WriteFile(path, bytes));
        return path;
    }

    // Uses EXPECT, as ASSERT cannot stand in a function that returns a value. After a failure the
    // test goes on with whatever the collection holds, so tests that index members compare the
    // list first or assert its size.
    Collection List(const std::string& path) {
        Collection c;
        std::string error;
        EXPECT_TRUE(OpenCollection(path, &c, &error)) << error;
        return c;
    }

    std::filesystem::path dir_;
};

// Joins name and size, so that one comparison checks which members are listed, their order and
// their sizes: "two\n" stored as op2.esc gives "op2.esc 4".
std::vector<std::string> Shown(const Collection& c) {
    std::vector<std::string> names;
    for (const Member& m : c.members)
        names.push_back(m.shown + " " + std::to_string(m.size));
    return names;
}

// Turns each outcome into one string to compare: the content, "(failed)" when the member is listed
// but cannot be read, or "(no member)" when the lookup finds nothing. In the last case the error
// text is not touched.
std::string Read(const Collection& c, const std::string& name, std::string* error) {
    const Member* m = FindMember(c, name);
    if (m == nullptr) return "(no member)";
    std::vector<uint8_t> bytes;
    if (!ReadMember(c, *m, &bytes, error)) return "(failed)";
    return std::string(bytes.begin(), bytes.end());
}

// Everything a stream yields, pieces joined.
std::string Drain(TextStream* s) {
    std::string all;
    const char* line;
    // Only a negative count ends the stream; a piece of length 0 does not stop the loop. The
    // length is passed on to append, so a zero byte in a piece would be kept.
    for (int n; (n = NextTextLine(s, &line)) >= 0;)
        all.append(line, static_cast<size_t>(n));
    return all;
}

TEST_F(CollectionTest, ZipNamesWithAndWithoutTheUtf8FlagInNaturalOrder) {
    const std::string zip =
        Write("names.zip",
              fixtures::Zip({
                  {"OP10.ESC", "ten\r\n"},
                  {"\x83\x51\x81\x5B\x83\x80/" + kSoSjis + ".ESC", "sjis\n"},  // ゲーム/ソ.ESC
                  {"op2.esc", "two\n"},
                  {"\xE3\x83\x87\xE3\x83\xA2.esc", "utf8\n", true},  // デモ.esc
                  {"folder/", ""},
              }));
    const Collection c = List(zip);
    EXPECT_EQ(c.kind, SourceKind::Archive);
    EXPECT_TRUE(c.problems.empty());
    // The folder entry is left out, so five entries give four members. 2 comes before 10 by value
    // although the case differs, and the two Japanese names follow in the order of their UTF-8
    // bytes, E3 82 before E3 83.
    EXPECT_EQ(Shown(c), (std::vector<std::string>{
                            "op2.esc 4",
                            "OP10.ESC 5",
                            "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0/" + kSoUtf8 + ".ESC 5",
                            "\xE3\x83\x87\xE3\x83\xA2.esc 5",
                        }));
    // Stored bytes stay the name; the shown name finds it too.
    EXPECT_EQ(c.members[2].name, "\x83\x51\x81\x5B\x83\x80/" + kSoSjis + ".ESC");
    std::string error;
    // The stored name and the shown name are different bytes here, Shift_JIS and UTF-8, and both
    // must lead to the same member.
    EXPECT_EQ(Read(c, c.members[2].name, &error), "sjis\n");
    EXPECT_EQ(Read(c, c.members[2].shown, &error), "sjis\n");
    EXPECT_EQ(Read(c, "op10.esc", &error), "ten\r\n");  // "a".."z" without regard to case
}

TEST_F(CollectionTest, LzhNamesAreTheHeadersBytes) {
    // Default header level 0, where folder and file share one name field. The byte 5C occurs in
    // both names, once as the second half of a character and once as a separator, so the name must
    // be split by characters and not by bytes.
    const std::string lzh = Write("names.lzh", fixtures::Lzh({
                                                   {kHyoujiSjis + ".ESC", "level 0\n"},
                                                   {"SUB\\DEMO.ESC", "dos folder\n"},
                                               }));
    const Collection c = List(lzh);
    // Upper case kept, the 5C of 表 is no folder separator, "\" between folders is.
    EXPECT_EQ(Shown(c), (std::vector<std::string>{"SUB/DEMO.ESC 11", kHyoujiUtf8 + ".ESC 8"}));
    // The Shift_JIS name sorts last because its shown form starts with E8, above the ASCII
    // letters; hence index 1 although it was written first.
    EXPECT_EQ(c.members[1].name, kHyoujiSjis + ".ESC");

    Entry inFolder{kSoSjis + ".ESC", "level 2\n"};
    // A level 2 header holds the folder apart from the file name, with FF after each part: "A",
    // FF, the two characters, FF. The shown path joins the parts with "/", and the 5C inside both
    // names must not split them.
    inFolder.folder = std::string("A\xFF") + kHyoujiSjis + "\xFF";
    const Collection c2 = List(Write("level2.lzh", fixtures::Lzh({inFolder}, 2)));
    EXPECT_EQ(Shown(c2), (std::vector<std::string>{"A/" + kHyoujiUtf8 + "/" + kSoUtf8 + ".ESC 8"}));
    std::string error;
    EXPECT_EQ(Read(c2, c2.members[0].name, &error), "level 2\n") << error;
}

TEST_F(CollectionTest, FolderWithSubfoldersAndShiftJisNames) {
    Write("set/" + kHyoujiSjis + ".ESC", "a\n");
    Write("set/sub/b10.esc", "b10\n");
    Write("set/sub/b9.esc", "b9\n");
    Write("set/readme.txt", "r\n");
    const Collection c = List((dir_ / "set").string());
    EXPECT_EQ(c.kind, SourceKind::Folder);
    // The path takes part in the order as a whole: "readme.txt" comes before "sub/", and b9 before
    // b10 by value. The Shift_JIS file name is shown as UTF-8, just as it is for an archive
    // member.
    EXPECT_EQ(Shown(c), (std::vector<std::string>{"readme.txt 2", "sub/b9.esc 3", "sub/b10.esc 4",
                                                  kHyoujiUtf8 + ".ESC 2"}));
    std::string error;
    EXPECT_EQ(Read(c, kHyoujiUtf8 + ".ESC", &error), "a\n");
    // For a member of a folder the word is the plain path of the file, without "::". Index 1 is
    // b9.esc in the order checked above.
    EXPECT_EQ(MemberWord(c, c.members[1], true), (dir_ / "set").string() + "/sub/b9.esc");
}

TEST_F(CollectionTest, DamagedMembersAreRefusedWithTheReason) {
    Entry lzhBad{"BAD.ESC", "xyz\n"};
    lzhBad.badCrc = true;
    Entry zipBad{"bad.esc", "xyz\n"};
    zipBad.badCrc = true;
    // A stated size over the limit is refused before anything is decoded.
    Entry huge{"HUGE.ESC", "small\n"};
    // 300 times 1048576 is 314572800, the number the message must give. Only the header claims it;
    // the data is the 6 bytes of "small\n", so a refusal for size can come only from the stated
    // value.
    huge.size = int64_t{300} << 20;
    const Collection lzh =
        List(Write("bad.lzh", fixtures::Lzh({lzhBad, {"OK.ESC", "ok\n"}, huge})));
    const Collection zip = List(Write("bad.zip", fixtures::Zip({zipBad, {"ok.esc", "ok\n"}})));
    // The two formats word a checksum error differently, so each case looks for its own fragment
    // of the message.
    struct Case {
        const Collection* c;
        const char* member;
        const char* reason;
    } cases[] = {
        {&lzh, "BAD.ESC", "CRC does not match"},
        {&zip, "bad.esc", "damaged"},
        {&lzh, "HUGE.ESC", "too large to play: 314572800 bytes, more than 256 MiB"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.member);
        std::string error;
        EXPECT_EQ(Read(*k.c, k.member, &error), "(failed)");
        EXPECT_NE(error.find(k.reason), std::string::npos) << error;
    }
    std::string error;
    // Damage stays with its member: OK.ESC is stored right after the bad one in both archives and
    // still reads in full.
    EXPECT_EQ(Read(lzh, "OK.ESC", &error), "ok\n");
    EXPECT_EQ(Read(zip, "ok.esc", &error), "ok\n");
}

TEST_F(CollectionTest, TruncatedArchivesListWhatCanBeRead) {
    // With a 7-letter name a level 0 header takes 31 bytes, so the first member fills 31 + 13 =
    // 44. The cut at 22 + 7 + 13 + 10 = 52 leaves 8 bytes of the second header. Cutting 5 from the
    // end removes the closing 0 byte and 4 bytes of data, so 10 of the 14 remain.
    const std::string whole =
        fixtures::Lzh({{"ONE.ESC", "first member\n"}, {"TWO.ESC", "second member\n"}});
    const std::string zip = fixtures::Zip({{"one.esc", "first member\n"}, {"two.esc", "second\n"}});
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> members;
        const char* problem;
    } cases[] = {
        // Cut inside the second member's data (listed as its header says,
        // and refused when read), inside its header, and before the
        // central directory of a ZIP (read from the members' own headers).
        {"data.lzh",
         whole.substr(0, whole.size() - 5),
         {"ONE.ESC 13", "TWO.ESC 14"},
         "'TWO.ESC' is cut off: the archive ends inside it"},
        {"header.lzh",
         whole.substr(0, 22 + 7 + 13 + 10),
         {"ONE.ESC 13"},
         "the header after 'ONE.ESC' cannot be read; the rest of the archive is not listed"},
        {"central.zip",
         zip.substr(0, zip.find("PK\x01\x02")),
         {"one.esc 13", "two.esc 7"},
         "what follows 'two.esc' cannot be read: it is cut off or damaged"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Collection c = List(Write(k.name, k.bytes));
        EXPECT_EQ(Shown(c), k.members);
        // Opening still succeeds for a cut archive; the loss is told in problems, exactly one line
        // for each of these cuts.
        EXPECT_EQ(c.problems, std::vector<std::string>{k.problem});
        std::string error;
        // The first letter of the file name picks the expected result: data.lzh fails on its cut
        // member, header.lzh has only ONE.ESC left as its last member, and central.zip still reads
        // its second member in full.
        EXPECT_EQ(Read(c, c.members.back().name, &error), k.name[0] == 'd'   ? "(failed)"
                                                          : k.name[0] == 'h' ? "first member\n"
                                                                             : "second\n");
        if (k.name[0] == 'd') {
            EXPECT_NE(error.find("of its 14 bytes could be read"), std::string::npos) << error;
        }
    }
    // Not an archive at all, or nothing in it: no collection.
    for (const char* bytes : {"PK\x03\x04garbage", "-lh5-"}) {
        Collection c;
        std::string error;
        // Both inputs go to the same file, the second replacing the first. Each starts like an
        // archive, with a ZIP signature or an LZH method name, so a known beginning alone must not
        // be enough to open it.
        EXPECT_FALSE(OpenCollection(Write("junk.zip", bytes), &c, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(CollectionTest, HostileNamesNameOnlyTheirOwnMember) {
    // Names that would leave a folder, name a drive or send terminal controls. In a collection a
    // name is a key and not a path: "sub/../b.esc" and "b.esc" would become one if the dots were
    // resolved, so their contents differ to tell them apart.
    const std::vector<Entry> entries = {
        {"../../evil.esc", "dotdot\n"}, {"/abs.esc", "absolute\n"},
        {"C:\\dos.esc", "drive\n"},     {"sub/../b.esc", "up\n"},
        {"b.esc", "plain b\n"},         {"bell\x07\x1b]2;x\n.esc", "controls\n"},
    };
    // The same entries go through both formats, so the rules for names must not depend on which
    // reader listed them.
    for (const std::string& archive : {Write("hostile.lzh", fixtures::Lzh(entries)),
                                       Write("hostile.zip", fixtures::Zip(entries))}) {
        SCOPED_TRACE(archive);
        const Collection c = List(archive);
        // An ASSERT, because a name that was dropped or merged would make the lookups below
        // misleading.
        ASSERT_EQ(c.members.size(), entries.size());
        std::string error;
        EXPECT_EQ(Read(c, "sub/../b.esc", &error), "up\n");
        EXPECT_EQ(Read(c, "b.esc", &error), "plain b\n");
        EXPECT_EQ(Read(c, "../../evil.esc", &error), "dotdot\n");
        // Control characters show as "?", and the shown name finds the member.
        EXPECT_EQ(Read(c, "bell??]2;x?.esc", &error), "controls\n");
        // ARCHIVE::MEMBER keeps the member's bytes as they are.
        TextStream* s = OpenAnimation(archive + "::sub/../b.esc", Lock::None, &error);
        // Drain and CloseTextStream are given this pointer, so the test must stop here on null.
        ASSERT_NE(s, nullptr) << error;
        EXPECT_EQ(Drain(s), "up\n");
        CloseTextStream(s);
    }
}

// Unlike the lookup above, this turns a member's name into a path to write to. Both slashes
// separate folders; empty, "." and ".." parts are dropped, not resolved, so "a\..\..\b" gives
// "a/b". A leading drive goes, other colons and control characters become "_", and a name with
// nothing left is "_".
TEST(SafeOutputPath, StaysInsideTheFolder) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"OPENING.ESC", "OPENING.ESC"},
        {"sub/dir/a.esc", "sub/dir/a.esc"},
        {"../../etc/passwd", "etc/passwd"},
        {"/etc/passwd", "etc/passwd"},
        {"C:\\GAMES\\A.ESC", "GAMES/A.ESC"},
        {"a\\..\\..\\b", "a/b"},
        {"./x//y/.", "x/y"},
        {"..", "_"},
        {"", "_"},
        {"a\x01\x1b[2Jb\x7f.esc", "a__[2Jb_.esc"},
        {"ab:c", "ab_c"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(SafeOutputPath(k.name), k.path);
    }
    // The length is given because a string built from the literal alone would end at the zero byte
    // and leave just "a".
    EXPECT_EQ(SafeOutputPath(std::string("a\0b", 3)), "a_b");
    const std::string longName(300, 'x');
    // Each part is cut by itself: 200 of the 300 letters, the slash and "y" make 202.
    EXPECT_EQ(SafeOutputPath(longName + "/y").size(), 202u);
}

// The list holds the close calls: "/" before ".", so a folder's files come before a file of the
// same stem; 2 and 02 are equal in value and the shorter spelling goes first; "b" comes before
// "B1".
TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
    const std::vector<std::string> sorted = {
        "a/z.esc", "a.esc", "A1.ESC", "a2.esc", "a02.esc", "A10.esc", "b", "B1", "\xE3\x81\x82",
    };
    for (size_t i = 0; i < sorted.size(); ++i) {
        // All 81 pairs are compared, in both directions and each name with itself. An equal pair
        // must give false, as std::sort requires of its comparison.
        for (size_t j = 0; j < sorted.size(); ++j) {
            EXPECT_EQ(NaturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " " << sorted[j];
        }
    }
}

TEST_F(CollectionTest, PlaylistTakesEscMembersAndLeavesArchivesInside) {
    const Collection c = List(Write("set.zip", fixtures::Zip({
                                                   {"A.ESC", "a\n"},
                                                   {"b.Esc", "b\n"},
                                                   {"readme.txt", "r\n"},
                                                   {"more.lzh", "x"},
                                               })));
    std::vector<std::string> notes;
    std::vector<std::string> names;
    // With false only names ending in .ESC count, in either case, and what is passed over is not
    // noted, not even the archive.
    for (size_t i : PlaylistOf(c, false, &notes))
        names.push_back(c.members[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.ESC", "b.Esc"}));
    EXPECT_TRUE(notes.empty());
    // With true the readme joins the two animations, which makes 3. The inner archive is still
    // left out, but now a note says so.
    EXPECT_EQ(PlaylistOf(c, true, &notes).size(), 3u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("more.lzh: an archive inside an archive is not opened"),
              std::string::npos);
}

// A folder of archives, as old collections come: the animations of each
// archive in its place, named through it; what is not opened is said.
TEST_F(CollectionTest, AFolderPlaysTheAnimationsOfTheArchivesInIt) {
    // One of each kind: a plain animation, two archives that hold some, one of them in a
    // subfolder, an archive without any, a kind that is not opened, and a ZIP that is cut off. The
    // last three must add a note each and not stop the rest.
    Write("set/a.esc", "a\n");
    Write("set/games.lzh", fixtures::Lzh({{"OP.ESC", "op\n"}, {"READ.ME", "r\n"}}));
    Write("set/sub/more.zip", fixtures::Zip({{"b.esc", "b\n"}, {"in.zip", "x"}}));
    Write("set/notes.zip", fixtures::Zip({{"readme.txt", "r\n"}}));
    Write("set/old.arj", "not opened");
    Write("set/broken.zip", "PK\x03\x04 cut");
    const std::string set = (dir_ / "set").string();
    std::vector<std::string> notes;
    std::vector<std::string> words, shown, members;
    for (const CollectionItem& item : AnimationsOf(List(set), false, &notes)) {
        words.push_back(item.word);
        shown.push_back(item.shown);
        members.push_back(item.member);
    }
    // The word is what OpenAnimation takes: the full path, with "::" and the member for something
    // inside an archive. The shown form is the same without the folder's path in front.
    EXPECT_EQ(words, (std::vector<std::string>{set + "/a.esc", set + "/games.lzh::OP.ESC",
                                               set + "/sub/more.zip::b.esc"}));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"a.esc", "games.lzh::OP.ESC", "sub/more.zip::b.esc"}));
    EXPECT_EQ(members, shown);
    // The archive inside more.zip is not among the three notes, since only .ESC members were asked
    // for. An ASSERT guards the indexing below.
    ASSERT_EQ(notes.size(), 3u) << testing::PrintToString(notes);
    // rfind with position 0 asks whether the note starts with this text; the reason after the path
    // is left open.
    EXPECT_EQ(notes[0].rfind(set + "/broken.zip: ", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1], set + "/notes.zip: an archive with no .ESC file in it");
    EXPECT_EQ(notes[2], set + "/old.arj: an archive of a kind that is not opened");
    // Every member opens by its word; with all the readme comes too, and the
    // archive inside an archive is said.
    for (const std::string& word : words) {
        // EXPECT and the check for null let the loop try the other words after one fails.
        std::string error;
        TextStream* s = OpenAnimation(word, Lock::None, &error);
        EXPECT_NE(s, nullptr) << word << ": " << error;
        if (s != nullptr) CloseTextStream(s);
    }
    notes.clear();
    // The three animations plus READ.ME and the readme.txt of notes.zip, which now has something
    // to give.
    EXPECT_EQ(AnimationsOf(List(set), true, &notes).size(), 5u);
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        set + "/sub/more.zip::in.zip: an archive inside an archive is not opened"),
              notes.end())
        << testing::PrintToString(notes);
    // The playlist's captions name the folder, the archive and the member.
    const std::vector<PlaylistItem> items = PlaylistOfSources({set}, false, nullptr);
    ASSERT_EQ(items.size(), 3u);
    // The caption starts with the folder's own name, "set/", which the shown names above do not
    // have; the path stays complete so that it can be opened.
    EXPECT_EQ(items[1].shown, "set/games.lzh::OP.ESC");
    EXPECT_EQ(items[1].path, set + "/games.lzh::OP.ESC");
}

// The stored text has CR LF and a 1A byte. The stream must give LF alone and end at the 1A, so "
// hidden" never appears.
TEST_F(CollectionTest, AMemberPlaysFromMemoryWhileTheArchiveIsLocked) {
    const std::string zip =
        Write("play.zip", fixtures::Zip({{"a.esc", "line 1\r\nline 2\x1a hidden"}}));
    std::string error;
    TextStream* s = OpenAnimation(zip + "::a.esc", Lock::Exclusive, &error);
    ASSERT_NE(s, nullptr) << error;
    // flock belongs to the open file, not to the process, so a second open in this same process
    // meets the lock as another program would. The lock is advisory, which is why the open itself
    // succeeds.
    const int other = ::open(zip.c_str(), O_RDONLY);
    // LOCK_NB makes the call fail at once; without it the test would wait for a lock that it holds
    // itself.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    // Another player is refused while it is held.
    EXPECT_EQ(OpenAnimation(zip + "::a.esc", Lock::Exclusive, &error), nullptr);
    EXPECT_EQ(error, "another program holds it locked");
    EXPECT_EQ(Drain(s), "line 1\nline 2");
    // A second pass must give the same text, line ends and end mark treated alike.
    RewindTextStream(s);
    EXPECT_EQ(Drain(s), "line 1\nline 2");
    CloseTextStream(s);
    // Closing the stream must give up the lock, so the same request that failed above now
    // succeeds.
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    // A file whose own name has "::" in it is that file.
    const std::string odd = Write("odd.zip::a.esc", "the file\n");
    // The whole word is tried as a file name before "::" is taken as a separator, or this file
    // could not be opened at all.
    s = OpenAnimation(odd, Lock::None, &error);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Drain(s), "the file\n");
    CloseTextStream(s);
    EXPECT_EQ(OpenAnimation(zip + "::missing.esc", Lock::None, &error), nullptr);
    EXPECT_EQ(error, "the archive holds no member of that name");
    // The inner archive is well formed and does hold X.ESC, so the refusal can only come from the
    // nesting.
    const std::string outer =
        Write("outer.zip", fixtures::Zip({{"INNER.LZH", fixtures::Lzh({{"X.ESC", "x\n"}})}}));
    EXPECT_EQ(OpenAnimation(outer + "::INNER.LZH::X.ESC", Lock::None, &error), nullptr);
    EXPECT_EQ(error, "an archive inside an archive is not opened");
}

// The limit itself is still allowed: all but 10 bytes, then those 10, fill it exactly, and 1 more
// is refused. The refused charge must not be counted, so used stays at the limit.
TEST(ExpansionBudget, RefusesPastTheLimit) {
    ExpansionBudget budget;
    std::string error;
    EXPECT_TRUE(ChargeExpansion(&budget, kMaxBatchBytes - 10, &error));
    EXPECT_TRUE(ChargeExpansion(&budget, 10, &error));
    EXPECT_FALSE(ChargeExpansion(&budget, 1, &error));
    EXPECT_EQ(error, "the batch would expand past 4 GiB; the rest is not read");
    EXPECT_EQ(budget.used.load(), kMaxBatchBytes);
}

}  // namespace
