/*
 * Turns a word into a stream to play. OpenAnimation first tries to split it as ARCHIVE::MEMBER; a
 * word that does not split is opened as a file, while a member is looked up in the archive's
 * listing and read into memory. OpenMember starts further along, for callers that already hold a
 * listing. On the archive path one descriptor is opened and checked, handed to the read, and then
 * passed on to the stream.
 */
#include "collection/open_animation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "playback/text_stream.h"

namespace {

// Folds only the bytes "a" to "z" ("e", 65 hex, becomes "E", 45 hex), so the result does not
// depend on the locale and bytes from 80 hex up must match exactly.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
        if (x != y) return false;
    }
    return true;
}

// Opens an archive to read a member from, with the lock asked for.
int OpenFile(const std::string& path, Lock lock, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return -1;
    }
    struct stat info;
    // The check takes the open descriptor, not the path, so the file it accepts is the one read
    // later even if the path is renamed in between.
    const int reason = CheckFileToPlay(fd, lock == Lock::Exclusive, &info);
    if (reason == 0) return fd;
    *error = OpenErrorReason(reason);
    ::close(fd);
    return -1;
}

// A file played as it is: with the lock, as the window and the terminal play
// files, or without, as the headless modes read them.
TextStream* OpenPlainFile(const std::string& path, Lock lock, std::string* error) {
    TextStream* s =
        lock == Lock::Exclusive ? OpenPlayedFile(path.c_str()) : OpenTextStream(path.c_str());
    // The reason is taken from errno, so no call that could change it may come between the open
    // and this line.
    if (s == nullptr) *error = OpenErrorReason(errno);
    return s;
}

TextStream* OpenArchiveMember(const std::string& archive, const std::string& name, Lock lock,
                              std::string* error) {
    Collection collection;
    if (!OpenCollection(archive, &collection, error)) return nullptr;
    const Member* member = FindMember(collection, name);
    if (member == nullptr) {
        // INNER.LZH::X.ESC: a member of an archive that is itself a member.
        const size_t inner = name.find("::");
        // This lookup only chooses the message; the open has failed either way.
        const Member* outer =
            inner != std::string::npos ? FindMember(collection, name.substr(0, inner)) : nullptr;
        *error = outer != nullptr && outer->archive ? "an archive inside an archive is not opened"
                                                    : "the archive holds no member of that name";
        return nullptr;
    }
    // member points into the local collection, which has to live until OpenMember returns.
    return OpenMember(collection, *member, lock, error);
}

}  // namespace

bool SplitMemberWord(const std::string& word, std::string* archive, std::string* member) {
    struct stat info;
    if (::stat(word.c_str(), &info) == 0) return false;
    // "A::B.LZH::X.ESC" tries "A", then "A::B.LZH". Going on from at + 1 also tries both splits of
    // "A:::B": "A" and "A:".
    for (size_t at = word.find("::"); at != std::string::npos; at = word.find("::", at + 1)) {
        const std::string head = word.substr(0, at);
        if (::stat(head.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            *archive = head;
            *member = word.substr(at + 2);
            return true;
        }
    }
    return false;
}

const Member* FindMember(const Collection& collection, const std::string& name) {
    for (const Member& m : collection.members) {
        if (m.name == name) return &m;
    }
    // A pass of its own, so that a stored name wins over an equal shown name earlier in the list.
    for (const Member& m : collection.members) {
        if (m.shown == name) return &m;
    }
    const Member* found = nullptr;
    for (const Member& m : collection.members) {
        if (SameNoCase(m.name, name) || SameNoCase(m.shown, name)) {
            // "One.esc" is ambiguous beside ONE.ESC and one.esc, so neither is guessed.
            if (found != nullptr) return nullptr;
            found = &m;
        }
    }
    return found;
}

TextStream* OpenMember(const Collection& collection, const Member& member, Lock lock,
                       std::string* error) {
    if (collection.kind == SourceKind::Folder)
        return OpenPlainFile(collection.path + "/" + member.name, lock, error);
    const int fd = OpenFile(collection.path, lock, error);
    if (fd < 0) return nullptr;
    std::vector<uint8_t> bytes;
    // Until the stream takes fd, closing it is up to this function.
    if (!ReadMember(collection, member, &bytes, error, fd)) {
        ::close(fd);
        return nullptr;
    }
    return TextStreamFromBytes(std::move(bytes), fd);
}

TextStream* OpenAnimation(const std::string& word, Lock lock, std::string* error) {
    std::string archive, member;
    if (SplitMemberWord(word, &archive, &member))
        return OpenArchiveMember(archive, member, lock, error);
    return OpenPlainFile(word, lock, error);
}

TextStream* OpenAnimationAgain(const std::string& word) {
    std::string archive, member, error;
    std::error_code failed;
    // The regular file test comes before any open, since opening a FIFO could block or take data
    // from the player.
    if (!SplitMemberWord(word, &archive, &member) &&
        !std::filesystem::is_regular_file(word, failed)) {
        return nullptr;
    }
    return OpenAnimation(word, Lock::None, &error);
}
