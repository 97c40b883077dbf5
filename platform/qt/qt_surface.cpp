// The drawing surface: device contexts, GDI objects, text output, scrolling
// and the update region. Everything draws on the window's off-screen image
// at once; the widget shows the image at its next paint, which Qt coalesces
// into one per turn of the event loop.
#include <QPainter>
#include <cmath>
#include <cstring>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"

namespace {

// Made on first use and kept until exit. The stock flag makes QtDeleteObject leave it alone, so
// one shared object can be handed to every caller.
QtBrush* StockBrush() {
    static QtBrush* brush = [] {
        auto* b = new QtBrush(RGB(0, 0, 0));
        b->stock = true;
        return b;
    }();
    return brush;
}

// Rounds the edges rather than the width and height, so that rectangles which touch in logical
// units still touch in device pixels. At a ratio of 1.5, x 0 to 4 becomes 0 to 7 and x 5 to 9
// becomes 8 to 14, with no gap or overlap.
QRect PhysicalRect(const QRect& r, qreal dpr) {
    const int left = static_cast<int>(std::lround(r.left() * dpr));
    const int top = static_cast<int>(std::lround(r.top() * dpr));
    const int right = static_cast<int>(std::lround((r.right() + 1) * dpr));
    const int bottom = static_cast<int>(std::lround((r.bottom() + 1) * dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// A RECT excludes its right and bottom edges while a QRect includes them, hence the minus one: {0,
// 0, 80, 16} becomes x 0 to 79 and y 0 to 15, still 80 by 16.
QRect ToQRect(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Asks the widget to show the rectangle at its next paint. The requests of
// one turn merge into their bounding rectangle, so a repaint of 2000 cells
// asks about once per row instead of once per cell.
void Show(QtWindow* window, const QRect& logical) {
    // shownPending is what this turn has already asked for; paintEvent empties it. A rectangle
    // that lies inside it needs no further request.
    if (!window->widget || window->shownPending.contains(logical)) return;
    window->shownPending |= logical;
    window->widget->update(window->shownPending);
}

void FillRegion(QtWindow* window, const QRegion& region, COLORREF colour) {
    QImage& surface = window->surface;
    const qreal dpr = surface.devicePixelRatio();
    // A COLORREF keeps red in its low byte, while the image wants 0xFFRRGGBB, so the bytes change
    // places: RGB(0x12, 0x34, 0x56) becomes 0xFF123456.
    const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(GetRValue(colour)) << 16 |
                           static_cast<uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
    for (const QRect& r : region) {
        // The intersection keeps the writes below inside the image; an empty result has bottom
        // above top, so the loop does not run.
        const QRect p = PhysicalRect(r, dpr) & surface.rect();
        for (int y = p.top(); y <= p.bottom(); ++y) {
            uint32_t* line = reinterpret_cast<uint32_t*>(surface.scanLine(y));
            std::fill(line + p.left(), line + p.right() + 1, pixel);
        }
    }
    Show(window, region.boundingRect());
}

// Moves the physical pixels of src by (dx, dy), clipped to the surface.
void MovePixels(QImage& surface, const QRect& src, int dx, int dy) {
    const QRect dst = src.translated(dx, dy) & surface.rect();
    if (dst.isEmpty()) return;
    // Clipping was done on the destination, so the source is worked back from it and both have the
    // same size. The caller must pass a src that lies inside the surface.
    const QRect from = dst.translated(-dx, -dy);
    uchar* bits = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    const size_t bytes = static_cast<size_t>(dst.width()) * 4;
    auto copyRow = [&](int y) {
        std::memmove(bits + y * stride + dst.left() * 4, bits + (y - dy) * stride + from.left() * 4,
                     bytes);
    };
    // Source and destination may overlap. Moving down starts at the bottom row, so each row is
    // read before it is overwritten: with dy = 2, row 9 takes row 7 before row 7 takes row 5.
    // Overlap within one row is left to memmove.
    if (dy > 0) {
        for (int y = dst.bottom(); y >= dst.top(); --y)
            copyRow(y);
    } else {
        for (int y = dst.top(); y <= dst.bottom(); ++y)
            copyRow(y);
    }
}

// Each call makes a new context with the stock font selected, so fonts and colours set on one do
// not carry over to the next. The caller owns it until QtReleaseDC deletes it.
HDC QtGetDC(HWND handle) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return nullptr;
    auto* context = new QtContext{window, StockFont()};
    return reinterpret_cast<HDC>(context);
}

int QtReleaseDC(HWND, HDC handle) {
    delete ToContext(handle);
    return 1;
}

HGDIOBJ QtSelectObject(HDC handle, HGDIOBJ object) {
    QtContext* context = ToContext(handle);
    if (context == nullptr || object == nullptr) return nullptr;
    QtObject* o = ToObject(object);
    if (o->kind != QtObject::kFont) return object;  // brushes are not used for drawing here
    // The context only points at the font, so a font must outlive its selection. The previous one
    // is returned for the caller to select back.
    QtFont* previous = context->font;
    context->font = static_cast<QtFont*>(o);
    return ToHandle(previous);
}

BOOL QtDeleteObject(HGDIOBJ object) {
    if (object == nullptr) return FALSE;
    QtObject* o = ToObject(object);
    // Stock objects are shared and survive, yet the caller is still told TRUE.
    if (!o->stock) delete o;
    return TRUE;
}

HGDIOBJ QtGetStockObject(int which) {
    if (which == SYSTEM_FONT) return ToHandle(StockFont());
    return ToHandle(StockBrush());
}

COLORREF QtSetTextColor(HDC handle, COLORREF colour) {
    QtContext* context = ToContext(handle);
    if (context == nullptr) return 0;
    const COLORREF previous = context->text;
    context->text = colour;
    return previous;
}

COLORREF QtSetBkColor(HDC handle, COLORREF colour) {
    QtContext* context = ToContext(handle);
    if (context == nullptr) return 0;
    const COLORREF previous = context->back;
    context->back = colour;
    return previous;
}

BOOL QtTextOut(HDC handle, int x, int y, const char* bytes, int count) {
    QtContext* context = ToContext(handle);
    if (context == nullptr || bytes == nullptr || count <= 0) return FALSE;
    QtWindow* window = context->window;
    // QtDestroyWindow empties the surface, and a context may outlast its window; drawing then does
    // nothing but counts as done.
    if (window->surface.isNull()) return TRUE;
    DrawText(window->surface, context->font, x, y, bytes, count, context->text, context->back);
    // One cell per byte: 10 bytes in an 8 by 16 font mark 80 by 16 logical pixels for showing.
    Show(window, QRect(x, y, count * context->font->cellWidth, context->font->cellHeight));
    return TRUE;
}

BOOL QtExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, const char* bytes,
                  int count, const int*) {
    if ((options & ETO_CLIPPED) == 0 || rect == nullptr)
        return QtTextOut(handle, x, y, bytes, count);
    QtContext* context = ToContext(handle);
    if (context == nullptr || bytes == nullptr || count <= 0) return FALSE;
    QtWindow* window = context->window;
    if (window->surface.isNull()) return TRUE;
    const QRect clip = ToQRect(*rect);
    DrawText(window->surface, context->font, x, y, bytes, count, context->text, context->back,
             &clip);
    Show(window, clip);
    return TRUE;
}

// rect chooses the pixels that move and clip bounds where they may land; null means the whole
// client area for either. With a client height of 100 and dy = -16, rows 16 to 99 land on 0 to 83,
// and rows 84 to 99 are invalidated for repainting.
void QtScrollWindow(HWND handle, int dx, int dy, const RECT* rect, const RECT* clip) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return;
    const QRect client(QPoint(0, 0), window->client);
    QRect limit = client;
    if (clip != nullptr) limit &= ToQRect(*clip);
    const QRect src = (rect != nullptr ? ToQRect(*rect) : client) & client;
    if (src.isEmpty()) return;
    const QRect dst = src.translated(dx, dy) & limit;

    const qreal dpr = window->surface.devicePixelRatio();
    const QRect physicalSrc = PhysicalRect(src, dpr);
    const int pdx = static_cast<int>(std::lround(dx * dpr));
    const int pdy = static_cast<int>(std::lround(dy * dpr));
    // Copy only what lands inside limit.
    MovePixels(window->surface, physicalSrc & PhysicalRect(limit, dpr).translated(-pdx, -pdy), pdx,
               pdy);

    // A pending repaint inside the rectangle moves with the pixels.
    const QRegion inside = window->update & src;
    window->update -= inside;
    window->update |= inside.translated(dx, dy) & limit;
    // Done after the shift above, so that the newly uncovered strip is not itself moved.
    InvalidateWindow(window, QRegion(src) - QRegion(dst));
    Show(window, src | dst);
}

void QtValidateRect(HWND handle, const RECT* rect) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return;
    if (rect == nullptr) {
        window->update = QRegion();
    } else {
        window->update -= ToQRect(*rect);
    }
}

// The erase flag is ignored, because QtBeginPaint fills the update region whatever was asked.
void QtInvalidateRect(HWND handle, const RECT* rect, BOOL) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return;
    InvalidateWindow(window, rect != nullptr ? QRegion(ToQRect(*rect))
                                             : QRegion(QRect(QPoint(0, 0), window->client)));
}

HBRUSH QtCreateSolidBrush(COLORREF colour) {
    return ToHandle(new QtBrush(colour));
}

BOOL QtGetTextMetrics(HDC handle, TEXTMETRIC* metrics) {
    QtContext* context = ToContext(handle);
    if (context == nullptr || metrics == nullptr) return FALSE;
    const QtFont* font = context->font;
    // Fields not set below read as zero.
    std::memset(metrics, 0, sizeof *metrics);
    metrics->tmHeight = static_cast<int16_t>(font->cellHeight);
    metrics->tmAscent = static_cast<int16_t>(font->ascent);
    // Ascent and descent must add up to the height: a 16 pixel cell with ascent 13 has descent 3.
    metrics->tmDescent = static_cast<int16_t>(font->cellHeight - font->ascent);
    metrics->tmAveCharWidth = static_cast<int16_t>(font->cellWidth);
    metrics->tmMaxCharWidth = static_cast<int16_t>(2 * font->cellWidth);
    metrics->tmWeight = static_cast<int16_t>(font->qfont.bold() ? 700 : 400);
    metrics->tmItalic = font->qfont.italic() ? 1 : 0;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFC;
    metrics->tmDefaultChar = 0x20;
    metrics->tmBreakChar = 0x20;
    metrics->tmPitchAndFamily = FIXED_PITCH;
    metrics->tmCharSet = SHIFTJIS_CHARSET;
    return TRUE;
}

HDC QtBeginPaint(HWND handle, PAINTSTRUCT* paint) {
    QtWindow* window = ToWindow(handle);
    // Cleared before the check, so that a dead window leaves a null hdc and QtEndPaint has nothing
    // to release.
    std::memset(paint, 0, sizeof *paint);
    if (!IsLiveWindow(window)) return nullptr;
    const QRect bounds = window->update.boundingRect();
    SetRect(&paint->rcPaint, bounds.left(), bounds.top(), bounds.left() + bounds.width(),
            bounds.top() + bounds.height());
    // Only the exact region is erased, though rcPaint reports its bounding rectangle. The region
    // is emptied after this, so anything invalidated while the program paints stays for the next
    // paint.
    FillRegion(window, window->update, window->background);
    window->update = QRegion();
    paint->fErase = FALSE;  // erased already, with the class brush
    paint->hdc = QtGetDC(handle);
    return paint->hdc;
}

void QtEndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (paint != nullptr && paint->hdc != nullptr) QtReleaseDC(handle, paint->hdc);
}

BOOL QtGetUpdateRect(HWND handle, RECT* rect, BOOL) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return FALSE;
    const QRect bounds = window->update.boundingRect();
    if (rect != nullptr) {
        // left + width gives the exclusive edge a RECT needs; QRect's own right() would be one
        // less.
        SetRect(rect, bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                bounds.top() + bounds.height());
    }
    return window->update.isEmpty() ? FALSE : TRUE;
}

}  // namespace

// Callers check that the window is live. The region is clipped to the client area, and if nothing
// remains no repaint is requested. It must be stored before the pump is told of it.
void InvalidateWindow(QtWindow* window, const QRegion& region) {
    const QRegion added = region & QRect(QPoint(0, 0), window->client);
    if (added.isEmpty()) return;
    window->update |= added;
    NoteUpdateRegion(window);
    KickMessagePump();
}

// The pointer stays good across a resize, which assigns to the same member, but pixel pointers
// taken from the image do not.
QImage* WindowSurface(HWND handle) {
    QtWindow* window = ToWindow(handle);
    return IsLiveWindow(window) ? &window->surface : nullptr;
}

// The functions above are local to this file, so others reach them through this table; a new one
// needs its entry here.
void FillSurfaceTable(PlatformBackend& b) {
    b.getDC = QtGetDC;
    b.releaseDC = QtReleaseDC;
    b.selectObject = QtSelectObject;
    b.deleteObject = QtDeleteObject;
    b.getStockObject = QtGetStockObject;
    b.setTextColor = QtSetTextColor;
    b.setBkColor = QtSetBkColor;
    b.textOut = QtTextOut;
    b.extTextOut = QtExtTextOut;
    b.scrollWindow = QtScrollWindow;
    b.validateRect = QtValidateRect;
    b.invalidateRect = QtInvalidateRect;
    b.createSolidBrush = QtCreateSolidBrush;
    b.createFontIndirect = CreateQtFont;
    b.getTextMetrics = QtGetTextMetrics;
    b.beginPaint = QtBeginPaint;
    b.endPaint = QtEndPaint;
    b.getUpdateRect = QtGetUpdateRect;
}
