// ZIP, 7z and tar archives through libarchive. Names come as their bytes:
// a ZIP name without the UTF-8 flag as stored (Shift_JIS on the old
// systems), one with the flag, a 7z name and a pax name as UTF-8. For the
// latter libarchive converts to the locale's character set, so it reads with
// a UTF-8 locale on the reading thread, whatever the program's locale is.
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "collection/archive_formats.h"
#include "text/display_name.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// The UTF-8 locale on this thread while an archive is read.
class Utf8Locale {
public:
    Utf8Locale() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
    }
    ~Utf8Locale() {
        if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

struct Reader {
    Utf8Locale locale;
    archive* a = archive_read_new();

    explicit Reader(const ArchiveInput& in) {
        if (a == nullptr) return;
        archive_read_support_format_zip(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        archive_read_support_filter_all(a);
        int status;
        if (in.fd >= 0) {
            ::lseek(in.fd, 0, SEEK_SET);
            status = archive_read_open_fd(a, in.fd, kChunkBytes);
        } else {
            status = archive_read_open_memory(a, in.data, in.size);
        }
        if (status != ARCHIVE_OK) {
            error = archive_error_string(a) != nullptr ? archive_error_string(a)
                                                       : "it is cut off or damaged";
            archive_read_free(a);
            a = nullptr;
        }
    }
    ~Reader() {
        if (a != nullptr) archive_read_free(a);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::string error = "out of memory";
};

std::string ErrorOf(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "it is cut off or damaged";
}

// The next header: ARCHIVE_OK (also after a warning), ARCHIVE_EOF, or
// ARCHIVE_FATAL with the reason in *error.
int NextHeader(archive* a, archive_entry** entry, std::string* error) {
    for (int retries = 0;; ++retries) {
        const int status = archive_read_next_header(a, entry);
        if (status == ARCHIVE_OK || status == ARCHIVE_WARN) return ARCHIVE_OK;
        if (status == ARCHIVE_EOF) return ARCHIVE_EOF;
        if (status != ARCHIVE_RETRY || retries == 3) {
            *error = ErrorOf(a);
            return ARCHIVE_FATAL;
        }
    }
}

std::string NameOf(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) name = archive_entry_pathname_utf8(entry);
    return name != nullptr ? name : "";
}

}  // namespace

bool ListOtherArchive(const ArchiveInput& in, std::vector<Member>* members,
                      std::vector<std::string>* problems, std::string* error) {
    Reader r(in);
    if (r.a == nullptr) {
        *error = r.error;
        return false;
    }
    size_t index = 0;
    std::string last;
    for (;; ++index) {
        archive_entry* entry;
        std::string reason;
        const int status = NextHeader(r.a, &entry, &reason);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            if (index == 0) {
                *error = reason;
                return false;
            }
            problems->push_back((last.empty()
                                     ? "the rest of the archive cannot be read: "
                                     : "what follows '" + ShownName(last) + "' cannot be read: ") +
                                reason);
            break;
        }
        const std::string name = NameOf(entry);
        last = name;
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        if (name.empty()) {
            problems->emplace_back("a member without a name is left out");
            continue;
        }
        Member m;
        m.name = name;
        m.shown = ShownName(name);
        m.entry = index;
        if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0) {
            m.size = static_cast<uint64_t>(archive_entry_size(entry));
        } else {
            // A size that only the data tell: count them, up to the limit.
            char chunk[kChunkBytes];
            la_ssize_t n;
            while ((n = archive_read_data(r.a, chunk, sizeof chunk)) > 0 &&
                   m.size <= kMaxMemberBytes)
                m.size += static_cast<uint64_t>(n);
        }
        members->push_back(std::move(m));
    }
    return true;
}

bool ReadOtherMember(const ArchiveInput& in, const Member& member, std::vector<uint8_t>* bytes,
                     std::string* error, uint64_t limit) {
    Reader r(in);
    if (r.a == nullptr) {
        *error = r.error;
        return false;
    }
    archive_entry* entry = nullptr;
    for (size_t index = 0; index <= member.entry; ++index) {
        std::string reason;
        if (NextHeader(r.a, &entry, &reason) != ARCHIVE_OK) {
            *error = reason.empty() ? "the archive no longer holds it" : reason;
            return false;
        }
    }
    if (archive_entry_size_is_set(entry) != 0 &&
        static_cast<uint64_t>(archive_entry_size(entry)) > limit) {
        *error = TooLargeReason(static_cast<uint64_t>(archive_entry_size(entry)), limit);
        return false;
    }
    bytes->clear();
    // What the header says is only reserved up to a size an animation has.
    if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0)
        bytes->reserve(
            std::min<size_t>(static_cast<size_t>(archive_entry_size(entry)), size_t{16} << 20));
    uint8_t chunk[kChunkBytes];
    for (;;) {
        const la_ssize_t n = archive_read_data(r.a, chunk, sizeof chunk);
        if (n == 0) break;
        // libarchive says a bad checksum (and any other damage) here.
        if (n < 0) {
            *error = "it is damaged: " + ErrorOf(r.a);
            return false;
        }
        if (bytes->size() + static_cast<size_t>(n) > limit) {
            *error = TooLargeReason(bytes->size() + static_cast<size_t>(n), limit);
            return false;
        }
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    return true;
}

bool LooksLikeOtherArchive(const uint8_t* b, size_t count) {
    static const struct {
        const char* magic;
        size_t length;
    } kMagics[] = {
        {"PK\x03\x04", 4},
        {"PK\x05\x06", 4},          // an empty ZIP
        {"7z\xBC\xAF\x27\x1C", 6},  // 7z
        {"Rar!\x1A\x07", 6},        // RAR 4 and 5
    };
    for (const auto& m : kMagics) {
        if (count >= m.length && std::memcmp(b, m.magic, m.length) == 0) return true;
    }
    // A tar: "ustar" at 257.
    return count >= 262 && std::memcmp(b + 257, "ustar", 5) == 0;
}
