// The one choice of character for a cell that every view of the screen
// makes, case by case.
#include "text/cell_glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/box_drawing.h"

namespace {

// The parts of a CellGlyph that a case states; the column is left out because ShownRow checks it.
// The defaulted == lets whole vectors of these be compared at once.
struct Shown {
    char32_t code;
    int cells;
    bool clipped;
    bool operator==(const Shown&) const = default;
};

// gtest prints a mismatch through this. The cast is needed because C++20 deletes << of a char32_t
// on a narrow stream, and std::dec ends the hex before the cell count: the yen sign prints as
// U+a5/1.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "U+" << std::hex << static_cast<uint32_t>(s.code) << std::dec << "/" << s.cells
               << (s.clipped ? " clipped" : "");
}

constexpr auto kScreen = TextStyle::kScreen;
constexpr auto kAscii = TextStyle::kAscii;
// The geta mark, expected where a pair of bytes has no glyph to show.
constexpr char32_t kGeta = 0x3013;
constexpr char32_t kBlank = U' ';

enum Views { kBoth, kInPixels, kInCharacters };

// The glyphs of a row as view shows them, checked to cover it cell by cell.
std::vector<Shown> ShownRow(const std::string& bytes, uint8_t after, GlyphView view,
                            TextStyle style) {
    CellGlyph glyphs[kMaxRowCells];
    const int count = RowGlyphs(reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<int>(bytes.size()), after, glyphs, view, style);
    std::vector<Shown> shown;
    int col = 0;
    for (int i = 0; i < count; ++i) {
        // A glyph must start where the one before it ended, so a gap or an overlap fails even when
        // the characters are right.
        EXPECT_EQ(glyphs[i].col, col);
        col += glyphs[i].cells;
        shown.push_back({glyphs[i].code, glyphs[i].cells, glyphs[i].clipped});
    }
    return shown;
}

TEST(CellGlyphs, EachCellShowsOneCharacterForEveryView) {
    const struct {
        const char* what;
        std::string bytes;
        uint8_t after;  // the byte after the row
        TextStyle style;
        std::vector<Shown> shown;
        Views views = kBoth;
    } kCases[] = {
        {"ASCII", "A~z", 0, kScreen, {{U'A', 1, false}, {0x203E, 1, false}, {U'z', 1, false}}},
        {"5C is the yen sign", "\\", 0, kScreen, {{0xA5, 1, false}}},
        {"5C and 7E in ASCII", "\\~", 0, kAscii, {{U'\\', 1, false}, {U'~', 1, false}}},
        {"controls show blank",
         std::string("\x00\x07\x1f\x7f", 4),
         0,
         kScreen,
         {{kBlank, 1, false}, {kBlank, 1, false}, {kBlank, 1, false}, {kBlank, 1, false}}},
        {"single bytes that are no character",
         "\x80\xa0\xfd\xff",
         0,
         kAscii,
         {{kBlank, 1, false}, {kBlank, 1, false}, {kBlank, 1, false}, {kBlank, 1, false}}},
        {"half-width katakana",
         "\xa1\xb1\xdf",
         0,
         kScreen,
         {{0xFF61, 1, false}, {0xFF71, 1, false}, {0xFF9F, 1, false}}},
        {"double-byte characters",
         "\x82\xa0\x84\x9f\x87\x40\xfa\x40",
         0,
         kScreen,
         {{U'あ', 2, false}, {0x2500, 2, false}, {0x2460, 2, false}, {0x2170, 2, false}}},
        {"the user-defined area has no glyph",
         "\xf0\x40\xf9\xfc",
         0,
         kScreen,
         {{kGeta, 2, false}, {kGeta, 2, false}}},
        {"a bad second byte takes its cell all the same",
         "\x81\x20x",
         0,
         kScreen,
         {{kGeta, 2, false}, {U'x', 1, false}}},
        {"a lead byte takes a lead byte as its second",
         "\x82\x82",
         0,
         kScreen,
         {{0xFF42, 2, false}}},
        // The one place where the views differ: pixels draw the pair with the
        // next row's first byte, cut off at the edge; characters have no half
        // of one and leave the cell blank.
        {"a lead byte in the last column, in pixels",
         "a\x82",
         0xA0,
         kScreen,
         {{U'a', 1, false}, {U'あ', 2, true}},
         kInPixels},
        {"a lead byte in the last column, in characters",
         "a\x82",
         0xA0,
         kScreen,
         {{U'a', 1, false}, {kBlank, 1, false}},
         kInCharacters},
        {"a lead byte in the last cell of all, in pixels",
         "\x82",
         0,
         kScreen,
         {{kGeta, 2, true}},
         kInPixels},
        {"a lead byte in the last cell of all, in characters",
         "\x82",
         0,
         kAscii,
         {{kBlank, 1, false}},
         kInCharacters},
    };
    for (const auto& c : kCases) {
        for (const GlyphView view : {GlyphView::kPixels, GlyphView::kCharacters}) {
            // A case for one view is skipped in the other: kInPixels with kCharacters compares
            // true with false and moves on. kBoth has to be tested first, or it would count as
            // characters only.
            if (c.views != kBoth && (c.views == kInPixels) != (view == GlyphView::kPixels))
                continue;
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(view == GlyphView::kPixels ? "pixels" : "characters");
            EXPECT_EQ(ShownRow(c.bytes, c.after, view, c.style), c.shown);
            // The cases left end in a lead byte without its partner. The row "\x82\x82" also ends
            // in 0x82, but as a second byte, so it must not reach the call below.
            if (c.views == kBoth) continue;
            // The repaint asks about the last cell alone.
            const CellGlyph g =
                LastCellLeadGlyph(7, static_cast<uint8_t>(c.bytes.back()), c.after, view);
            // The column must come back as it was passed; in the rows themselves the lead byte
            // stands in column 0 or 1, not 7.
            EXPECT_EQ(g.col, 7);
            // The extra parentheses keep the commas in the braces from splitting the macro's
            // arguments.
            EXPECT_EQ((Shown{g.code, g.cells, g.clipped}), c.shown.back());
        }
    }
}

TEST(CellGlyphs, ARowAsTextIsTrimmedAndLeavesACharacterCutOffAtTheEdgeBlank) {
    // Exactly 80 bytes: 4, then 75 spaces, then the lead byte in column 79.
    const std::string row = std::string("\\ \x07 ") + std::string(75, ' ') + "\x82";
    const auto* bytes = reinterpret_cast<const uint8_t*>(row.data());
    // With 0xA0 the lead byte would make あ, but text leaves its cell blank. The control byte is
    // blank too, so trimming leaves the yen sign alone.
    EXPECT_EQ(RowUtf8(bytes, 80, 0xA0), "¥");
    // 79 bytes stop short of the lead byte, and the text is the same.
    EXPECT_EQ(RowUtf8(bytes, 79, 0), "¥");
    EXPECT_EQ(RowUtf8(bytes, 79, 0, kAscii), "\\");
}

}  // namespace

TEST(CellGlyphs, TheBoxDrawingRowIsDrawnFromItsArms) {
    // The 32 pairs 0x849F to 0x84BE must all have arms.
    for (int trail = 0x9F; trail <= 0xBE; ++trail) {
        SCOPED_TRACE(trail);
        BoxArms arms;
        EXPECT_TRUE(BoxDrawingArms(DoubleByteGlyph(0x84, static_cast<uint8_t>(trail)), &arms));
    }
    BoxArms arms;
    // The pair just past the range has none, and neither has the ASCII plus sign.
    EXPECT_FALSE(BoxDrawingArms(DoubleByteGlyph(0x84, 0xBF), &arms));
    EXPECT_FALSE(BoxDrawingArms(U'+', &arms));
}
