// How the screen's bytes are shown: the one choice of character for a cell
// that every view of the screen makes, the window and the export, the
// terminal player, the printed screen and the copied one.
//
// A cell shows what the old platform's Japanese fonts drew for its byte:
// ASCII with 5C as the yen sign and 7E as an overline, the half-width
// katakana, and a lead byte with the byte after it as one double-byte
// character over two cells. Controls and bytes that are no character show
// blank; a double-byte code without a character (a bad second byte, the
// user-defined area) shows the geta mark 〓, the customary sign for a
// character that cannot be shown.
#pragma once

#include <cstdint>
#include <string>

#include "text/shift_jis.h"

// kScreen is what the screen shows; kAscii keeps 5C and 7E the ASCII
// backslash and tilde, for text that is read as code or typed again.
enum class TextStyle : uint8_t { kScreen, kAscii };

inline constexpr char32_t kBlankGlyph = U' ';
inline constexpr char32_t kGetaMark = 0x3013;

// The character one byte shows by itself. A lead byte by itself is no
// character and shows blank.
char32_t SingleByteGlyph(uint8_t byte, TextStyle style = TextStyle::kScreen);
// The character a lead byte and the byte after it show together.
char32_t DoubleByteGlyph(uint8_t lead, uint8_t trail);
// The character of a glyph's code, as the views key their glyphs: a byte,
// or a lead byte << 8 | the byte after it.
char32_t CodeGlyph(uint32_t code);

// One glyph of a row: a single-byte character in one cell, or a
// double-byte character over two. A lead byte in the last column pairs with
// the byte after the row (the next row's first cell) as a repaint draws it:
// its right half lies past the row's end and is cut off (clipped).
struct CellGlyph {
    int16_t col;    // the first cell
    int16_t cells;  // 1, or 2 for a double-byte character
    char32_t code;  // the character shown
    bool clipped;   // the second cell lies past the row's end
};

inline constexpr int kMaxRowCells = 80;

// The glyphs of a row of count bytes (at most kMaxRowCells), left to right,
// covering every cell; after is the byte that follows the row (0 when none
// does). Returns the number of glyphs.
int RowGlyphs(const uint8_t* bytes, int count, uint8_t after, CellGlyph* glyphs,
              TextStyle style = TextStyle::kScreen);

// The row as UTF-8 text, one character per glyph (a clipped one whole, as
// text has no edge to cut it at), trimmed of trailing blanks.
std::string RowUtf8(const uint8_t* bytes, int count, uint8_t after,
                    TextStyle style = TextStyle::kScreen);
