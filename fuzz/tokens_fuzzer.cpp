// libFuzzer target: the recognition of a line against its execution. The
// input up to its first NUL is one line; its tokens must cover it exactly,
// in order, and every ESC must take as many bytes in recognition as the
// interpreter's ParseEscSequence takes when it carries the sequence out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/tokens.h"
#include "interpreter/esc_recognise.h"
#include "interpreter/esc_sequence.h"
#include "interpreter/line_scan.h"
#include "platform/backend.h"
#include "playback/player_state.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

namespace {

struct Checker {
    const char* next;  // where the next token must start

    void Text(const char* bytes, int16_t count) {
        if (bytes != next || count <= 0) __builtin_trap();
        for (int16_t i = 0; i < count; ++i) {
            if (line_scan::kStops[static_cast<uint8_t>(bytes[i])]) __builtin_trap();
        }
        next = bytes + count;
    }
    void Control(char control) {
        if (*next != control || (control != 0x09 && control != 0x0A && control != 0x0D))
            __builtin_trap();
        ++next;
    }
    int16_t Escape(const char* bytes) {
        if (*next != 0x1B || bytes != next + 1) __builtin_trap();
        EscSequence sequence;
        const int16_t recognised = RecogniseEscSequence(bytes, &sequence) ? sequence.length : 0;
        if (recognised < 0 || recognised > 9 || std::memchr(bytes, 0, recognised) != nullptr)
            __builtin_trap();
        if (ParseEscSequence(nullptr, bytes) != recognised) __builtin_trap();
        next = bytes + recognised;
        return recognised;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPlatformBackend(&HeadlessPlatformBackend());
    g_cellSize = CellSize{8, 16};
    ResetScreen();
    const size_t visible = strnlen(reinterpret_cast<const char*>(data), size);
    // A heap block of exactly the line and its NUL, so that reading past it
    // is caught.
    std::vector<char> line(data, data + visible);
    line.push_back('\0');
    line.shrink_to_fit();
    Checker checker{line.data()};
    ScanLine(line.data(), visible, checker);
    if (checker.next != line.data() + visible) __builtin_trap();
    std::string out;
    AppendLineTokens(1, line.data(), visible, out);
    return 0;
}
