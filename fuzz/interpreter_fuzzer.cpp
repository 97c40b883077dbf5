// libFuzzer target: arbitrary bytes played through the reader and the line
// interpreter on the headless platform, as a file would be played.
//
// The first byte chooses how: bit 0 splits the rest into lines at LF by hand
// instead of through the reader, so that CRs and Ctrl-Z reach the
// interpreter too; bit 1 repaints the screen after every few lines; bit 2
// plays onto a window twice: onto a drawn surface through the drawing calls,
// then onto a drawn model (the timeline's, written directly), and what the
// two show must be the same after every line; otherwise onto no window; bit 3
// plays the reader's pieces where they stand in its buffer, with their
// lengths, as the command line does; otherwise every line is handed over in
// a heap block of exactly its length, so that reading past its NUL is caught
// by AddressSanitizer. Bits 4-6, when not 0, make the reader take 1, 2, 4 ...
// 64 bytes a read, so that pieces straddle its reads. Bit 7 compares the two
// windows only after every 16th line and at the end, so that the runs a
// drawn model keeps for later pile up over many lines, as they do between
// the timeline's keyframes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "platform/drawn_surface.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/repaint.h"
#include "screen/screen_model.h"

namespace {

HWND g_window = nullptr;
DrawnSurface* g_surface = nullptr;  // what g_window shows, one of the two
DrawnModel* g_model = nullptr;
std::vector<uint64_t> g_shown;  // a digest of it after each line compared
bool g_sparse = false;          // compare after every 16th line only

void NoteShown() {
    if (g_surface != nullptr) {
        g_shown.push_back(DrawnCellsDigest(*g_surface));
    } else if (g_model != nullptr) {
        g_shown.push_back(DrawnModelDigest(*g_model));
    }
}

void AfterLine(bool repaint, long& lines) {
    ++lines;
    if (repaint && lines % 7 == 0) RepaintScreen(g_window);
    if (!g_sparse || lines % 16 == 0) NoteShown();
}

void Play(const char* bytes, size_t length, bool repaint, long& lines) {
    // Up to the first NUL, as the interpreter sees it.
    const size_t visible = strnlen(bytes, length);
    std::vector<char> line(bytes, bytes + visible);
    line.push_back('\0');
    line.shrink_to_fit();
    InterpretLine(g_window, line.data());
    AfterLine(repaint, lines);
}

void PlayInput(const uint8_t* data, size_t size, uint8_t mode);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    g_cellSize = CellSize{8, 16};
    g_sparse = (mode & 0x80) != 0;
    if ((mode & 4) == 0) {
        SetPlatformBackend(&HeadlessPlatformBackend());
        g_window = nullptr;
        PlayInput(data, size, mode);
        return 0;
    }
    static DrawnSurface surface;
    static DrawnModel model;
    SetPlatformBackend(&DrawnSurfaceBackend());
    ClearDrawnSurface(surface, 8, 16);
    g_surface = &surface;
    g_window = DrawnWindow(&surface);
    g_shown.clear();
    PlayInput(data, size, mode);
    const std::vector<uint64_t> throughCalls = g_shown;
    g_surface = nullptr;

    SetPlatformBackend(&DrawnModelBackend());
    ClearDrawnModel(model, 8, 16);
    g_model = &model;
    g_window = DrawnModelWindow(&model);
    g_shown.clear();
    PlayInput(data, size, mode);
    g_model = nullptr;
    if (g_shown != throughCalls) __builtin_trap();
    return 0;
}

namespace {

void PlayInput(const uint8_t* data, size_t size, uint8_t mode) {
    ResetScreenModel();
    InterpretLine(g_window, kStartString);
    NoteShown();

    const bool repaint = (mode & 2) != 0;
    long lines = 0;
    if ((mode & 1) != 0) {
        const char* text = reinterpret_cast<const char*>(data);
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                Play(text + start, i + 1 - start, repaint, lines);
                start = i + 1;
            }
        }
        if (start < size) Play(text + start, size - start, repaint, lines);
    } else {
        // The pieces put together must be the input without its CRs, up to
        // the first Ctrl-Z; only a piece of 1023 bytes or the last one may
        // lack its LF, and no piece holds an LF before its end.
        std::vector<char> expected;
        for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
            if (data[i] != '\r') expected.push_back(static_cast<char>(data[i]));
        }
        std::vector<char> pieces;
        TextStream* stream = TextStreamFromMemory(data, size);
        const int readShift = (mode >> 4) & 7;
        if (readShift != 0) SetTextStreamReadSize(stream, size_t{1} << (readShift - 1));
        const bool inPlace = (mode & 8) != 0;
        char buffer[kLineBufferSize];
        bool lastLacksLf = false;
        for (;;) {
            const char* piece = buffer;
            const int n = inPlace ? NextTextLine(stream, &piece) : ReadTextLine(stream, buffer);
            if (n < 0) break;
            if (lastLacksLf || n == 0 || n >= kLineBufferSize || piece[n] != '\0') __builtin_trap();
            if (std::memchr(piece, '\n', static_cast<size_t>(n - 1)) != nullptr) __builtin_trap();
            lastLacksLf = piece[n - 1] != '\n' && n < kLineBufferSize - 1;
            pieces.insert(pieces.end(), piece, piece + n);
            if (inPlace) {
                InterpretLine(g_window, piece, static_cast<size_t>(n));
                AfterLine(repaint, lines);
            } else {
                Play(piece, static_cast<size_t>(n), repaint, lines);
            }
        }
        if (pieces != expected || TextStreamPosition(stream) > size) __builtin_trap();
        CloseTextStream(stream);
    }
    if (repaint) RepaintScreen(g_window);
    NoteShown();
}

}  // namespace
