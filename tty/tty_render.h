// Drawing g_screen on a terminal: each frame sends only the glyphs whose
// cells changed since the last frame, plus the status line below the 25
// rows. A terminal smaller than 80 x 26 shows the part that fits and says so.
#pragma once

#include <cstdint>
#include <string>

#include "screen/screen_model.h"

inline constexpr int kTtyRowsNeeded = kScreenRows + 1;  // the screen and the status line

// What the terminal shows, as far as this program drew it.
struct TtyView {
    int termRows;
    int termCols;
    bool trueColour;             // 24-bit SGR, else the 256-colour palette
    Cell shown[kScreenCells];    // the cells as last sent
    int8_t width[kScreenCells];  // the glyph width sent at the cell, 0 for the second
                                 // cell of a double-width glyph, -1 not drawn yet
    std::string status;          // the text of the status line as last sent
    bool statusKnown;
};

// Forgets what the terminal shows (after a resize or a clear): the next frame
// draws everything.
void ResetView(TtyView& view, int termRows, int termCols, bool trueColour);

// The note for a terminal too small for the whole screen, or "".
std::string ClipNote(const TtyView& view);

// Appends to out what brings the terminal from what view says it shows to
// g_screen with status in the last line, and updates view.
void RenderFrame(TtyView& view, const std::string& status, std::string& out);

// The index in the xterm 256-colour palette nearest to c.
int Palette256(const Rgb& c);
