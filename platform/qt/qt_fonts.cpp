// Fonts: the face mapping, the cell metrics and the glyph cache. A font is a
// grid font: every single-byte character fills one cell of cellWidth x
// cellHeight, every double-byte character two, whatever the family's own
// proportions. Glyphs are rendered once per character as alpha masks scaled
// to the cell, and once per character and colour pair as finished pixels,
// so a full repaint is 2000 lookups and block copies.
#include <fontconfig/fontconfig.h>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "platform/qt/qt_internal.h"
#include "text/box_drawing.h"
#include "text/cell_glyphs.h"
#include "text/cp932.h"
#include "text/display_name.h"

namespace {

// Creates fonts, fixes their cell sizes and draws Shift_JIS text into a surface image.
// CreateQtFont picks the family and has ComputeMetrics set the cell; DrawText splits the bytes
// into character codes, gets each cell from ColouredCell and copies it with Blit. ColouredCell
// tints a mask made by RenderMask, and both results stay in the font's cache for the surface's
// pixel ratio. Finished pixels carry no size of their own, so whoever copies them must use
// PhysicalCell for the same code and ratio. The antialiasing flag is copied into each font at
// creation, so changing it leaves existing fonts as they are.
bool g_antialias = true;
// Bounds the finished-cell cache of one font; a screen uses a few hundred.
constexpr size_t kMaxColouredCells = 8192;

// Needs qfont to have its family and style already, since it measures with it. A height of 0
// becomes 16 and -20 becomes 20. Ascent plus descent need not equal the cell height, so measures
// are scaled: ascent 14 and descent 4 in a 16 pixel cell give a scale of 16/18 and a stored ascent
// of 12.
void ComputeMetrics(QtFont* font) {
    const LOGFONT& lf = font->logFont;
    int height = lf.lfHeight > 0 ? lf.lfHeight : lf.lfHeight < 0 ? -lf.lfHeight : 16;
    font->cellHeight = height;
    font->qfont.setPixelSize(std::max(1, height));
    const QFontMetricsF fm(font->qfont);
    const double natural = fm.ascent() + fm.descent();
    const double scale = natural > 0 ? height / natural : 1.0;
    font->ascent = static_cast<int>(std::lround(fm.ascent() * scale));
    if (lf.lfWidth != 0) {
        font->cellWidth = lf.lfWidth > 0 ? lf.lfWidth : -lf.lfWidth;
    } else {
        // The family's own half-width advance at this height.
        font->cellWidth =
            std::max(1, static_cast<int>(std::lround(fm.horizontalAdvance(QChar('0')) * scale)));
    }
}

int Cells(uint32_t code) {
    return code > 0xFF ? 2 : 1;
}

QSize PhysicalCell(const QtFont* font, uint32_t code, qreal dpr) {
    // The whole character is rounded once, not each half. At a ratio of 1.25 an 8 x 16 cell
    // becomes 10 x 20 device pixels, and a double-byte character 20 x 20.
    return QSize(static_cast<int>(std::lround(Cells(code) * font->cellWidth * dpr)),
                 static_cast<int>(std::lround(font->cellHeight * dpr)));
}

QImage RenderMask(const QtFont* font, uint32_t code, qreal dpr) {
    const QSize size = PhysicalCell(font, code, dpr);
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    const char32_t shown = CodeGlyph(code);
    // An all-zero mask makes ColouredCell fill the cell with the background colour alone.
    if (shown == kBlankGlyph || size.isEmpty()) return mask;
    BoxArms arms;
    // Box-drawing characters bypass the font and are drawn straight into the mask as whole pixels.
    if (BoxDrawingArms(shown, &arms)) {
        DrawBoxMask(mask, arms);
        return mask;
    }
    const QString text = QString::fromUcs4(&shown, 1);

    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing, font->antialias);
        painter.setRenderHint(QPainter::Antialiasing, font->antialias);
        painter.setFont(font->qfont);
        painter.setPen(Qt::white);
        const QFontMetricsF fm(font->qfont);
        double advance = fm.horizontalAdvance(text);
        // Without a usable advance the cell width stands in, which keeps the division below away
        // from zero.
        if (advance <= 0) advance = Cells(code) * font->cellWidth;
        const double natural = fm.ascent() + fm.descent();
        // Width and height are scaled separately, so the glyph's advance and line height exactly
        // fill the device cell. The baseline passed to drawText is therefore in unscaled font
        // units.
        painter.scale(size.width() / advance, size.height() / (natural > 0 ? natural : 1.0));
        painter.drawText(QPointF(0, fm.ascent()), text);
    }
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        uchar* dst = mask.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // The white text lies on a transparent canvas, so its alpha is the glyph's coverage.
            // Without antialiasing it is cut at 128 to give pure ink or pure background.
            const int a = qAlpha(src[x]);
            dst[x] = static_cast<uchar>(font->antialias ? a : (a >= 128 ? 255 : 0));
        }
    }
    return mask;
}

// The returned reference holds until the cache is next cleared, which a later call may do, so use
// it before asking for another cell.
const std::vector<uint32_t>& ColouredCell(QtFont* font, GlyphCache& cache, uint32_t code, qreal dpr,
                                          COLORREF text, COLORREF back) {
    // The three parts fill 64 bits without overlap: code in the top 16, text colour in the next
    // 24, background in the low 24. Code 0x41 in white on black gives 0x0041FFFFFF000000.
    const uint64_t key = static_cast<uint64_t>(code & 0xFFFF) << 48 |
                         static_cast<uint64_t>(text & 0xFFFFFF) << 24 | (back & 0xFFFFFF);
    auto found = cache.coloured.find(key);
    if (found != cache.coloured.end()) return found->second;

    auto mask = cache.masks.find(code);
    if (mask == cache.masks.end())
        mask = cache.masks.emplace(code, RenderMask(font, code, dpr)).first;
    // A full cache is emptied as a whole before the new cell goes in. The masks stay, so refilling
    // costs only the tinting and no glyph is rendered again.
    if (cache.coloured.size() >= kMaxColouredCells) cache.coloured.clear();

    const QImage& m = mask->second;
    std::vector<uint32_t> pixels(static_cast<size_t>(m.width()) * m.height());
    const int fr = GetRValue(text), fg = GetGValue(text), fb = GetBValue(text);
    const int br = GetRValue(back), bg = GetGValue(back), bb = GetBValue(back);
    for (int y = 0; y < m.height(); ++y) {
        const uchar* a = m.constScanLine(y);
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * m.width();
        for (int x = 0; x < m.width(); ++x) {
            const int alpha = a[x];
            // Alpha 0 gives the background and 255 the text colour. Black on white at alpha 128
            // gives 255 - 128 = 127.
            const int r = br + (fr - br) * alpha / 255;
            const int g = bg + (fg - bg) * alpha / 255;
            const int b = bb + (fb - bb) * alpha / 255;
            out[x] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                     static_cast<uint32_t>(b);
        }
    }
    return cache.coloured.emplace(key, std::move(pixels)).first->second;
}

// The size must be the one the pixels were made with, as its width is the source's row length. The
// limit must lie inside the surface, whose pixels are written as 32-bit values.
void Blit(QImage& surface, const std::vector<uint32_t>& pixels, QSize size, int px, int py,
          const QRect& limit) {
    const int x0 = std::max(limit.left(), px),
              x1 = std::min(limit.left() + limit.width(), px + size.width());
    const int y0 = std::max(limit.top(), py),
              y1 = std::min(limit.top() + limit.height(), py + size.height());
    if (x0 >= x1 || y0 >= y1) return;
    uchar* bits = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    for (int y = y0; y < y1; ++y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(bits + y * stride) + x0;
        // Skips the rows and columns cut off at the top and left: a cell placed at -3 with the
        // limit at 0 is read from its column 3.
        const uint32_t* src =
            pixels.data() + static_cast<size_t>(y - py) * size.width() + (x0 - px);
        std::copy(src, src + (x1 - x0), dst);
    }
}

}  // namespace

void SetQtAntialiasing(bool on) {
    g_antialias = on;
}

QString DecodeShiftJis(const QByteArray& bytes) {
    return QString::fromStdString(Cp932ToUtf8(bytes.toStdString()));
}

QByteArray EncodeShiftJis(const QString& text) {
    return QByteArray::fromStdString(Utf8ToCp932(text.toStdString()));
}

QString ShownText(const char* text) {
    return text == nullptr ? QString() : QString::fromStdString(DisplayName(text));
}

// "標準ゴシック", the Japanese platform's standard Gothic face, and an empty
// face name take the first installed Japanese fixed-pitch Gothic; a name of
// an installed family takes that family.
QString FamilyForFace(const QString& face) {
    static const QString kStandardGothic = QString::fromUtf8("標準ゴシック");
    if (!face.isEmpty() && face != kStandardGothic && QFontDatabase::hasFamily(face)) return face;
    for (const char* family : {"IPAGothic", "VL Gothic"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

HFONT CreateQtFont(const LOGFONT* logFont) {
    auto* font = new QtFont;
    font->logFont = *logFont;
    font->antialias = g_antialias;
    // The length is bounded because a name may fill the whole array with no terminator.
    const QByteArray face(logFont->lfFaceName,
                          static_cast<int>(qstrnlen(logFont->lfFaceName, LF_FACESIZE)));
    font->qfont = QFont(FamilyForFace(DecodeShiftJis(face)));
    font->qfont.setWeight(logFont->lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font->qfont.setItalic(logFont->lfItalic != 0);
    font->qfont.setStyleStrategy(g_antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    font->qfont.setHintingPreference(QFont::PreferNoHinting);
    ComputeMetrics(font);
    return ToHandle(font);
}

// The context's default font: the standard Gothic face in 8 x 16 cells.
QtFont* StockFont() {
    // Built on first use and kept, so it has the antialiasing setting of that moment.
    static QtFont* stock = [] {
        LOGFONT lf{};
        lf.lfHeight = 16;
        lf.lfWidth = 8;
        auto* font = static_cast<QtFont*>(ToObject(CreateQtFont(&lf)));
        font->stock = true;
        return font;
    }();
    return stock;
}

void DrawText(QImage& surface, QtFont* font, int x, int y, const char* bytes, int count,
              COLORREF text, COLORREF back, const QRect* clip) {
    const qreal dpr = surface.devicePixelRatio();
    QRect limit(0, 0, surface.width(), surface.height());
    if (clip != nullptr) {
        const int left = static_cast<int>(std::lround(clip->left() * dpr));
        const int top = static_cast<int>(std::lround(clip->top() * dpr));
        // The far edge is rounded itself instead of a rounded width being added, so neighbouring
        // clips meet. At ratio 1.5, left 3 and width 5 give 5 to 12, and a clip starting at 8
        // begins at 12.
        const int right = static_cast<int>(std::lround((clip->left() + clip->width()) * dpr));
        const int bottom = static_cast<int>(std::lround((clip->top() + clip->height()) * dpr));
        limit &= QRect(left, top, right - left, bottom - top);
    }
    // Keyed by the ratio in hundredths, 125 for 1.25, since masks and cells fit only the ratio
    // they were rendered for.
    GlyphCache& cache = font->caches[static_cast<int>(std::lround(dpr * 100))];
    const int py = static_cast<int>(std::lround(y * dpr));
    int cx = x;
    for (int i = 0; i < count;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        uint32_t code = b;
        // A lead byte that ends the text has no partner and is drawn as a single cell. Otherwise
        // 0x82 and 0xA0 join to code 0x82A0 and take two cells.
        if (IsLeadByte(b) && i + 1 < count) {
            code = static_cast<uint32_t>(b) << 8 | static_cast<unsigned char>(bytes[i + 1]);
            i += 2;
        } else {
            i += 1;
        }
        const std::vector<uint32_t>& pixels = ColouredCell(font, cache, code, dpr, text, back);
        Blit(surface, pixels, PhysicalCell(font, code, dpr),
             static_cast<int>(std::lround(cx * dpr)), py, limit);
        // The position advances in logical pixels and is rounded afresh for each cell, so rounding
        // errors do not add up along a line.
        cx += Cells(code) * font->cellWidth;
    }
}

std::string QtFontFile(HFONT handle) {
    if (handle == nullptr) return {};
    auto* font = static_cast<QtFont*>(ToObject(reinterpret_cast<HGDIOBJ>(handle)));
    if (font->kind != QtObject::kFont) return {};
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return {};
    const QByteArray family = font->qfont.family().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, font->cellHeight);
    // Both substitutions have to run before FcFontMatch: they add the configured aliases and the
    // defaults that the match relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}
