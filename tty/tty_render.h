// Drawing g_screen on a terminal: each frame sends only the glyphs whose
// cells changed since the last frame, and the status line.
//
// How the screen fits the terminal:
// - 26 rows or more: the whole screen, centred, with the status line on the
//   row below it;
// - exactly 25 rows: the whole screen; the status line, when there is one
//   to show, covers its last row, which is drawn again once it goes;
// - 24 rows or fewer: as many rows as fit above a note that says so, the
//   rows around the cursor; the status line goes over the note.
// A terminal narrower than 80 columns shows the left part, with the note.
#pragma once

#include <cstdint>
#include <string>

#include "screen/screen_model.h"

inline constexpr int kTtyRowsNeeded = kScreenRows + 1;  // the screen and the status line

// --status: auto shows the status where it costs no row of the screen, and
// for a moment after a key where it would; always keeps it shown; never
// shows none (a note about a clipped view stays).
enum StatusMode : int16_t { kStatusAuto, kStatusAlways, kStatusNever };

// Where the terminal's cursor is and which colours it writes with; -1 where
// not known.
struct TtyPen {
    int row = -1;
    int col = -1;
    Rgb fg{-1, -1, -1};
    Rgb bg{-1, -1, -1};
    bool plain = false;  // the terminal's own colours (SGR 0), as the status line has them
};

// What the terminal shows, as far as this program drew it.
struct TtyView {
    int termRows;
    int termCols;
    bool trueColour;             // 24-bit SGR, else the 256-colour palette
    int top;                     // the terminal row of screen row firstRow
    int left;                    // the terminal column of screen column 0
    int firstRow;                // the first screen row shown
    int rows;                    // how many screen rows fit with the line
    int cols;                    // how many screen columns fit
    int lineRow;                 // the terminal row of the status line or note, -1 none
    bool lineOverScreen;         // the line, when shown, covers the screen's last row
    Cell shown[kScreenCells];    // the cells as last sent
    int8_t width[kScreenCells];  // the glyph width sent at the cell, 0 for the second
                                 // cell of a double-width glyph, -1 not drawn yet
    std::string line;            // the text of the line as last sent
    bool lineKnown;
    TtyPen pen;  // as the last frame left the terminal
    // What has been sent since the view was reset: for the screen, and for
    // the line, with what the screen's next glyph paid more for its move and
    // its colours because the line came between (the line's share).
    uint64_t screenBytes;
    uint64_t lineBytes;
    int lineSends;  // frames that sent the line
    // The pen as it would be had the line not been sent, until the
    // screen's next glyph (shadowed).
    TtyPen shadow;
    bool shadowed;
};

// The line may cost at most this share of what the screen has sent: 1/20,
// 5 %. LineAffordable says whether a change of the line's counts fits in it.
inline constexpr uint64_t kLineShareOfScreen = 20;
// Whether one more change of the line, costing what the line's changes have
// cost on average, keeps the line within its share.
bool LineAffordable(const TtyView& view);

// Forgets what the terminal shows (after a resize or a clear) and fits the
// screen to its size: the next frame draws everything.
void ResetView(TtyView& view, int termRows, int termCols, bool trueColour);

// Below 25 rows the view keeps the cursor's row in sight, moving as little
// as it can. RenderFrame does it too; called first, the note it makes fits.
void FollowCursor(TtyView& view);

// The note for a terminal too small for the whole screen, or "".
std::string ClipNote(const TtyView& view);

// What the line shows: status (the status, or a message in its place) when
// mode and the terminal call for it (afterKey: a key was pressed a moment
// ago), else the note of a clipped view, else nothing.
std::string LineText(const TtyView& view, StatusMode mode, bool afterKey,
                     const std::string& status);

// Appends to out what brings the terminal from what view says it shows to
// g_screen with line on the status line, and updates view. An empty line
// lets the screen's last row show again at 25 rows.
void RenderFrame(TtyView& view, const std::string& line, std::string& out);

// The index in the xterm 256-colour palette nearest to c.
int Palette256(const Rgb& c);
