// Opening what a FILE word names for playing: a file, or a member of an
// archive named ARCHIVE::MEMBER, read into memory with its checksum checked.
#pragma once

#include <string>

#include "collection/collection.h"

struct TextStream;

// Separates the two words ARCHIVE::MEMBER. True when word names a member: it
// is no existing file itself, and a part before some "::" is an existing
// archive (the first such part counts). MEMBER keeps its bytes.
bool SplitMemberWord(const std::string& word, std::string* archive, std::string* member);

// The member of collection that name names: its stored name, else its shown
// name, else one that matches either without regard to the case of "a".."z".
// nullptr when none (or, without regard to case, more than one) does.
const Member* FindMember(const Collection& collection, const std::string& name);

enum class Lock { None, Exclusive };

// Opens word for playing. A file is read as it is; ARCHIVE::MEMBER is read
// into memory and checked, and the archive file stays open (and with
// Lock::Exclusive locked, as a played file is) until the stream is closed.
// nullptr with *error, a reason without the word, when that fails.
TextStream* OpenAnimation(const std::string& word, Lock lock, std::string* error);
// A second reader of what word names, beside the player's own, for an index
// of its lines: without a lock, and nullptr for what cannot be read twice
// (a FIFO, a device) or cannot be opened.
TextStream* OpenAnimationAgain(const std::string& word);
// The same for a member of a collection already listed: a folder's member is
// opened as a file, an archive's read into memory.
TextStream* OpenMember(const Collection& collection, const Member& member, Lock lock,
                       std::string* error);
