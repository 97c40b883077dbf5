// The search for control bytes that the reader and the interpreter share:
// the block search, with and without bytes before the start to read, and
// the word search, against a byte-by-byte search, on every start and end in
// buffers of mixed text. Each search gets a heap block of exactly the bytes
// it may read, so that a read outside them is caught under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "interpreter/byte_scan.h"

namespace {

template <uint8_t Limit>
size_t Naive(const std::string& bytes, size_t from, size_t end) {
    for (size_t i = from; i < end; ++i) {
        if (static_cast<uint8_t>(bytes[i]) < Limit) return i;
    }
    return end;
}

// Runs every search over bytes[from, end), with bytes[floor, end) readable.
template <uint8_t Limit>
void CheckAll(const std::string& bytes) {
    const size_t n = bytes.size();
    for (size_t floor = 0; floor <= n; floor += 5) {
        for (size_t from = floor; from <= n; ++from) {
            for (size_t end = from; end <= n; ++end) {
                const size_t size = end - floor;
                std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
                bytes.copy(block.get(), size, floor);
                const char* base = block.get();
                const char* f = base + (from - floor);
                const char* e = base + size;
                const size_t expected = Naive<Limit>(bytes, from, end) - floor;
                ASSERT_EQ(FindByteBelow<Limit>(base, f, e) - base, static_cast<long>(expected))
                    << "floor " << floor << " from " << from << " end " << end;
                ASSERT_EQ(FindByteBelowByWords<Limit>(f, e) - base, static_cast<long>(expected))
                    << "from " << from << " end " << end;
                // With nothing readable before the start.
                ASSERT_EQ(FindByteBelow<Limit>(f, f, e) - base, static_cast<long>(expected))
                    << "from " << from << " end " << end;
            }
        }
    }
}

TEST(ByteScan, FindsTheFirstByteBelowTheLimitWhereverItStands) {
    std::mt19937 random(7);
    // Text with high bytes (Shift_JIS), the limit's neighbours and the
    // controls, rare enough that long runs have none.
    const std::string alphabet =
        std::string("ab \x82\xa0\x93\xfa\x7f\xff\x1c\x1b\x1a") + '\0' + "\t\n\r\x01";
    for (int round = 0; round < 6; ++round) {
        std::string bytes;
        for (int i = 0; i < 45; ++i) {
            const bool control = random() % (round + 2) == 0;
            const size_t pick = control ? 9 + random() % (alphabet.size() - 9) : random() % 9;
            bytes += alphabet[pick];
        }
        SCOPED_TRACE(round);
        CheckAll<0x1C>(bytes);
        CheckAll<0x1B>(bytes);
        CheckAll<0x80>(bytes);
    }
}

}  // namespace
