// LZH, LHA, LZS and PMA archives through liblhasa. liblhasa decodes every
// method the old archivers wrote; the names are taken from the headers'
// own bytes, since liblhasa lower-cases old upper-case names and splits a
// Shift_JIS character whose second byte is a backslash.
#include <lhasa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "collection/archive_formats.h"
#include "text/display_name.h"
#include "text/shift_jis.h"

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

// liblhasa's input: a buffered descriptor or memory. pos counts the bytes
// of the archive consumed, skips included, so that a skip past the end
// shows.
struct LzhSource {
    ArchiveInput in;
    uint64_t pos = 0;
    bool failed = false;  // a read error
    uint8_t buffer[kBufferBytes];
    size_t bufferStart = 0;  // bytes of buffer not yet handed out
    size_t bufferEnd = 0;
};

size_t Fill(LzhSource* s, uint8_t* at, size_t want) {
    if (s->in.fd < 0) {
        const size_t available = s->pos < s->in.size ? s->in.size - s->pos : 0;
        const size_t n = std::min(want, available);
        if (n > 0) std::memcpy(at, s->in.data + s->pos, n);
        return n;
    }
    size_t done = 0;
    while (done < want) {
        if (s->bufferStart == s->bufferEnd) {
            ssize_t n;
            do {
                n = ::read(s->in.fd, s->buffer, sizeof s->buffer);
            } while (n < 0 && errno == EINTR);
            if (n < 0) s->failed = true;
            if (n <= 0) break;
            s->bufferStart = 0;
            s->bufferEnd = static_cast<size_t>(n);
        }
        const size_t n = std::min(want - done, s->bufferEnd - s->bufferStart);
        std::memcpy(at + done, s->buffer + s->bufferStart, n);
        s->bufferStart += n;
        done += n;
    }
    return done;
}

int ReadCallback(void* handle, void* buf, size_t length) {
    auto* s = static_cast<LzhSource*>(handle);
    const size_t n = Fill(s, static_cast<uint8_t*>(buf), length);
    if (s->failed) return -1;
    s->pos += n;
    return static_cast<int>(n);
}

int SkipCallback(void* handle, size_t bytes) {
    auto* s = static_cast<LzhSource*>(handle);
    if (s->in.fd >= 0) {
        const size_t buffered = s->bufferEnd - s->bufferStart;
        if (bytes <= buffered) {
            s->bufferStart += bytes;
        } else {
            s->bufferStart = s->bufferEnd = 0;
            if (::lseek(s->in.fd, static_cast<off_t>(bytes - buffered), SEEK_CUR) < 0) return 0;
        }
    }
    s->pos += bytes;
    return 1;
}

void CloseCallback(void*) {}

const LHAInputStreamType kSourceType = {ReadCallback, SkipCallback, CloseCallback};

// An open reader over a source, freed on every way out.
struct Reader {
    LzhSource* source;
    LHAInputStream* stream = nullptr;
    LHAReader* reader = nullptr;

    explicit Reader(const ArchiveInput& in) : source(new LzhSource) {
        source->in = in;
        if (in.fd >= 0) ::lseek(in.fd, 0, SEEK_SET);
        stream = lha_input_stream_new(&kSourceType, source);
        if (stream != nullptr) reader = lha_reader_new(stream);
        if (reader != nullptr) lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
    }
    ~Reader() {
        if (reader != nullptr) lha_reader_free(reader);
        if (stream != nullptr) lha_input_stream_free(stream);
        delete source;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

uint16_t Crc16(uint16_t crc, const uint8_t* data, size_t count) {
    static const auto table = [] {
        struct {
            uint16_t at[256];
        } t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? (c >> 1) ^ 0xA001 : c >> 1;
            t.at[i] = static_cast<uint16_t>(c);
        }
        return t;
    }();
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table.at[(crc ^ data[i]) & 0xFF]);
    return crc;
}

// Folder separators of the old systems become "/": a backslash (unless it
// is the second byte of a Shift_JIS character) and the byte FF.
std::string WithSlashes(const std::string& name) {
    const bool utf8 = IsValidUtf8(name);
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<uint8_t>(name[i]);
        if (!utf8 && IsLeadByte(b) && i + 1 < name.size()) {
            out += name[i];
            out += name[++i];
        } else if (b == '\\' || b == 0xFF) {
            out += '/';
        } else {
            out += name[i];
        }
    }
    return out;
}

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The stored name from the raw header of levels 0 to 2: the base name of
// levels 0 and 1, then the extended headers' file name (1) and folder (2).
// False when the header is not laid out as expected.
bool RawName(const LHAFileHeader* h, std::string* name) {
    const uint8_t* raw = h->raw_data;
    const size_t size = h->raw_data_len;
    if (raw == nullptr || h->header_level > 2) return false;
    std::string file, folder;
    size_t ext;  // where the size of the first extended header is
    if (h->header_level < 2) {
        if (size < 22 || 22u + raw[21] > size) return false;
        file.assign(reinterpret_cast<const char*>(raw + 22), raw[21]);
        ext = 22u + raw[21] + 3;  // the CRC, then the system's byte
        if (h->header_level == 0) ext = size;
    } else {
        ext = 24;
    }
    while (ext + 2 <= size) {
        const size_t length = Word(raw + ext);
        if (length == 0) break;
        const size_t at = ext + 2;
        if (length < 3 || at + length > size) return false;
        const uint8_t type = raw[at];
        const std::string data(reinterpret_cast<const char*>(raw + at + 1), length - 3);
        if (type == 0x01) file = data;
        if (type == 0x02) folder = data;
        ext = at + length - 2;
    }
    if (file.empty()) return false;
    std::string whole = WithSlashes(folder);
    if (!whole.empty() && whole.back() != '/') whole += '/';
    *name = whole + WithSlashes(file);
    return true;
}

std::string LhasaName(const LHAFileHeader* h) {
    std::string name = h->path != nullptr ? h->path : "";
    if (h->filename != nullptr) name += h->filename;
    return name;
}

bool IsRegular(const LHAFileHeader* h) {
    return std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) != 0 &&
           h->symlink_target == nullptr;
}

}  // namespace

bool ListLzhArchive(const ArchiveInput& in, std::vector<Member>* members,
                    std::vector<std::string>* problems, std::string* error) {
    Reader r(in);
    if (r.reader == nullptr) {
        *error = "out of memory";
        return false;
    }
    uint64_t archiveSize = in.size;
    struct stat info;
    if (in.fd >= 0)
        archiveSize = ::fstat(in.fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    size_t entry = 0;
    std::string last;         // the last member read, for the message on damage
    uint64_t nextHeader = 0;  // where the header after it starts
    for (LHAFileHeader* h; (h = lha_reader_next_file(r.reader)) != nullptr; ++entry) {
        std::string name;
        if (!RawName(h, &name)) name = LhasaName(h);
        last = name;
        nextHeader = r.source->pos + h->compressed_length;
        if (!IsRegular(h)) continue;
        // The member's data lie behind its header; an archive that ends
        // inside them cannot give it whole. It is listed as its header
        // says, and reading it says what is missing.
        if (nextHeader > archiveSize) {
            problems->push_back("'" + ShownName(name) + "' is cut off: the archive ends inside it");
        }
        Member m;
        m.name = name;
        m.shown = ShownName(name);
        m.size = h->length;
        m.entry = entry;
        members->push_back(std::move(m));
    }
    // The archive ends at its end, or at a 0 byte where a header would
    // start; anything else there is a header that cannot be read.
    uint8_t mark = 0;
    if (nextHeader < archiveSize) {
        if (in.fd >= 0) {
            if (::pread(in.fd, &mark, 1, static_cast<off_t>(nextHeader)) != 1) mark = 1;
        } else {
            mark = in.data[nextHeader];
        }
    }
    if (r.source->failed) {
        problems->push_back("a read error stopped the listing");
    } else if (mark != 0 && nextHeader < archiveSize) {
        if (entry == 0) {
            uint8_t head[7] = {};
            const size_t n = std::min<uint64_t>(sizeof head, archiveSize);
            if (in.fd >= 0 ? ::pread(in.fd, head, n, 0) != static_cast<ssize_t>(n)
                           : (std::memcpy(head, in.data, n), false)) {
                problems->push_back("a read error stopped the listing");
            } else if (!LooksLikeLzh(head, n)) {
                *error = "not an LZH archive";
                return false;
            }
            problems->push_back("its first header cannot be read; nothing of it is listed");
        } else {
            problems->push_back("the header after '" + ShownName(last) +
                                "' cannot be read; the rest of the archive is not listed");
        }
    }
    return true;
}

bool ReadLzhMember(const ArchiveInput& in, const Member& member, std::vector<uint8_t>* bytes,
                   std::string* error, uint64_t limit) {
    Reader r(in);
    if (r.reader == nullptr) {
        *error = "out of memory";
        return false;
    }
    LHAFileHeader* h = nullptr;
    for (size_t entry = 0; entry <= member.entry; ++entry) {
        h = lha_reader_next_file(r.reader);
        if (h == nullptr) {
            *error = "the archive no longer holds it";
            return false;
        }
    }
    if (h->length > limit) {
        *error = TooLargeReason(h->length, limit);
        return false;
    }
    // A method this liblhasa has no decoder for (-lh2- and -lh3- in the
    // lhasa 0.3.1 of Debian 12) would read as nothing: it is said for what
    // it is, not as damage.
    if (h->length > 0 && lha_decoder_for_name(h->compress_method) == nullptr) {
        *error = std::string("it is packed by the method ") + h->compress_method +
                 ", which this system's liblhasa cannot unpack";
        return false;
    }
    bytes->clear();
    // What the header says is only reserved up to a size an animation has.
    bytes->reserve(std::min<size_t>(h->length, size_t{16} << 20));
    uint8_t chunk[kBufferBytes];
    uint16_t crc = 0;
    for (size_t n; (n = lha_reader_read(r.reader, chunk, sizeof chunk)) > 0;) {
        if (bytes->size() + n > h->length) break;
        crc = Crc16(crc, chunk, n);
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    if (bytes->size() != h->length) {
        *error = "it is damaged: " + std::to_string(bytes->size()) + " of its " +
                 std::to_string(h->length) + " bytes could be read";
        return false;
    }
    if (crc != h->crc) {
        *error = "it is damaged: its CRC does not match";
        return false;
    }
    return true;
}

bool LooksLikeLzh(const uint8_t* b, size_t count) {
    // The method at bytes 2 to 6: "-lh5-", "-lz4-", "-pm1-" and the like.
    return count >= 7 && b[2] == '-' && b[6] == '-' &&
           ((b[3] == 'l' && (b[4] == 'h' || b[4] == 'z')) || (b[3] == 'p' && b[4] == 'm'));
}
