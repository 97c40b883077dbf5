// Dropped files, the clipboard and the short notes shown over a window.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/surface_widget.h"

namespace {

// Takes in files dropped on a window, sets clipboard text and paints notes and status over a
// window's picture. A drop reaches SurfaceWidget, is filtered to local files, stored in a table
// under a new handle and posted as WM_DROPFILES; the program queries the names by that handle and
// then finishes it, which frees the entry. The show calls store their state in the QtWindow record
// and ask the widget to repaint. DrawOverlay later reads that state through the same geometry
// helpers that chose the status area to repaint, so the two agree.
constexpr int kOverlayMs = 1500;

// Drops not yet finished, by handle. Handles are 16 bits: they are reused
// once finished, and 0 is never one.
std::map<HDROP, std::vector<std::string>> g_drops;
HDROP g_lastDrop = 0;

// The search starts after the last handle given out, so a number just finished is not reused at
// once. After 65535 the cast wraps to 0, which the loop skips, and 1 is tried next.
HDROP NewDrop(std::vector<std::string> files) {
    HDROP id = g_lastDrop;
    do {
        id = static_cast<HDROP>(id + 1);
    } while (id == 0 || g_drops.count(id) != 0);
    g_lastDrop = id;
    g_drops[id] = std::move(files);
    return id;
}

void QtDragAcceptFiles(HWND handle, BOOL accept) {
    QtWindow* window = ToWindow(handle);
    if (IsLiveWindow(window) && window->widget) window->widget->setAcceptDrops(accept != FALSE);
}

// Returns the name's full length even when the buffer holds less. For the 10 bytes of "/tmp/a.txt"
// and a size of 6, five bytes and the terminator are written and 10 is returned. A null buffer
// just asks for the length.
UINT QtDragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    const auto found = g_drops.find(drop);
    if (found == g_drops.end()) return 0;
    const std::vector<std::string>& files = found->second;
    // The count request must be answered before the range check, which gives 0 for an index past
    // the list.
    if (index == kDragQueryCount) return static_cast<UINT>(files.size());
    if (index >= files.size()) return 0;
    const std::string& name = files[index];
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min<size_t>(name.size(), size - 1);
        std::memcpy(buffer, name.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<UINT>(name.size());
}

// From here on queries for this handle return 0 and NewDrop may give the number out again. An
// unknown handle changes nothing.
void QtDragFinish(HDROP drop) {
    g_drops.erase(drop);
}

BOOL QtSetClipboardText(HWND, const char* text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return FALSE;
    clipboard->setText(QString::fromUtf8(text != nullptr ? text : ""));
    return TRUE;
}

void QtShowOverlayText(HWND handle, const char* text) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window) || !window->widget) return;
    window->overlayText = QString::fromUtf8(text != nullptr ? text : "");
    // The serial ties each timer to its own note. If a second note comes 1000 ms after the first,
    // the first timer fires at 1500, finds a newer serial and leaves the text; the second clears
    // it at 2500.
    const unsigned serial = ++window->overlaySerial;
    window->widget->update();
    QPointer<SurfaceWidget> widget = window->widget;
    // The widget is the timer's context object, so the callback does not run once the widget is
    // gone.
    QTimer::singleShot(kOverlayMs, widget, [window, widget, serial] {
        if (!widget || window->overlaySerial != serial) return;
        window->overlayText.clear();
        widget->update();
    });
}

QFont OverlayFont() {
    QFont font;
    font.setPixelSize(14);
    return font;
}

// The panel holds the text above the bar.
QRect StatusPanel(const QtWindow* window) {
    if (window->statusText.isEmpty() || window->statusOpacity <= 0) return QRect();
    const int textHeight = QFontMetrics(OverlayFont()).height();
    const QRect& bar = window->statusBar;
    // Both corners are inclusive. With a text height of 18 and a bar from (100, 400) to (299,
    // 409), the panel runs from (92, 372) to (307, 415).
    return QRect(QPoint(bar.left() - 8, bar.top() - textHeight - 10),
                 QPoint(bar.right() + 8, bar.bottom() + 6));
}

QRect PauseMark(const QtWindow* window) {
    if (!window->pauseMark) return QRect();
    return QRect(window->client.width() - 30, 10, 20, 20);
}

void QtShowStatusOverlay(HWND handle, const STATUSOVERLAY* overlay) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window) || !window->widget || overlay == nullptr) return;
    // The old area is taken before the fields change. Repainting the union of old and new also
    // wipes what a smaller or hidden panel leaves behind.
    const QRegion before = StatusOverlayRegion(window);
    window->statusText = QString::fromUtf8(overlay->text != nullptr ? overlay->text : "");
    const RECT& b = overlay->bar;
    // RECT excludes its right and bottom edges while QRect's corner points are inclusive, hence
    // the minus one.
    window->statusBar = QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
    // Only the top is limited: a negative progress is kept and means that no bar is drawn.
    window->statusProgress = std::min(overlay->progress, 10000);
    window->statusOpacity = std::clamp(overlay->opacity, 0, 255);
    window->pauseMark = overlay->pauseMark != FALSE;
    window->widget->update(before | StatusOverlayRegion(window));
}

// Local files only: a drop of anything else is refused.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

}  // namespace

QRegion StatusOverlayRegion(const QtWindow* window) {
    QRegion region(StatusPanel(window));
    region += PauseMark(window);
    return region;
}

void DrawOverlay(QPainter& painter, const QtWindow* window, const QRegion& dirty) {
    painter.setFont(OverlayFont());
    const QRect mark = PauseMark(window);
    // What the paint does not reach is left alone: the picture's changes
    // elsewhere do not lay out the status's text again.
    if (!mark.isEmpty() && dirty.intersects(mark)) {
        painter.fillRect(mark, QColor(0, 0, 0, 150));
        // In the 20 pixel mark w is 4, so the two strokes start 4 and 12 pixels from the left and
        // leave equal margins.
        const int w = mark.width() / 5;
        painter.fillRect(QRect(mark.left() + w, mark.top() + 4, w, mark.height() - 8), Qt::white);
        painter.fillRect(QRect(mark.right() + 1 - 2 * w, mark.top() + 4, w, mark.height() - 8),
                         Qt::white);
    }
    const QRect panel = StatusPanel(window);
    if (!panel.isEmpty() && dirty.intersects(panel)) {
        const qreal alpha = window->statusOpacity / 255.0;
        // The backdrop fades along with the text: an opacity of 128 gives 190 * 128 / 255, an
        // alpha of 95.
        painter.fillRect(panel, QColor(0, 0, 0, static_cast<int>(190 * alpha)));
        painter.setPen(QColor(255, 255, 255, window->statusOpacity));
        const QRect text(panel.left() + 8, panel.top() + 4, panel.width() - 16,
                         window->statusBar.top() - panel.top() - 6);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, window->statusText);
        if (window->statusProgress >= 0) {
            const QRect& bar = window->statusBar;
            painter.fillRect(bar, QColor(255, 255, 255, static_cast<int>(70 * alpha)));
            // Progress counts in ten-thousandths, so 2500 fills 50 pixels of a 200 pixel bar. The
            // product is formed in 64 bits so that it cannot overflow an int.
            const int filled = static_cast<int>(static_cast<int64_t>(bar.width()) *
                                                window->statusProgress / 10000);
            painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()),
                             QColor(90, 160, 255, window->statusOpacity));
        }
    }
    if (window->overlayText.isEmpty()) return;
    // In the bottom right corner, where the files draw least; above the
    // status panel while that shows.
    const QRect text = painter.fontMetrics().boundingRect(window->overlayText);
    const QSize size(text.width() + 16, text.height() + 8);
    const int bottom = panel.isEmpty() ? window->client.height() - 8 : panel.top() - 8;
    const QRect box(QPoint(window->client.width() - size.width() - 8, bottom - size.height()),
                    size);
    painter.fillRect(box, QColor(0, 0, 0, 170));
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(box, Qt::AlignCenter, window->overlayText);
}

QString WindowOverlayText(HWND handle) {
    QtWindow* window = ToWindow(handle);
    return IsLiveWindow(window) ? window->overlayText : QString();
}

StatusOverlayShown WindowStatusOverlay(HWND handle) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return StatusOverlayShown{QString(), -1, 0, false};
    // The same test as in StatusPanel, so text and opacity are reported only while the panel
    // shows. Progress is passed on as stored either way.
    const bool panel = !window->statusText.isEmpty() && window->statusOpacity > 0;
    return StatusOverlayShown{panel ? window->statusText : QString(), window->statusProgress,
                              panel ? window->statusOpacity : 0, window->pauseMark};
}

void FillExtrasTable(PlatformBackend& b) {
    b.dragAcceptFiles = QtDragAcceptFiles;
    b.dragQueryFile = QtDragQueryFile;
    b.dragFinish = QtDragFinish;
    b.setClipboardText = QtSetClipboardText;
    b.showOverlayText = QtShowOverlayText;
    b.showStatusOverlay = QtShowStatusOverlay;
}

void SurfaceWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the later drop only if the drag was accepted on entry.
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void SurfaceWidget::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = LocalFiles(event->mimeData());
    // Returning before NewDrop leaves no table entry that nobody would finish.
    if (files.empty() || window_->destroyed) return;
    event->acceptProposedAction();
    PostMessage(ToHandle(window_), WM_DROPFILES, NewDrop(std::move(files)), 0);
}
