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
// double-byte character over two.
struct CellGlyph {
    int16_t col;    // the first cell
    int16_t cells;  // 1, or 2 for a double-byte character
    char32_t code;  // the character shown
    bool clipped;   // the second cell lies past the row's end
};

// The two kinds of view of the screen: drawn in pixels (the window, the
// pictures and the web player's canvas), or written in characters (the
// terminal player and its recording, the printed and the copied screen, the
// web page's text).
enum class GlyphView : uint8_t { kPixels, kCharacters };

// What the last cell of a row shows when it holds a lead byte; col is that
// cell. The lead byte pairs with after, the byte that follows the row (the
// next row's first cell; 0 after the last cell of all). Drawn in pixels,
// the pair's character starts in the cell and its right half lies past the
// row's end (clipped), as the repaint draws it. Written in characters, the
// cell is blank: a character cell holds no half of a character, and the
// whole one would need a cell past the row's end, so that the row would no
// longer keep the screen's columns (and the next row's first cell, which
// shows its own byte, would show twice).
CellGlyph LastCellLeadGlyph(int16_t col, uint8_t lead, uint8_t after, GlyphView view);

inline constexpr int kMaxRowCells = 80;

// The glyphs of a row of count bytes (at most kMaxRowCells), left to right,
// covering every cell, as view shows them; after is the byte that follows
// the row (0 when none does). Returns the number of glyphs.
int RowGlyphs(const uint8_t* bytes, int count, uint8_t after, CellGlyph* glyphs, GlyphView view,
              TextStyle style = TextStyle::kScreen);

// The row as UTF-8 text, one character per glyph as a view in characters
// shows it, trimmed of trailing blanks.
std::string RowUtf8(const uint8_t* bytes, int count, uint8_t after,
                    TextStyle style = TextStyle::kScreen);
