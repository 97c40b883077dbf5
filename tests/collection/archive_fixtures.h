// Small archives made in memory for tests and benchmarks: LZH with stored
// (-lh0-) members and header level 0 or 2, and ZIP with stored members,
// each name with or without the UTF-8 flag. Sizes, checksums and names are
// given, so that a test can make them lie.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

inline uint16_t Crc16(const std::string& data) {
    uint16_t crc = 0;
    for (unsigned char b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

inline void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Entry {
    Entry(std::string n, std::string d, bool u = false)
        : name(std::move(n)), data(std::move(d)), utf8(u) {}
    std::string name;
    std::string data;
    bool utf8 = false;    // ZIP: the UTF-8 flag
    int64_t size = -1;    // the size the header states; -1: the data's
    bool badCrc = false;  // the header's checksum does not match the data
    std::string folder;   // LZH level 2: the folder header, FF between parts
};

inline uint32_t StatedSize(const Entry& e) {
    return e.size >= 0 ? static_cast<uint32_t>(e.size) : static_cast<uint32_t>(e.data.size());
}

// An LZH archive of -lh0- members; level 0 or 2 headers; ends with a 0 byte.
inline std::string Lzh(const std::vector<Entry>& entries, int level = 0) {
    std::string out;
    for (const Entry& e : entries) {
        const uint16_t crc = static_cast<uint16_t>(Crc16(e.data) ^ (e.badCrc ? 1 : 0));
        std::string h = "-lh0-";
        Put32(h, static_cast<uint32_t>(e.data.size()));
        Put32(h, StatedSize(e));
        Put32(h, 0x4E210000);  // 2019-01-01, MS-DOS time
        if (level == 0) {
            h += '\x20';
            h += '\0';
            h += static_cast<char>(e.name.size());
            h += e.name;
            Put16(h, crc);
            std::string header;
            header += static_cast<char>(h.size());
            unsigned sum = 0;
            for (unsigned char b : h)
                sum += b;
            header += static_cast<char>(sum & 0xFF);
            out += header + h + e.data;
        } else {
            h += '\x20';
            h += '\x02';
            Put16(h, crc);
            h += 'U';
            std::string ext;
            auto extended = [&ext](char type, const std::string& data) {
                Put16(ext, static_cast<uint32_t>(data.size() + 3));
                ext += type;
                ext += data;
            };
            extended('\x01', e.name);
            if (!e.folder.empty()) extended('\x02', e.folder);
            Put16(ext, 0);
            std::string header;
            Put16(header, static_cast<uint32_t>(2 + h.size() + ext.size()));
            out += header + h + ext + e.data;
        }
    }
    return out + '\0';
}

// A ZIP archive of stored members.
inline std::string Zip(const std::vector<Entry>& entries) {
    std::string out, central;
    for (const Entry& e : entries) {
        const uint32_t crc = Crc32(e.data) ^ (e.badCrc ? 1u : 0u);
        const uint16_t flags = e.utf8 ? 0x0800 : 0;
        const uint32_t offset = static_cast<uint32_t>(out.size());
        auto common = [&](std::string& s) {
            Put16(s, flags);
            Put16(s, 0);  // stored
            Put32(s, 0x4E210000);
            Put32(s, crc);
            Put32(s, static_cast<uint32_t>(e.data.size()));
            Put32(s, StatedSize(e));
            Put16(s, static_cast<uint32_t>(e.name.size()));
            Put16(s, 0);
        };
        Put32(out, 0x04034B50);
        Put16(out, 20);
        common(out);
        out += e.name + e.data;
        Put32(central, 0x02014B50);
        Put16(central, 20);
        Put16(central, 20);
        common(central);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.name.back() == '/' ? 0x10 : 0);
        Put32(central, offset);
        central += e.name;
    }
    std::string end;
    Put32(end, 0x06054B50);
    Put32(end, 0);
    Put16(end, static_cast<uint32_t>(entries.size()));
    Put16(end, static_cast<uint32_t>(entries.size()));
    Put32(end, static_cast<uint32_t>(central.size()));
    Put32(end, static_cast<uint32_t>(out.size()));
    Put16(end, 0);
    return out + central + end;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
