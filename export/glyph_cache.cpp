/*
 * Turns a set of glyph masks into one checksummed file and back, and tells whether the files they
 * were made from have changed. SaveGlyphCache lays the bytes out with GlyphCacheBytes and writes
 * them through an OutputFile; LoadGlyphCache reads them back through ParseGlyphCache and
 * ParseGlyphCacheBody. Loading checks only that the file is well formed: comparing the version,
 * face and renderer and calling StampsHold is left to the caller. FindGlyph and MaskOffsets then
 * lead from a code to its mask.
 */
#include "export/glyph_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/output_file.h"

namespace {

// Put writes the low byte first, so the file begins with these letters in reading order.
constexpr uint32_t kMagic = 0x31434756;  // "VGC1"
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxStamps = 4096;
constexpr int kMaxCell = 64;
// A file larger than every glyph at the largest cell is not ours.
constexpr size_t kMaxFile = size_t{64} << 20;

// FNV-1a, 64 bits: enough to tell a file that was cut or changed.
uint64_t Checksum(const uint8_t* data, size_t size) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001B3u;
    }
    return hash;
}

// Appends the lowest bytes of value, low byte first whatever the machine's own order: 0x1234 in 2
// bytes becomes 0x34, 0x12. Higher bytes are dropped.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    Put(out, text.size(), 2);
    out.insert(out.end(), text.begin(), text.end());
}

// Reads little-endian fields, failing once past the end.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Once false it stays false and Take returns 0, so a caller may read several fields and test
    // it once.
    bool ok = true;

    uint64_t Take(int bytes) {
        // at never passes size, so the subtraction cannot wrap, while adding to at could overflow.
        if (!ok || size - at < static_cast<size_t>(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t{data[at + i]} << (8 * i);
        at += static_cast<size_t>(bytes);
        return value;
    }
    std::string Text() {
        const size_t length = Take(2);
        if (!ok || length > kMaxText || size - at < length) {
            ok = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return text;
    }
};

// One byte a pixel: at 8x16 a single-byte code takes 128 bytes and a double-byte code 256. The
// parser and MaskOffsets both rely on it, so they agree on where masks lie.
size_t MaskSize(const GlyphCacheFile& cache, uint16_t code) {
    return static_cast<size_t>(GlyphCells(code)) * cache.width * cache.height;
}

}  // namespace

std::string GlyphCachePath(int width, int height, bool antialias) {
    std::string base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CACHE_HOME is to be ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    char name[64];
    // For 8x16 with antialiasing the name is /vidro/glyphs-8x16-smooth. The buffer has room for
    // the longest 32-bit numbers.
    std::snprintf(name, sizeof name, "/vidro/glyphs-%dx%d-%s", width, height,
                  antialias ? "smooth" : "sharp");
    return base + name;
}

GlyphStamp StampOf(const std::string& path) {
    GlyphStamp stamp;
    stamp.path = path;
    struct stat info {};
    // When stat fails for whatever reason, the stamp keeps exists false and zeros, so a file that
    // was missing can be recorded too, and its later appearance breaks the match.
    if (::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.size = static_cast<int64_t>(info.st_size);
        stamp.mtimeSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
        stamp.mtimeNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    }
    return stamp;
}

// Times must be equal, not merely no newer, so putting an older file in place also counts as a
// change. An empty list holds.
bool StampsHold(const std::vector<GlyphStamp>& stamps) {
    for (const GlyphStamp& kept : stamps) {
        const GlyphStamp now = StampOf(kept.path);
        if (now.exists != kept.exists || now.size != kept.size ||
            now.mtimeSeconds != kept.mtimeSeconds ||
            now.mtimeNanoseconds != kept.mtimeNanoseconds) {
            return false;
        }
    }
    return true;
}

// The order and width of the fields must match ParseGlyphCacheBody; a change to one needs the same
// change in the other.
std::vector<uint8_t> GlyphCacheBytes(const GlyphCacheFile& cache) {
    std::vector<uint8_t> out;
    Put(out, kMagic, 4);
    Put(out, static_cast<uint64_t>(cache.width), 1);
    Put(out, static_cast<uint64_t>(cache.height), 1);
    Put(out, cache.antialias ? 1 : 0, 1);
    PutText(out, cache.version);
    PutText(out, cache.face);
    PutText(out, cache.renderer);
    Put(out, cache.stamps.size(), 2);
    for (const GlyphStamp& s : cache.stamps) {
        PutText(out, s.path);
        Put(out, s.exists ? 1 : 0, 1);
        Put(out, static_cast<uint64_t>(s.size), 8);
        Put(out, static_cast<uint64_t>(s.mtimeSeconds), 8);
        Put(out, static_cast<uint64_t>(s.mtimeNanoseconds), 8);
    }
    Put(out, cache.codes.size(), 4);
    for (uint16_t code : cache.codes)
        Put(out, code, 2);
    out.insert(out.end(), cache.masks.begin(), cache.masks.end());
    // The checksum is worked out before Put appends to out, so it covers everything but itself.
    Put(out, Checksum(out.data(), out.size()), 8);
    return out;
}

// Fills a local copy and moves it out only at the end, so *cache is untouched on failure.
bool ParseGlyphCacheBody(const uint8_t* data, size_t size, GlyphCacheFile* cache) {
    Reader r{data, size};
    GlyphCacheFile c;
    if (r.Take(4) != kMagic) return false;
    c.width = static_cast<int>(r.Take(1));
    c.height = static_cast<int>(r.Take(1));
    const uint64_t antialias = r.Take(1);
    // A failed read gives 0 and is refused here as well. The upper limits also bound the mask
    // sizes added up below.
    if (c.width < 1 || c.width > kMaxCell || c.height < 1 || c.height > kMaxCell || antialias > 1)
        return false;
    c.antialias = antialias == 1;
    c.version = r.Text();
    c.face = r.Text();
    c.renderer = r.Text();
    const size_t stamps = r.Take(2);
    if (!r.ok || stamps > kMaxStamps) return false;
    for (size_t i = 0; i < stamps && r.ok; ++i) {
        GlyphStamp s;
        s.path = r.Text();
        const uint64_t exists = r.Take(1);
        s.exists = exists == 1;
        s.size = static_cast<int64_t>(r.Take(8));
        s.mtimeSeconds = static_cast<int64_t>(r.Take(8));
        s.mtimeNanoseconds = static_cast<int64_t>(r.Take(8));
        if (exists > 1) return false;
        c.stamps.push_back(std::move(s));
    }
    const size_t count = r.Take(4);
    // There are only 65536 different 16-bit codes, and each needs 2 bytes of what remains, so a
    // false count is refused before the loop.
    if (!r.ok || count > 65536 || (size - r.at) / 2 < count) return false;
    size_t masks = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto code = static_cast<uint16_t>(r.Take(2));
        // Strictly ascending order rules out duplicates and is what FindGlyph's binary search
        // depends on.
        if (i > 0 && code <= c.codes.back()) return false;
        c.codes.push_back(code);
        // At most 65536 codes of 2 * 64 * 64 bytes, which is 2^29, so the sum cannot overflow.
        masks += MaskSize(c, code);
    }
    // The masks must fill the rest exactly; spare bytes are refused like missing ones.
    if (!r.ok || size - r.at != masks) return false;
    c.masks.assign(data + r.at, data + size);
    *cache = std::move(c);
    return true;
}

bool ParseGlyphCache(const uint8_t* data, size_t size, GlyphCacheFile* cache) {
    // The lower limit keeps size - 8 from wrapping.
    if (size < 8 || size > kMaxFile) return false;
    const size_t body = size - 8;
    uint64_t kept = 0;
    for (int i = 0; i < 8; ++i)
        kept |= uint64_t{data[body + i]} << (8 * i);
    return kept == Checksum(data, body) && ParseGlyphCacheBody(data, body, cache);
}

bool LoadGlyphCache(const std::string& path, GlyphCacheFile* cache) {
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    struct stat info {};
    // Asks the open file rather than the path, so the size belongs to the file being read even if
    // another is renamed over it.
    bool ok = ::fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= kMaxFile;
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        // The extra fgetc must meet the end, which refuses a file that has grown since fstat.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    return ok && ParseGlyphCache(bytes.data(), bytes.size(), cache);
}

bool SaveGlyphCache(const std::string& path, const GlyphCacheFile& cache) {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    // The folder and, for a missing ~/.cache, the one above it.
    const std::string folder = path.substr(0, slash);
    const size_t up = folder.rfind('/');
    // The result is ignored: if the parent is really missing, making the folder itself fails next.
    // For a folder such as /x, up is 0 and there is no parent to make.
    if (up != std::string::npos && up > 0) ::mkdir(folder.substr(0, up).c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const std::vector<uint8_t> bytes = GlyphCacheBytes(cache);
    OutputFile out;
    if (BeginOutput(out, path) && WriteOutput(out, bytes.data(), bytes.size()) &&
        CommitOutput(out)) {
        return true;
    }
    AbandonOutput(out);
    return false;
}

// Narrows to the first code not below the one sought, then tests it for equality. With codes 65,
// 66 and 0x8140, seeking 66 ends at index 1; seeking 67 ends at index 2, which differs, so the
// result is -1.
int FindGlyph(const GlyphCacheFile& cache, uint16_t code) {
    size_t low = 0, high = cache.codes.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (cache.codes[middle] < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < cache.codes.size() && cache.codes[low] == code ? static_cast<int>(low) : -1;
}

// A running sum, as masks differ in width: at 8x16 the codes 65, 0x8140 and 0x8141 start at 0, 128
// and 384.
std::vector<size_t> MaskOffsets(const GlyphCacheFile& cache) {
    std::vector<size_t> offsets(cache.codes.size());
    size_t at = 0;
    for (size_t i = 0; i < cache.codes.size(); ++i) {
        offsets[i] = at;
        at += MaskSize(cache, cache.codes[i]);
    }
    return offsets;
}
