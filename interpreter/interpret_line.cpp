#include "interpreter/interpret_line.h"

#include <cstring>

#include "interpreter/esc_sequence.h"
#include "interpreter/line_scan.h"
#include "screen/lines.h"
#include "screen/put_text.h"
#include "screen/screen_model.h"

namespace {

constexpr char TAB = 0x09;
constexpr char LF = 0x0A;

struct Player {
    HWND window;

    void Text(const char* bytes, int16_t count) { PutText(window, bytes, count); }

    int16_t Escape(const char* bytes) { return ParseEscSequence(window, bytes); }

    void Control(char control) {
        TerminalState& t = g_terminal;
        if (control == TAB) {
            // Blanks up to the next multiple of 4, a full 4 on a stop; the
            // remainder takes the sign of a negative column.
            const int16_t w = static_cast<int16_t>(4 - t.cursorCol % 4);
            PutText(window, BlankRun, w);
            return;
        }
        t.cursorCol = 0;  // CR, and LF too
        if (control != LF) return;
        t.cursorRow = static_cast<int16_t>(t.cursorRow + 1);
        if (t.cursorRow >= t.rows) {
            // Row 0 first, so that the deletion takes the top row.
            t.cursorRow = 0;
            DeleteLines(window, 1);
            t.cursorRow = static_cast<int16_t>(t.rows - 1);
        }
    }
};

}  // namespace

void InterpretLine(HWND window, const char* line) {
    InterpretLine(window, line, std::strlen(line));
}

void InterpretLine(HWND window, const char* line, size_t length) {
    Player player{window};
    ScanLine(line, length, player);
}
