/*
 * Lists sources one after another, sizes and names going to standard output and complaints to
 * standard error, so that the listing can be piped on alone. Each source takes one of three
 * routes: a member word looked up in its archive, a plain file measured by stat, or a folder or
 * archive opened as a collection. The routes share the counters members, bytes and failed, from
 * which the summary and the exit status come. A source that fails is counted and the next one is
 * tried.
 */
#include "cli/list_sources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "collection/collection.h"
#include "collection/open_animation.h"
#include "text/display_name.h"

namespace {

std::string Count(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int ListSources(const std::vector<std::string>& sources) {
    uint64_t members = 0, bytes = 0, failed = 0;
    for (const std::string& source : sources) {
        struct stat info;
        // ARCHIVE::MEMBER, as the listing names members, lists that member.
        std::string archive, name;
        if (SplitMemberWord(source, &archive, &name)) {
            Collection c;
            std::string error;
            const Member* m = nullptr;
            // m stays null both when the archive does not open and when it lacks the member, so
            // the one test below counts either failure once.
            if (!OpenCollection(archive, &c, &error)) {
                std::fprintf(stderr, "vidro: cannot open '%s': %s\n", archive.c_str(),
                             error.c_str());
            } else if ((m = FindMember(c, name)) == nullptr) {
                std::fprintf(stderr, "vidro: '%s' holds no member named '%s'\n", archive.c_str(),
                             name.c_str());
            }
            if (m == nullptr) {
                ++failed;
                continue;
            }
            std::printf("%" PRIu64 "\t%s\n", m->size, MemberWord(c, *m, true).c_str());
            ++members;
            bytes += m->size;
            continue;
        }
        if (::stat(source.c_str(), &info) != 0) {
            std::fprintf(stderr, "vidro: cannot open '%s': %s\n", source.c_str(),
                         std::strerror(errno));
            ++failed;
            continue;
        }
        if (KindOfSource(source) == SourceKind::File) {
            const uint64_t size = static_cast<uint64_t>(info.st_size);
            std::printf("%" PRIu64 "\t%s\n", size, DisplayName(source).c_str());
            ++members;
            bytes += size;
            continue;
        }
        Collection c;
        std::string error;
        if (!OpenCollection(source, &c, &error)) {
            std::fprintf(stderr, "vidro: cannot open '%s': %s\n", source.c_str(), error.c_str());
            ++failed;
            continue;
        }
        for (const Member& m : c.members) {
            std::printf("%" PRIu64 "\t%s\n", m.size, MemberWord(c, m, true).c_str());
            ++members;
            bytes += m.size;
            // Only a notice: the inner archive is already listed and counted as a member, and
            // failed is left alone.
            if (m.archive && c.kind == SourceKind::Archive) {
                std::fprintf(stderr, "vidro: %s: an archive inside an archive is not opened\n",
                             MemberWord(c, m, true).c_str());
            }
        }
        for (const std::string& problem : c.problems)
            std::fprintf(stderr, "vidro: '%s': %s\n", source.c_str(), problem.c_str());
        // However many problems a source has, it adds one to failed, and the members listed from
        // it stay in the totals.
        if (!c.problems.empty()) ++failed;
    }
    // Flushing first brings out an error that buffered text would still hide; ferror also catches
    // one from an earlier printf.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vidro: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    std::string summary = Count(members, "file", "files") + ", " + Count(bytes, "byte", "bytes") +
                          " in " + Count(sources.size(), "source", "sources");
    if (failed > 0) {
        summary += "; " + Count(failed, "source", "sources") + " could not be read whole";
    }
    std::fprintf(stderr, "%s\n", summary.c_str());
    return failed > 0 ? 1 : 0;
}
