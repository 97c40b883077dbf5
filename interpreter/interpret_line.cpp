#include "interpreter/interpret_line.h"

#include <array>
#include <cstring>

#include "interpreter/byte_scan.h"
#include "interpreter/esc_sequence.h"
#include "screen/lines.h"
#include "screen/put_text.h"
#include "screen/screen_model.h"

namespace {

constexpr char ESC = 0x1B;
constexpr char CR = 0x0D;
constexpr char TAB = 0x09;
constexpr char LF = 0x0A;

// The bytes that end a run of text: the four controls and the line's NUL.
constexpr std::array<bool, 256> MakeStops() {
    std::array<bool, 256> stops{};
    stops[0] = stops[uint8_t{ESC}] = stops[uint8_t{CR}] = stops[uint8_t{TAB}] = stops[uint8_t{LF}] =
        true;
    return stops;
}
constexpr std::array<bool, 256> kStops = MakeStops();

bool IsStop(char byte) {
    return kStops[static_cast<uint8_t>(byte)];
}

// The first stop at or after q; end is the line's NUL, which is a stop too.
// The stops are all below 0x1C, so the search skips text a block at a time.
const char* FindStop(const char* line, const char* q, const char* end) {
    for (;; ++q) {
        q = FindByteBelow<0x1C>(line, q, end + 1);
        if (IsStop(*q)) return q;
    }
}

}  // namespace

void InterpretLine(HWND window, const char* line) {
    InterpretLine(window, line, std::strlen(line));
}

void InterpretLine(HWND window, const char* line, size_t length) {
    const char* const end = line + length;
    const char* p = line;
    for (;;) {
        const char* q = FindStop(line, p, end);
        if (q > p) PutText(window, p, static_cast<int16_t>(q - p));
        TerminalState& t = g_terminal;
        switch (*q) {
            case '\0':
                return;
            case TAB: {
                // Blanks up to the next multiple of 4, a full 4 on a stop; the
                // remainder takes the sign of a negative column.
                const int16_t w = static_cast<int16_t>(4 - t.cursorCol % 4);
                PutText(window, BlankRun, w);
                p = q + 1;
                break;
            }
            case CR:
                t.cursorCol = 0;
                p = q + 1;
                break;
            case LF:
                t.cursorCol = 0;
                t.cursorRow = static_cast<int16_t>(t.cursorRow + 1);
                if (t.cursorRow >= t.rows) {
                    // Row 0 first, so that the deletion takes the top row.
                    t.cursorRow = 0;
                    DeleteLines(window, 1);
                    t.cursorRow = static_cast<int16_t>(t.rows - 1);
                }
                p = q + 1;
                break;
            default:  // ESC
                p = q + 1;
                p += ParseEscSequence(window, p);
                break;
        }
    }
}
