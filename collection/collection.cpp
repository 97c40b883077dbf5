/*
 * Turns a path into a sorted list of members and later reads single members into memory. FormatOf
 * chooses between the two archive readers, while folders are walked and read here directly. A
 * Collection keeps its path but neither an open file nor the format, so ReadMember opens and
 * examines an archive again unless it is handed a descriptor. OpenCollection has to fill the
 * Collection first; PlaylistOf and MemberWord then work on that list alone. Failures come back as
 * false with a reason in *error, and partial ones as sentences in problems.
 */
#include "collection/collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "collection/archive_formats.h"
#include "text/display_name.h"
#include "text/natural_order.h"

namespace {

// Only the letters of name are folded, so ending must be given in lower case: "A.LZH" matches
// ".lzh", but nothing with a capital would match ".LZH". The folding is plain ASCII and does not
// depend on the locale.
bool EndsWithNoCase(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != ending[i]) return false;
    }
    return true;
}

bool EndsWithAny(const std::string& name, std::initializer_list<const char*> endings) {
    return std::any_of(endings.begin(), endings.end(),
                       [&](const char* e) { return EndsWithNoCase(name, e); });
}

// The first bytes of a file, for telling what it is.
size_t Peek(int fd, uint8_t* bytes, size_t count) {
    // pread leaves the file's offset alone, so a reader that uses the descriptor afterwards is not
    // disturbed. Short reads are continued; the end of the file or an error returns what was read
    // so far.
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes + done, count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

enum class Format { None, Lzh, Other };

// The name's ending decides before the content: a file named .zip goes to the libarchive reader
// whatever its bytes are. Only other names cost a read.
Format FormatOf(const std::string& path, int fd) {
    if (HasLzhName(path)) return Format::Lzh;
    if (HasOtherArchiveName(path)) return Format::Other;
    // 262 bytes reach just far enough for the tar check, which compares 5 bytes at offset 257.
    uint8_t head[262];
    const size_t n = Peek(fd, head, sizeof head);
    if (LooksLikeLzh(head, n)) return Format::Lzh;
    if (LooksLikeOtherArchive(head, n)) return Format::Other;
    return Format::None;
}

// Different stored names can have the same shown form; the stable sort keeps such members in the
// order they were listed.
void SortMembers(std::vector<Member>* members) {
    std::stable_sort(members->begin(), members->end(), [](const Member& a, const Member& b) {
        return NaturalLess(a.shown, b.shown);
    });
}

bool ListFolder(const std::string& path, Collection* out, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::recursive_directory_iterator it(path, code);
    if (code) {
        *error = code.message();
        return false;
    }
    const fs::path root(path);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(code)) {
        if (code) {
            // The walk cannot go on past a folder it cannot read.
            out->problems.push_back("a folder in it cannot be read (" + code.message() +
                                    "); what follows is not listed");
            break;
        }
        // This code is separate from the walk's own, so an entry whose type cannot be found out is
        // skipped without ending the walk.
        std::error_code statCode;
        // A link to a file counts as the file; links to folders are not
        // followed, so the walk stays inside the folder and ends.
        if (!it->is_regular_file(statCode)) continue;
        Member m;
        // The name is relative to the folder: "b/c.esc" for a/b/c.esc under a. ReadMember joins it
        // to the collection's path again.
        m.name = it->path().lexically_relative(root).generic_string();
        m.shown = ShownName(m.name);
        m.size = it->file_size(statCode);
        m.archive = HasArchiveName(m.name);
        out->members.push_back(std::move(m));
    }
    return true;
}

// An archive's file, open for reading; closed when it goes.
struct OpenFile {
    int fd;
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// Borrows fd and leaves closing it to the caller. A format of None would go to libarchive too, so
// OpenCollection rules it out before calling.
bool ListArchive(int fd, const std::string& path, Collection* out, std::string* error) {
    const Format format = FormatOf(path, fd);
    ArchiveInput in;
    in.fd = fd;
    const bool ok = format == Format::Lzh
                        ? ListLzhArchive(in, &out->members, &out->problems, error)
                        : ListOtherArchive(in, &out->members, &out->problems, error);
    for (Member& m : out->members)
        m.archive = HasArchiveName(m.name);
    return ok;
}

}  // namespace

bool HasLzhName(const std::string& name) {
    return EndsWithAny(name, {".lzh", ".lha", ".lzs", ".pma"});
}

bool HasOtherArchiveName(const std::string& name) {
    return EndsWithAny(name, {".zip", ".7z", ".tar", ".tgz", ".tar.gz", ".tbz2", ".tar.bz2", ".txz",
                              ".tar.xz", ".rar"});
}

// FormatOf does not look at the further endings here; they only mark members as archives, which
// PlaylistOf then leaves out.
bool HasArchiveName(const std::string& name) {
    return HasLzhName(name) || HasOtherArchiveName(name) ||
           EndsWithAny(name, {".arj", ".zoo", ".cab", ".gz", ".bz2", ".xz", ".z", ".lzma", ".zst",
                              ".arc", ".pak"});
}

std::string ShownName(const std::string& name) {
    std::string shown = DisplayName(name);
    std::string out;
    out.reserve(shown.size());
    // Bytes of a multi-byte UTF-8 character are all 0x80 or higher, so the first test cannot hit
    // part of one. The C1 controls are the pairs C2 80 to C2 9F: C2 85 becomes a single "?", while
    // C2 A9 passes unchanged.
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto b = static_cast<unsigned char>(shown[i]);
        if (b < 0x20 || b == 0x7F) {
            out += '?';
        } else if (b == 0xC2 && i + 1 < shown.size() &&
                   static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
            out += '?';  // U+0080 to U+009F
            ++i;
        } else {
            out += shown[i];
        }
    }
    return out;
}

// A limit of 1 MiB or more is given in whole MiB, rounded down, so 268435456 reads "256 MiB"; a
// smaller one is given in bytes.
std::string TooLargeReason(uint64_t size, uint64_t limit) {
    return "it is too large to play: " + std::to_string(size) + " bytes, more than " +
           (limit >= (1u << 20) ? std::to_string(limit >> 20) + " MiB"
                                : std::to_string(limit) + " bytes");
}

SourceKind KindOfSource(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return SourceKind::File;
    if (S_ISDIR(info.st_mode)) return SourceKind::Folder;
    // Pipes and devices are settled before the open below, since opening a pipe for reading can
    // block until something writes to it.
    if (!S_ISREG(info.st_mode)) return SourceKind::File;
    OpenFile file(path);
    // Without the content, the name's ending is all that is left to judge by.
    if (file.fd < 0)
        return HasLzhName(path) || HasOtherArchiveName(path) ? SourceKind::Archive
                                                             : SourceKind::File;
    return FormatOf(path, file.fd) != Format::None ? SourceKind::Archive : SourceKind::File;
}

bool OpenCollection(const std::string& path, Collection* out, std::string* error) {
    *out = Collection{};
    // The reset just above drops whatever an earlier call left in *out, so members never mix
    // between sources.
    out->path = path;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    bool ok;
    if (S_ISDIR(info.st_mode)) {
        out->kind = SourceKind::Folder;
        ok = ListFolder(path, out, error);
    } else {
        out->kind = SourceKind::Archive;
        OpenFile file(path);
        if (file.fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (FormatOf(path, file.fd) == Format::None) {
            *error = "neither a folder nor an archive";
            return false;
        }
        ok = ListArchive(file.fd, path, out, error);
    }
    // Sorting moves members away from their archive order, but each keeps its entry index, which
    // is what the libarchive reader uses to find it again.
    SortMembers(&out->members);
    return ok;
}

bool ReadMember(const Collection& collection, const Member& member, std::vector<uint8_t>* bytes,
                std::string* error, int heldFd) {
    // The listed size allows a refusal before anything is opened.
    if (member.size > kMaxMemberBytes) {
        *error = TooLargeReason(member.size);
        return false;
    }
    if (collection.kind == SourceKind::Folder) {
        OpenFile file(collection.path + "/" + member.name);
        if (file.fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        bytes->clear();
        uint8_t chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = std::strerror(errno);
                return false;
            }
            if (n == 0) return true;
            // The listed size may be out of date if the file has grown, so the bytes really read
            // are counted too. The test comes before the insert, so *bytes never exceeds the
            // limit; a file of exactly 256 MiB still passes.
            if (bytes->size() + static_cast<size_t>(n) > kMaxMemberBytes) {
                *error = TooLargeReason(bytes->size() + static_cast<size_t>(n));
                return false;
            }
            bytes->insert(bytes->end(), chunk, chunk + n);
        }
    }
    // With a held descriptor the collection's path is not opened again. The held one never belongs
    // to own, so it stays open for the caller.
    OpenFile own(heldFd >= 0 ? std::string() : collection.path);
    ArchiveInput in;
    in.fd = heldFd >= 0 ? heldFd : own.fd;
    if (in.fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    return FormatOf(collection.path, in.fd) == Format::Lzh
               ? ReadLzhMember(in, member, bytes, error)
               : ReadOtherMember(in, member, bytes, error);
}

// Returns indices into collection.members, not copies, so the list is valid only while the members
// keep their order. notes may be null.
std::vector<size_t> PlaylistOf(const Collection& collection, bool all,
                               std::vector<std::string>* notes) {
    std::vector<size_t> list;
    for (size_t i = 0; i < collection.members.size(); ++i) {
        const Member& m = collection.members[i];
        // This test comes first, so an archive is normally noted only with all; without it, its
        // ending already rules it out.
        if (!all && !EndsWithNoCase(m.shown, ".esc")) continue;
        if (m.archive) {
            if (notes != nullptr) {
                notes->push_back(MemberWord(collection, m, true) +
                                 (collection.kind == SourceKind::Archive
                                      ? ": an archive inside an archive is not opened"
                                      : ": an archive; name it to play what it holds"));
            }
            continue;
        }
        list.push_back(i);
    }
    return list;
}

std::string MemberWord(const Collection& collection, const Member& member, bool shown) {
    const std::string& name = shown ? member.shown : member.name;
    const std::string source = shown ? ShownName(collection.path) : collection.path;
    if (collection.kind == SourceKind::Archive) return source + "::" + name;
    // The slash is added only where the source lacks one: both "a" and "a/" give "a/b.esc".
    return source + (source.empty() || source.back() == '/' ? "" : "/") + name;
}

// A refused charge leaves the total as it was, so a smaller member may still fit afterwards.
bool ChargeExpansion(ExpansionBudget* budget, uint64_t size, std::string* error) {
    uint64_t used = budget->used.load();
    // When another thread changes the total in between, the failed exchange loads the new value
    // into used and the limit is checked again, so two threads cannot both take the last of the
    // budget.
    do {
        // Subtracting avoids the overflow that used + size could have, and the first test keeps
        // the subtraction from wrapping. With a limit of 4 GiB and 3 GiB used, 1 GiB more is
        // accepted and one byte beyond that is refused.
        if (size > budget->limit || used > budget->limit - size) {
            *error = "the batch would expand past " + std::to_string(budget->limit >> 30) +
                     " GiB; the rest is not read";
            return false;
        }
    } while (!budget->used.compare_exchange_weak(used, used + size));
    return true;
}
