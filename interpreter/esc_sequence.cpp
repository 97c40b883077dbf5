#include "interpreter/esc_sequence.h"

#include <algorithm>

#include "interpreter/attributes.h"
#include "interpreter/esc_recognise.h"
#include "screen/lines.h"
#include "screen/put_text.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

namespace {

// Draws a run of blanks of count cells from (row, col) in the current colours.
void BlankCells(HWND window, int row, int col, int count) {
    if (count <= 0) return;
    g_terminal.cursorRow = static_cast<int16_t>(row);
    g_terminal.cursorCol = static_cast<int16_t>(col);
    PutText(window, BlankRun, static_cast<int16_t>(count));
}

// EL 0: from the cursor to the last column, never more than cols cells.
// The counts are 16-bit values like every count, so the limit tests what
// was stored: at the far ends of the column range they wrap and draw nothing.
void EraseToLineEnd(HWND window, int row, int col) {
    const int16_t count = static_cast<int16_t>(g_terminal.cols - col);
    BlankCells(window, row, col, std::min(count, g_terminal.cols));
}

// EL 1: from column 0 up to and including the cursor's cell.
void EraseFromLineStart(HWND window, int row, int col) {
    const int16_t count = static_cast<int16_t>(col + 1);
    BlankCells(window, row, 0, std::min(count, g_terminal.cols));
}

void Erase(HWND window, EscAction action) {
    const int16_t row = g_terminal.cursorRow;
    const int16_t col = g_terminal.cursorCol;
    const int cols = g_terminal.cols;
    switch (action) {
        case EscAction::EraseLineEnd:
            EraseToLineEnd(window, row, col);
            break;
        case EscAction::EraseLineStart:
            EraseFromLineStart(window, row, col);
            break;
        case EscAction::EraseLine:
            BlankCells(window, row, 0, cols);
            break;
        case EscAction::ErasePageEnd:
            EraseToLineEnd(window, row, col);
            // The row below the cursor row is a 16-bit row too: below row
            // 32767 comes row -32768, and from there every row is blanked.
            for (int r = static_cast<int16_t>(row + 1); r <= g_terminal.rows - 1; ++r)
                BlankCells(window, r, 0, cols);
            break;
        case EscAction::ErasePageStart:
            for (int r = 0; r < row; ++r)
                BlankCells(window, r, 0, cols);
            EraseFromLineStart(window, row, col);
            break;
        default:
            break;
    }
    // No erasure moves the cursor.
    g_terminal.cursorCol = col;
    g_terminal.cursorRow = row;
}

void Execute(HWND window, const EscSequence& sequence) {
    TerminalState& t = g_terminal;
    const EscField* fields = sequence.fields;
    const int fieldCount = sequence.fieldCount;
    const int16_t n = fieldCount > 0 ? fields[0].value : 0;
    switch (sequence.action) {
        case EscAction::ResetColours:
            SetForeground(255, 255, 255);
            SetBackground(0, 0, 0);
            t.fgMode = 1;
            t.bgMode = 1;
            break;
        case EscAction::SaveCursor:
            t.savedCol = t.cursorCol;
            t.savedRow = t.cursorRow;
            t.savedFgMode = t.fgMode;
            t.savedBgMode = t.bgMode;
            break;
        case EscAction::RestoreCursor:
            t.cursorCol = t.savedCol;
            t.cursorRow = t.savedRow;
            t.fgMode = t.savedFgMode;
            t.bgMode = t.savedBgMode;
            break;
        case EscAction::Home:
            t.cursorCol = 0;
            t.cursorRow = 0;
            break;
        case EscAction::EraseLineEnd:
        case EscAction::EraseLineStart:
        case EscAction::EraseLine:
        case EscAction::ErasePageEnd:
        case EscAction::ErasePageStart:
            Erase(window, sequence.action);
            break;
        case EscAction::ClearPage:
            ClearScreen(window);
            break;
        case EscAction::Ignore:
            break;
        // Cursor moves: the fields wrap as 16-bit values and the limits test
        // the stored value. Down has no limit; a negative count moves the
        // other way with no limit on that side.
        case EscAction::CursorUp:
            t.cursorRow = static_cast<int16_t>(t.cursorRow - n);
            if (t.cursorRow < 0) t.cursorRow = 0;
            break;
        case EscAction::CursorDown:
            t.cursorRow = static_cast<int16_t>(t.cursorRow + n);
            break;
        case EscAction::CursorForward:
            t.cursorCol = static_cast<int16_t>(t.cursorCol + n);
            if (t.cursorCol >= t.cols) t.cursorCol = static_cast<int16_t>(t.cols - 1);
            break;
        case EscAction::CursorBackward:
            t.cursorCol = static_cast<int16_t>(t.cursorCol - n);
            if (t.cursorCol < 0) t.cursorCol = 0;
            break;
        case EscAction::InsertLine:
            InsertLines(window, n);
            break;
        case EscAction::DeleteLine:
            DeleteLines(window, n);
            break;
        case EscAction::CursorPosition:
            // Counted from 1, without any limit: 0 puts the cursor one row
            // above or one column left of the screen.
            t.cursorRow = static_cast<int16_t>(fields[0].value - 1);
            t.cursorCol = static_cast<int16_t>(fields[1].value - 1);
            break;
        case EscAction::Graphic:
            for (int i = 0; i < fieldCount; ++i) {
                if (fields[i].width == 1) {
                    ApplyAttribute(fields[i].value);
                } else {
                    ApplyColour(fields[i].value);
                }
            }
            break;
    }
}

}  // namespace

int16_t ParseEscSequence(HWND window, const char* text) {
    // Every sequence starts in mode 1, recognised or not.
    g_terminal.fgMode = 1;
    g_terminal.bgMode = 1;
    EscSequence sequence;
    if (!RecogniseEscSequence(text, &sequence)) return 0;
    Execute(window, sequence);
    return sequence.length;
}
