// Recognising one line, apart from carrying it out: the runs of text, the
// controls TAB, CR and LF, and the ESCs, in order, up to the line's NUL. The
// line interpreter carries each out; `vidro --tokens` prints them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "interpreter/byte_scan.h"

namespace line_scan {

// The bytes that end a run of text: the four controls and the line's NUL.
constexpr std::array<bool, 256> MakeStops() {
    std::array<bool, 256> stops{};
    for (uint8_t b : {0x00, 0x09, 0x0A, 0x0D, 0x1B})
        stops[b] = true;
    return stops;
}
inline constexpr std::array<bool, 256> kStops = MakeStops();

// The first stop at or after q; end is the line's NUL, which is a stop too.
// The stops are all below 0x1C, so the search skips text a block at a time.
inline const char* FindStop(const char* line, const char* q, const char* end) {
    for (;; ++q) {
        q = FindByteBelow<0x1C>(line, q, end + 1);
        if (kStops[static_cast<uint8_t>(*q)]) return q;
    }
}

}  // namespace line_scan

// Calls, in the line's order, visit.Text(bytes, count) for a run of text,
// visit.Control(byte) for TAB, CR and LF, and visit.Escape(bytes) for an ESC,
// with the bytes after it: Escape returns how many of them the sequence
// takes (0 when none: the ESC is dropped and what follows is text). line
// [length] is the line's NUL; a NUL before it ends the line all the same.
template <typename Visitor>
inline void ScanLine(const char* line, size_t length, Visitor& visit) {
    const char* const end = line + length;
    const char* p = line;
    for (;;) {
        const char* q = line_scan::FindStop(line, p, end);
        if (q > p) visit.Text(p, static_cast<int16_t>(q - p));
        if (*q == '\0') return;
        p = q + 1;
        if (*q == 0x1B) {
            p += visit.Escape(p);
        } else {
            visit.Control(*q);
        }
    }
}
