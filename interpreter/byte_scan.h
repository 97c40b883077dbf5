// Finding the next control byte in a run of text. Both the reader (CR, LF,
// Ctrl-Z) and the line interpreter (NUL, TAB, LF, CR, ESC) look for bytes
// below 0x1C, and text is mostly long runs without one: sixteen bytes a
// step where the processor has SSE2 (every x86-64 does), eight elsewhere
// and in the portable build (VIDRO_PORTABLE).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
#include <emmintrin.h>
#endif

// The first byte in [from, end) whose value is below Limit, or end, eight
// bytes a step. Reads nothing outside [from, end).
template <uint8_t Limit>
inline const char* FindByteBelowByWords(const char* from, const char* end) {
    static_assert(Limit >= 1 && Limit <= 0x80, "the word test holds for limits up to 0x80");
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ULL;
        constexpr uint64_t kHighBits = 0x8080808080808080ULL;
        for (; end - from >= 8; from += 8) {
            uint64_t word;
            std::memcpy(&word, from, 8);
            // A byte below Limit borrows in the subtraction and has its high
            // bit clear; bytes before the first such byte never borrow, so
            // the lowest flag marks exactly the first one.
            const uint64_t below = (word - kOnes * Limit) & ~word & kHighBits;
            if (below != 0) return from + std::countr_zero(below) / 8;
        }
    }
    for (; from < end; ++from) {
        if (static_cast<uint8_t>(*from) < Limit) return from;
    }
    return end;
}

// The same, sixteen bytes a step where it can. The bytes from floor (at or
// before from) are readable too: the last step then takes the sixteen bytes
// that end at end, so that no step goes byte by byte.
template <uint8_t Limit>
inline const char* FindByteBelow(const char* floor, const char* from, const char* end) {
#if defined(__SSE2__) && !defined(VIDRO_PORTABLE)
    const __m128i highest = _mm_set1_epi8(static_cast<char>(Limit - 1));
    // Bit i set where byte i of the block is below Limit: min(b, Limit - 1)
    // is b exactly there.
    auto below = [&highest](const char* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highest), block)));
    };
    for (; end - from >= 16; from += 16) {
        const unsigned mask = below(from);
        if (mask != 0) return from + std::countr_zero(mask);
    }
    if (from < end && end - floor >= 16) {
        const char* const last = end - 16;
        const unsigned mask = below(last) >> (from - last);
        return mask != 0 ? from + std::countr_zero(mask) : end;
    }
#else
    (void)floor;
#endif
    return FindByteBelowByWords<Limit>(from, end);
}
