/*
 * Turns an animation into a web page or a bare glyph atlas. The file is read into memory and
 * played against a backend that only records which character codes are drawn; those glyphs are
 * then rendered as alpha masks and packed into a deflated atlas. ExportWeb runs these steps in
 * order and writes either the atlas or an HTML page with the atlas and the file embedded as
 * base64. Recording and rendering both go through process-wide state (the platform backend,
 * g_cellSize), so GlyphsOfFile puts both back before the export screen starts.
 */
#include "export/web_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "collection/collection.h"
#include "collection/open_animation.h"
#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "platform/qt/qt_platform.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "text/escape.h"

#if defined(VIDRO_HAVE_WEB)
// Declared only in builds that have the player. Without them WebPage would leave the script empty,
// which is why ExportWeb asks HaveWebPlayer before making a page.
extern const unsigned char kWebPlayerScript[];
extern const size_t kWebPlayerScriptSize;
#endif

namespace {

// The codes the font is asked for, as its text calls split the bytes.
std::vector<bool> g_drawnCodes;

// Stands in for the backend's text call and draws nothing. If 0x82 is a lead byte, the bytes 82 A0
// mark code 0x82A0 and advance by two; a lead byte that ends the call is marked as a single byte.
// g_drawnCodes must already have 65536 entries, as the index is not checked.
BOOL NoteGlyphs(HDC, int, int, const char* bytes, int count) {
    for (int i = 0; i < count;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(b) && i + 1 < count) {
            g_drawnCodes[b << 8 | static_cast<unsigned char>(bytes[i + 1])] = true;
            i += 2;
        } else {
            g_drawnCodes[b] = true;
            i += 1;
        }
    }
    return TRUE;
}

// A non-null handle with no real window behind it, used only while playing headless.
HWND const kAnyWindow = reinterpret_cast<HWND>(uintptr_t{1});

std::string Base64(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

// Deflated as the page inflates it (zlib format): Qt's compression without
// the length it puts in front.
QByteArray Deflate(const uint8_t* data, size_t size) {
    const QByteArray packed =
        qCompress(reinterpret_cast<const uchar*>(data), static_cast<qsizetype>(size), 9);
    return packed.mid(4);
}

// The Content-Security-Policy source of a script or style element's text.
std::string HashSource(const std::string& text) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
    return "'sha256-" + digest.toBase64().toStdString() + "'";
}

// Appends the low bytes of value, lowest first: 0x1234 in 2 bytes becomes 34 12. Bits above the
// given width are dropped.
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint16_t> GlyphsOfFile(const std::vector<uint8_t>& file) {
    g_drawnCodes.assign(65536, false);
    // Every single byte is included whether drawn or not, so the result holds at least 256 codes.
    for (int b = 0; b < 256; ++b)
        g_drawnCodes[b] = true;
    const PlatformBackend* previous = &CurrentPlatformBackend();
    // A local copy with only the text call replaced. Since it ends with this function, the
    // previous backend is set again before returning.
    PlatformBackend noting = HeadlessPlatformBackend();
    noting.textOut = NoteGlyphs;
    const CellSize keptCell = g_cellSize;
    StartHeadlessScreen(noting, kAnyWindow);
    TextStream* stream = TextStreamFromMemory(file.data(), file.size());
    const char* line;
    // Nothing resets the screen between the passes, so the second starts from the state the first
    // left and catches glyphs that appear only on a repeat.
    for (int pass = 0; pass < 2; ++pass) {
        // Only a negative length ends the stream; an empty line is still interpreted.
        for (int n; (n = NextTextLine(stream, &line)) >= 0;)
            InterpretLine(kAnyWindow, line, static_cast<size_t>(n));
        RewindTextStream(stream);
    }
    CloseTextStream(stream);
    g_cellSize = keptCell;
    SetPlatformBackend(previous);
    std::vector<uint16_t> codes;
    // The counter is wider than a code: 16 bits would wrap after 65535 and the loop would not end.
    for (uint32_t code = 0; code < 65536; ++code) {
        if (g_drawnCodes[code]) codes.push_back(static_cast<uint16_t>(code));
    }
    return codes;
}

// Draws all glyphs onto one surface, then reads them back by the same slot arithmetic, so the two
// loops must agree. An empty result for a non-empty list of codes means the surface could not be
// made.
std::vector<uint8_t> RenderGlyphMasks(const CommandLine& o, const std::vector<uint16_t>& codes) {
    const int w = o.cell.width, h = o.cell.height;
    // Every glyph in a slot two cells wide, 64 slots a row, drawn white on
    // black: a pixel's red is then the glyph's alpha as the export blends it.
    constexpr int kSlots = 64;
    // Rounded up: 65 codes need 2 rows. With no codes the surface still gets one row, so its
    // height is not zero.
    const int rows = static_cast<int>((codes.size() + kSlots - 1) / kSlots);
    HWND window = CreateSurfaceWindow(kSlots * 2 * w, std::max(1, rows) * h, nullptr);
    std::vector<uint8_t> masks;
    if (window == nullptr) return masks;
    HDC context = GetDC(window);
    HGDIOBJ displaced = SelectObject(context, g_fontState.font);
    SetTextColor(context, RGB(255, 255, 255));
    SetBkColor(context, RGB(0, 0, 0));
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint16_t code = codes[i];
        // Code 0x82A0 gives the bytes 82 A0. Code 0x41 gives 41 41, of which the count of 1 passes
        // only the first.
        const char bytes[2] = {static_cast<char>(code > 0xFF ? code >> 8 : code),
                               static_cast<char>(code & 0xFF)};
        // With 8 x 16 cells, glyph 70 is in column 6 of row 1, so it is drawn at x = 96, y = 16.
        TextOut(context, static_cast<int>(i % kSlots) * 2 * w, static_cast<int>(i / kSlots) * h,
                bytes, code > 0xFF ? 2 : 1);
    }
    DeleteObject(displaced);
    ReleaseDC(window, context);
    // Taken while the window still exists. The 32-bit format is what lets a scan line be read as
    // QRgb below.
    const QImage surface = WindowSurface(window)->convertToFormat(QImage::Format_RGB32);
    DestroyWindow(window);
    for (size_t i = 0; i < codes.size(); ++i) {
        // A single byte fills only the left half of its slot, and the right half is left out. With
        // 8 x 16 cells it gives 128 mask bytes, a pair 256.
        const int width = (codes[i] > 0xFF ? 2 : 1) * w;
        const int x0 = static_cast<int>(i % kSlots) * 2 * w;
        const int y0 = static_cast<int>(i / kSlots) * h;
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(surface.constScanLine(y0 + y));
            for (int x = 0; x < width; ++x)
                masks.push_back(static_cast<uint8_t>(qRed(line[x0 + x])));
        }
    }
    return masks;
}

std::vector<uint8_t> RenderGlyphAtlas(const CommandLine& o, const std::vector<uint16_t>& codes) {
    const std::vector<uint8_t> masks = RenderGlyphMasks(o, codes);
    // An empty atlas is the sign of failure to the caller; a successful one has at least its
    // header.
    if (masks.empty() && !codes.empty()) return {};
    std::vector<uint8_t> raw;
    // The header takes 16 bytes and each code 2, so the masks of 256 codes start at byte 528
    // before compression.
    PutLittle(raw, 0x31414756, 4);  // "VGA1"
    PutLittle(raw, static_cast<uint32_t>(o.cell.width), 2);
    PutLittle(raw, static_cast<uint32_t>(o.cell.height), 2);
    PutLittle(raw, o.antialias ? 1 : 0, 4);
    PutLittle(raw, static_cast<uint32_t>(codes.size()), 4);
    for (uint16_t code : codes)
        PutLittle(raw, code, 2);
    raw.insert(raw.end(), masks.begin(), masks.end());
    const QByteArray packed = Deflate(raw.data(), raw.size());
    return std::vector<uint8_t>(packed.begin(), packed.end());
}

bool HaveWebPlayer() {
#if defined(VIDRO_HAVE_WEB)
    return true;
#else
    return false;
#endif
}

// The script and style must have their final text before the head is written, because the policy
// there carries their hashes. The atlas and the file sit in script elements of a type browsers do
// not run, and base64 has no character that could close them.
std::string WebPage(const std::string& title, const std::vector<uint8_t>& file,
                    const std::vector<uint8_t>& atlas, const CommandLine& o) {
    std::string script;
#if defined(VIDRO_HAVE_WEB)
    script.assign(reinterpret_cast<const char*>(kWebPlayerScript), kWebPlayerScriptSize);
#endif
    // The script's own text never ends the element it stands in.
    for (size_t at = 0; (at = script.find("</script", at)) != std::string::npos; at += 2)
        script.replace(at, 2, "<\\/");
    // Added before hashing: the browser hashes the exact text between the tags and refuses the
    // script if one byte differs.
    script = "\n" + script + "\n";
    const std::string style =
        "html,body{margin:0;background:#111;color:#ddd}vidro-player{height:100vh}";
    // Used both as the title element's text and inside a quoted attribute, so the escaping has to
    // suit both.
    const std::string name = EscapeHtml(title);
    char tick[32];
    std::snprintf(tick, sizeof tick, "%.3f", o.tickMs);
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The page reaches nothing outside itself: no network, no other file.
    page +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src " +
        HashSource(script) + " 'wasm-unsafe-eval'; style-src " + HashSource(style) + "\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<meta name=\"generator\" content=\"vidro\">\n";
    page += "<title>" + name + "</title>\n";
    page += "<style>" + style + "</style>\n";
    page += "</head>\n<body>\n";
    // The export's pacing is the page's: --tick-ms, --baud and --speed.
    std::string pacing = " tick-ms=\"" + std::string(tick) + "\"";
    // Defaults are left out. A tick of 10 ms at 2400 baud and double speed gives tick-ms="10.000"
    // pacing="baud" baud="2400" speed="2".
    if (o.baud > 0) pacing += " pacing=\"baud\" baud=\"" + std::to_string(o.baud) + "\"";
    if (o.speed != 1.0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "%g", o.speed);
        pacing += " speed=\"" + std::string(speed) + "\"";
    }
    page += "<vidro-player autoplay fit=\"both\"" + pacing + ">\n";
    // The atlas arrives already deflated from RenderGlyphAtlas, while the file is deflated here.
    page +=
        "<script type=\"application/octet-stream\" data-part=\"glyphs\" "
        "data-encoding=\"deflate\">" +
        Base64(QByteArray(reinterpret_cast<const char*>(atlas.data()),
                          static_cast<qsizetype>(atlas.size()))) +
        "</script>\n";
    page +=
        "<script type=\"application/octet-stream\" data-part=\"file\" "
        "data-encoding=\"deflate\" data-title=\"" +
        name + "\">" + Base64(Deflate(file.data(), file.size())) + "</script>\n";
    // The script follows the player element, so both data parts are already parsed when it runs.
    page += "</vidro-player>\n<script>" + script + "</script>\n</body>\n</html>\n";
    return page;
}

bool ExportWeb(const CommandLine& o, bool page, OutputFile& out, std::string* error,
               size_t* glyphs) {
    if (page && !HaveWebPlayer()) {
        *error = "this vidro was built without the web player (it needs Emscripten)";
        return false;
    }
    std::vector<uint8_t> file;
    std::string title;
    if (!ReadAnimation(o.file, &file, &title, error)) return false;
    const std::vector<uint16_t> codes = GlyphsOfFile(file);
    if (glyphs != nullptr) *glyphs = codes.size();
    HWND window = StartExportScreen(o);
    if (window == nullptr) {
        *error = "cannot create the drawing surface";
        return false;
    }
    const std::vector<uint8_t> atlas = RenderGlyphAtlas(o, codes);
    // Ended before the atlas is checked, so that a failed rendering closes the screen too.
    EndExportScreen(window);
    if (atlas.empty()) {
        *error = "cannot render the glyphs";
        return false;
    }
    if (!page) return WriteOutput(out, atlas.data(), atlas.size());
    const std::string html = WebPage(title, file, atlas, o);
    return WriteOutput(out, html.data(), html.size());
}

bool ReadAnimation(const std::string& word, std::vector<uint8_t>* bytes, std::string* title,
                   std::string* error) {
    std::string archive, member;
    // A plain path is read directly and titled by its last component: "a/b.txt" shows as "b.txt".
    // For a member, the title comes from the name the archive shows, cut the same way.
    if (!SplitMemberWord(word, &archive, &member)) {
        const size_t slash = word.rfind('/');
        *title = ShownName(word.substr(slash == std::string::npos ? 0 : slash + 1));
        return ReadWholeFile(word, bytes, error);
    }
    Collection collection;
    if (!OpenCollection(archive, &collection, error)) {
        *error = "cannot open '" + archive + "': " + *error;
        return false;
    }
    const Member* found = FindMember(collection, member);
    if (found == nullptr) {
        *error = "no member '" + member + "' in '" + archive + "'";
        return false;
    }
    const size_t slash = found->shown.rfind('/');
    *title = found->shown.substr(slash == std::string::npos ? 0 : slash + 1);
    return ReadMember(collection, *found, bytes, error);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    // "-" is standard input (a copy of it, so that closing leaves it open).
    FILE* f = nullptr;
    if (path != "-") {
        f = std::fopen(path.c_str(), "rb");
    } else if ((::fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        // Set by hand because no call has failed here, and the message below is made from errno.
        errno = EBADF;  // a closed standard input, held write-only
    } else if (const int in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3); in >= 0) {
        // The copy is numbered 3 or higher, so it never takes a standard descriptor's place. If
        // fdopen fails, the descriptor is still ours to close.
        f = ::fdopen(in, "rb");
        if (f == nullptr) ::close(in);
    }
    if (f == nullptr) {
        *error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A page holds the whole file, so an endless or huge input is refused at
    // the size no animation comes near, not read until memory runs out.
    const std::string tooLarge = "'" + path + "' is too large: more than " +
                                 std::to_string(kMaxMemberBytes >> 20) +
                                 " MiB, and a page or a glyph atlas is made from the whole file";
    // Zeroed, so that if fstat fails the input does not count as a regular file and is read like a
    // pipe.
    struct stat info {};
    if (::fstat(::fileno(f), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > kMaxMemberBytes) {
        std::fclose(f);
        *error = tooLarge;
        return false;
    }
    bytes->clear();
    // A regular file is reserved at its size. What only its end tells (a
    // pipe, a device) grows by doubling from 1 MiB up to the limit: the whole
    // limit reserved at once fails, for a pipe of a few bytes, where the
    // address space is limited (ulimit -v).
    if (S_ISREG(info.st_mode)) bytes->reserve(static_cast<size_t>(info.st_size));
    uint8_t chunk[65536];
    bool large = false;
    for (size_t n; !large && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
        // Tested before appending, and again for regular files, which may grow after fstat.
        // Exactly kMaxMemberBytes is accepted.
        large = bytes->size() + n > kMaxMemberBytes;
        if (large) break;
        // For a pipe the capacity goes from 0 to 1 MiB, which holds 16 full chunks; the next one
        // doubles it to 2 MiB.
        if (bytes->capacity() - bytes->size() < n)
            bytes->reserve(std::min<size_t>(std::max(bytes->capacity() * 2, size_t{1} << 20),
                                            kMaxMemberBytes));
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the stream is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (large) {
        *bytes = {};
        *error = tooLarge;
        return false;
    }
    // After a read error, bytes still holds what arrived before it, so callers must go by the
    // return value.
    if (failed) *error = "cannot read '" + path + "'";
    return !failed;
}
