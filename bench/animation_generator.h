// A deterministic generator of synthetic ESC animations that look like the
// real thing: cursor positioning, colour changes, Shift_JIS double-byte and
// half-width text, erasures, line insertion and deletion, TABs and CR-LF line
// ends, in lines of 20 to 120 bytes. The same seed gives the same bytes on
// every machine (no standard-library distributions are used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AnimationGenerator {
    uint64_t state;  // splitmix64
    long lines;      // lines written so far
};

AnimationGenerator MakeAnimationGenerator(uint64_t seed);

// Appends one line, ending in CR LF.
void AppendAnimationLine(AnimationGenerator& generator, std::string& out);

// Exactly size bytes of animation; the last line may be cut short.
std::string GenerateAnimation(uint64_t seed, size_t size);
