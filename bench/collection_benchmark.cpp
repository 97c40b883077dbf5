// Archives: listing one of 1,000 members, and the first picture of a member
// against the member's decompression alone.
//
//   List/lzh, List/zip        OpenCollection of a 1,000-member archive (the
//                             LZH with stored members, the ZIP deflated)
//   Decompress/...            ReadMember of one member of an archive already
//                             listed: the archive opened, the member found
//                             and decoded, its checksum checked
//   FirstPicture/...          what the player does for ARCHIVE::MEMBER up to
//                             its first picture: OpenAnimation (list, find,
//                             decode, check), then the start string and the
//                             first tick's two lines on a reset screen
// Members: a 1 MB synthetic animation deflated in a ZIP, and the corpus's
// 1.2 MB text in -lh5- (lha213__lh5_long.lzh) when ../shared/corpus exists.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/animation_generator.h"
#include "bench/play_memory.h"
#include "collection/collection.h"
#include "collection/open_animation.h"
#include "interpreter/interpret_line.h"
#include "playback/text_stream.h"
#include "screen/screen_model.h"
#include "tests/collection/archive_fixtures.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("vidro-collection-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// A ZIP of deflated members written by libarchive.
void WriteZip(const std::string& path, const std::vector<fixtures::Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.c_str());
    for (const fixtures::Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a, entry);
        archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

std::vector<fixtures::Entry> ThousandMembers() {
    std::vector<fixtures::Entry> entries;
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SET%02d/ANIM%04d.ESC", i / 100, i);
        entries.emplace_back(name, GenerateAnimation(static_cast<uint64_t>(i), 2048));
    }
    return entries;
}

const std::string& ListedLzh() {
    static const std::string path = [] {
        const std::string p = Folder() + "/thousand.lzh";
        fixtures::WriteFile(p, fixtures::Lzh(ThousandMembers()));
        return p;
    }();
    return path;
}

const std::string& ListedZip() {
    static const std::string path = [] {
        const std::string p = Folder() + "/thousand.zip";
        WriteZip(p, ThousandMembers());
        return p;
    }();
    return path;
}

// ARCHIVE::MEMBER of the member played: 0 the ZIP, 1 the corpus's LZH.
std::string MemberWord(int which) {
    if (which == 0) {
        static const std::string path = [] {
            const std::string p = Folder() + "/one.zip";
            WriteZip(p, {fixtures::Entry("ANIM.ESC", GenerateAnimation(7, 1 << 20))});
            return p;
        }();
        return path + "::ANIM.ESC";
    }
    const std::string path = "../shared/corpus/archives/lha213__lh5_long.lzh";
    return std::filesystem::exists(path) ? path + "::LONG.TXT" : "";
}

void BM_List(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? ListedLzh() : ListedZip();
    size_t members = 0;
    for (auto _ : state) {
        Collection c;
        std::string error;
        if (!OpenCollection(path, &c, &error)) state.SkipWithError(error.c_str());
        members = c.members.size();
    }
    state.counters["members"] = static_cast<double>(members);
    state.SetLabel(state.range(0) == 0 ? "lzh" : "zip");
}
BENCHMARK(BM_List)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state) {
    const std::string word = MemberWord(static_cast<int>(state.range(0)));
    std::string archive, name, error;
    Collection c;
    if (word.empty() || !SplitMemberWord(word, &archive, &name) ||
        !OpenCollection(archive, &c, &error) || FindMember(c, name) == nullptr) {
        state.SkipWithError("no such member");
        return;
    }
    const Member& m = *FindMember(c, name);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        if (!ReadMember(c, m, &bytes, &error)) state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(state.range(0) == 0 ? "zip deflate 1 MB" : "lzh -lh5- 1.2 MB");
}
BENCHMARK(BM_Decompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FirstPicture(benchmark::State& state) {
    const std::string word = MemberWord(static_cast<int>(state.range(0)));
    if (word.empty()) {
        state.SkipWithError("no such member");
        return;
    }
    UseHeadlessPlayback();
    for (auto _ : state) {
        std::string error;
        TextStream* s = OpenAnimation(word, Lock::Exclusive, &error);
        if (s == nullptr) {
            state.SkipWithError(error.c_str());
            break;
        }
        ResetScreenModel();
        InterpretLine(nullptr, kStartString);
        const char* line;
        for (int i = 0, n; i < 2 && (n = NextTextLine(s, &line)) >= 0; ++i)
            InterpretLine(nullptr, line, static_cast<size_t>(n));
        CloseTextStream(s);
    }
    state.SetLabel(state.range(0) == 0 ? "zip deflate 1 MB" : "lzh -lh5- 1.2 MB");
}
BENCHMARK(BM_FirstPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
