/*
 * Builds the animation text from weighted random draws, appending straight to the caller's string.
 * AppendAnimationLine draws a target length, may open with erasures, a position and a colour, then
 * adds random pieces until the target is reached and ends the line. The generator's state is what
 * links one draw to the next, so the order of calls decides the output: adding, dropping or
 * reordering a draw changes the bytes that follow for a given seed.
 */
#include "bench/animation_generator.h"

namespace {

// The next call continues from the plain sum kept in state, not from the mixed value returned. The
// arithmetic relies on unsigned wrap-around.
uint64_t Next(AnimationGenerator& g) {
    uint64_t z = (g.state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A number in [0, n).
int Below(AnimationGenerator& g, int n) {
    // The shift keeps the upper 31 bits. n must be above 0, as it is the divisor.
    return static_cast<int>((Next(g) >> 33) % static_cast<uint64_t>(n));
}

// A number in [low, high].
int Between(AnimationGenerator& g, int low, int high) {
    // Both ends are included: 1 to 25 asks Below for 25 values, 0 to 24, and moves them up by 1.
    return low + Below(g, high - low + 1);
}

// True with a probability of permille / 1000.
bool Chance(AnimationGenerator& g, int permille) {
    return Below(g, 1000) < permille;
}

void Escape(std::string& out, const char* body) {
    out += '\x1b';
    out += body;
}

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// ESC [ row ; col H, counted from 1; the one- and two-digit fields give the
// four position forms.
void Position(AnimationGenerator& g, std::string& out) {
    out += "\x1b[";
    AppendNumber(out, Between(g, 1, 25));
    out += ';';
    AppendNumber(out, Between(g, 1, 64));
    out += 'H';
}

void Colour(AnimationGenerator& g, std::string& out) {
    // Doubled cases weight the forms: 3/4 and 6/7 come up 20 % of the time, the others 10 %, and
    // default is reached by 9 alone.
    switch (Below(g, 10)) {
        case 0:
            Escape(out, "[m");
            break;
        case 1:
            Escape(out, "[0m");
            break;
        case 2:
            Escape(out, "[7m");
            break;
        case 3:
        case 4:
            out += "\x1b[3";
            out += static_cast<char>('0' + Below(g, 8));
            out += 'm';
            break;
        case 5:
            out += "\x1b[4";
            out += static_cast<char>('0' + Below(g, 8));
            out += 'm';
            break;
        case 6:
        case 7:
            // ESC[1;33m and its kin.
            out += Chance(g, 500) ? "\x1b[1;3" : "\x1b[0;3";
            out += static_cast<char>('0' + Below(g, 8));
            out += 'm';
            break;
        case 8:
            out += "\x1b[7;3";
            out += static_cast<char>('0' + Below(g, 8));
            out += 'm';
            break;
        default:
            out += "\x1b[1;3";
            out += static_cast<char>('0' + Below(g, 8));
            out += ";4";
            out += static_cast<char>('0' + Below(g, 8));
            out += 'm';
            break;
    }
}

// Full-width characters: hiragana, katakana, symbols and kanji.
void DoubleByteText(AnimationGenerator& g, std::string& out, int chars) {
    for (int i = 0; i < chars; ++i) {
        int lead;
        int trail;
        switch (Below(g, 8)) {
            case 0:
            case 1:
            case 2:  // hiragana
                lead = 0x82;
                trail = Between(g, 0x9F, 0xF1);
                break;
            case 3:  // katakana
                lead = 0x83;
                trail = Between(g, 0x40, 0x96);
                break;
            case 4:  // symbols and box drawing
                lead = 0x81 + Below(g, 4);
                trail = Between(g, 0x40, 0xAC);
                break;
            default:  // kanji, both lead ranges
                lead = Chance(g, 850) ? Between(g, 0x88, 0x9F) : Between(g, 0xE0, 0xEA);
                trail = Between(g, 0x40, 0xFC);
                break;
        }
        // The ranges starting at 0x40 run across 0x7F, which is not a valid Shift_JIS trail byte.
        if (trail == 0x7F) trail = 0x80;
        out += static_cast<char>(lead);
        out += static_cast<char>(trail);
    }
}

void AsciiText(AnimationGenerator& g, std::string& out, int length) {
    // sizeof also counts the terminating NUL, so the draw below takes one less to keep it out of
    // the text.
    static constexpr char kLetters[] = "etaoinshrdlucmfwypvbgkjqxz ETAOIN*#-=+|/.,:;!?()0123456789";
    for (int i = 0; i < length; ++i)
        out += kLetters[Below(g, sizeof kLetters - 1)];
}

void HalfWidthKatakana(AnimationGenerator& g, std::string& out, int length) {
    for (int i = 0; i < length; ++i)
        out += static_cast<char>(Between(g, 0xA1, 0xDF));
}

void CursorMove(AnimationGenerator& g, std::string& out) {
    static constexpr char kFinals[] = "ABCD";
    out += "\x1b[";
    // Distances are 1 to 9 in 70 % of the moves and 1 to 20 in the rest, so two-digit numbers
    // appear but stay rare.
    AppendNumber(out, Between(g, 1, Chance(g, 700) ? 9 : 20));
    out += kFinals[Below(g, 4)];
}

}  // namespace

AnimationGenerator MakeAnimationGenerator(uint64_t seed) {
    return AnimationGenerator{seed, 0};
}

void AppendAnimationLine(AnimationGenerator& g, std::string& out) {
    // out may already hold earlier lines, so the length is measured from here.
    const size_t start = out.size();
    const size_t target = static_cast<size_t>(Between(g, 20, 120));
    ++g.lines;

    // Now and then a scene change (about one clear in 40 KB, as in real
    // animations), a partial erasure, or rows inserted or deleted.
    if (Chance(g, 2)) Escape(out, "[2J");
    if (Chance(g, 10)) Escape(out, Chance(g, 500) ? "[0J" : "[1J");
    if (Chance(g, 20)) Escape(out, Chance(g, 500) ? "[2L" : "[1M");

    if (Chance(g, 800)) Position(g, out);
    if (Chance(g, 300)) Colour(g, out);

    // The target is checked before a piece is added, so a line can pass it: 119 bytes against a
    // target of 120 still admits 30 letters, giving 149 before the line end.
    while (out.size() - start < target) {
        // The limits are cumulative: 36 % double-byte text, 28 % ASCII, 8 % half-width, 16 %
        // colour, 5 % TAB, 4 % cursor moves and 3 % erasures.
        const int pick = Below(g, 100);
        if (pick < 36) {
            DoubleByteText(g, out, Between(g, 2, 12));
        } else if (pick < 64) {
            AsciiText(g, out, Between(g, 3, 30));
        } else if (pick < 72) {
            HalfWidthKatakana(g, out, Between(g, 2, 10));
        } else if (pick < 88) {
            Colour(g, out);
        } else if (pick < 93) {
            out += '\t';
        } else if (pick < 97) {
            CursorMove(g, out);
        } else {
            Escape(out, Chance(g, 700) ? "[K" : "[2K");
        }
    }
    if (Chance(g, 100)) Escape(out, "[K");
    out += "\r\n";
}

std::string GenerateAnimation(uint64_t seed, size_t size) {
    AnimationGenerator g = MakeAnimationGenerator(seed);
    std::string out;
    // The last line starts below size and adds at most 154 bytes, so the spare 512 avoid a
    // reallocation.
    out.reserve(size + 512);
    while (out.size() < size)
        AppendAnimationLine(g, out);
    // The cut is by bytes and may split an escape sequence or a double-byte character.
    out.resize(size);
    return out;
}
