// The two archive readers behind the collection layer: LZH (and its kin)
// through liblhasa, everything else through libarchive. Each reads from an
// open file or from memory, so that the fuzz targets can drive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collection/collection.h"

struct ArchiveInput {
    int fd = -1;  // read from its start; -1 for memory
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Members in the order of the archive (regular files only, entry set);
// problems get what could not be read. False with *error when nothing of it
// can be read as this kind of archive.
bool ListLzhArchive(const ArchiveInput& in, std::vector<Member>* members,
                    std::vector<std::string>* problems, std::string* error);
// Reads a member of at most limit bytes (kMaxMemberBytes; the fuzz targets
// ask for less).
bool ReadLzhMember(const ArchiveInput& in, const Member& member, std::vector<uint8_t>* bytes,
                   std::string* error, uint64_t limit = kMaxMemberBytes);

bool ListOtherArchive(const ArchiveInput& in, std::vector<Member>* members,
                      std::vector<std::string>* problems, std::string* error);
bool ReadOtherMember(const ArchiveInput& in, const Member& member, std::vector<uint8_t>* bytes,
                     std::string* error, uint64_t limit = kMaxMemberBytes);

// Whether the first bytes of a file are those of an LZH archive, or of
// another archive that libarchive reads.
bool LooksLikeLzh(const uint8_t* bytes, size_t count);
bool LooksLikeOtherArchive(const uint8_t* bytes, size_t count);
// Whether name ends like an LZH archive (.lzh .lha .lzs .pma) or like one
// libarchive reads.
bool HasLzhName(const std::string& name);
bool HasOtherArchiveName(const std::string& name);

// The reason given for a member over limit bytes.
std::string TooLargeReason(uint64_t size, uint64_t limit = kMaxMemberBytes);
