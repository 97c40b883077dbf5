// libFuzzer targets for the two archive readers: arbitrary bytes listed as an
// LZH archive (lzh_fuzzer) or as a ZIP, 7z or tar archive (zip_fuzzer), and
// every member listed read back, as playing it would. Besides the
// sanitizers' checks, what the layer promises of hostile archives holds: a
// shown name prints no control character, its output path stays inside the
// output folder, and no read hands back more than it allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "collection/archive_formats.h"
#include "collection/output_path.h"

namespace {

// Members are read up to this, so that a small input cannot make the fuzzer
// decode 256 MiB.
constexpr uint64_t kFuzzMemberBytes = 1 << 20;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckName(const Member& m) {
    for (const char c : m.shown) {
        const auto b = static_cast<unsigned char>(c);
        Check(b >= 0x20 && b != 0x7F);
    }
    const std::string path = SafeOutputPath(m.shown);
    Check(!path.empty() && path[0] != '/');
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        Check(!part.empty() && part != "." && part != "..");
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArchiveInput in;
    in.data = data;
    in.size = size;
    std::vector<Member> members;
    std::vector<std::string> problems;
    std::string error;
#ifdef VIDRO_FUZZ_LZH
    const bool listed = ListLzhArchive(in, &members, &problems, &error);
#else
    const bool listed = ListOtherArchive(in, &members, &problems, &error);
#endif
    Check(listed || members.empty());
    for (size_t i = 0; i < members.size() && i < 64; ++i) {
        CheckName(members[i]);
        std::vector<uint8_t> bytes;
#ifdef VIDRO_FUZZ_LZH
        const bool read = ReadLzhMember(in, members[i], &bytes, &error, kFuzzMemberBytes);
#else
        const bool read = ReadOtherMember(in, members[i], &bytes, &error, kFuzzMemberBytes);
#endif
        Check(bytes.size() <= kFuzzMemberBytes);
        Check(read || !error.empty());
    }
    return 0;
}
