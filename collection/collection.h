// Collections of animation files: a folder with its subfolders, or an
// archive (LZH, LHA, LZS and PMA archives; ZIP, tar and 7z). The regular
// files in it are its members: listed with their names as stored and as
// shown, in natural order, and read into memory with their checksums
// checked. Nothing here writes a file or makes a path from a member's name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SourceKind { File, Folder, Archive };

struct Member {
    std::string name;      // as stored: bytes, "/" between folders, never a path to open
    std::string shown;     // ShownName(name)
    uint64_t size = 0;     // bytes once extracted, as the folder or the archive says
    bool archive = false;  // named like an archive; an archive in an archive is not opened
    size_t entry = 0;      // where it is in the archive (its header's index)
};

struct Collection {
    std::string path;  // the folder or the archive file, as named
    SourceKind kind = SourceKind::File;
    std::vector<Member> members;        // the regular files, in natural order of shown
    std::vector<std::string> problems;  // what could not be read, one sentence each
};

// A member larger than this is refused: no animation is anywhere near it.
inline constexpr uint64_t kMaxMemberBytes = uint64_t{256} << 20;
// What a batch may expand in all.
inline constexpr uint64_t kMaxBatchBytes = uint64_t{4} << 30;

// A name as UTF-8 text that is safe to print: the name itself when it is
// valid UTF-8, else decoded from code page 932, with every control
// character (C0, DEL, C1; a line end too) shown as "?".
std::string ShownName(const std::string& name);

// What path names: a folder, an archive (by its name's ending or its first
// bytes), or a file (anything else, also one that does not exist).
SourceKind KindOfSource(const std::string& path);
// Whether a name ends like an archive that would be opened as a source
// (.lzh .lha .lzs .pma .zip .7z .tar and compressed tars), or like one of the
// other common archive formats, in any case.
bool HasArchiveName(const std::string& name);

// Lists a folder or an archive. False with *error (a reason, without the
// path) when it cannot be read at all; a damaged archive lists what can be
// read and says in problems what cannot.
bool OpenCollection(const std::string& path, Collection* out, std::string* error);

// Reads a member into *bytes, checking its size and checksum. False with
// *error (a sentence that names the member) when it is too large, damaged or
// cannot be read. heldFd, when not -1, is the archive file already open (and
// locked); it is read from its start and left open.
bool ReadMember(const Collection& collection, const Member& member, std::vector<uint8_t>* bytes,
                std::string* error, int heldFd = -1);

// The members to play: those whose names end in ".ESC" in any case, or with
// all every member; an archive in an archive is left out, with a note.
std::vector<size_t> PlaylistOf(const Collection& collection, bool all,
                               std::vector<std::string>* notes);

// How one member is named on the command line: ARCHIVE::MEMBER for an
// archive, FOLDER/MEMBER for a folder; shown gives the UTF-8 form.
std::string MemberWord(const Collection& collection, const Member& member, bool shown);

// The running total of a batch: Charge takes size bytes and fails with
// *error once the batch would expand past kMaxBatchBytes. Safe to share
// between threads.
struct ExpansionBudget {
    std::atomic<uint64_t> used{0};
    uint64_t limit = kMaxBatchBytes;
};
bool ChargeExpansion(ExpansionBudget* budget, uint64_t size, std::string* error);
