// Dropped files, the clipboard and the short notes shown over a window.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <map>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/surface_widget.h"

namespace {

constexpr int kOverlayMs = 1500;

// Drops not yet finished, by handle. Handles are 16 bits: they are reused
// once finished, and 0 is never one.
std::map<HDROP, std::vector<std::string>> g_drops;
HDROP g_lastDrop = 0;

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

UINT QtDragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    const auto found = g_drops.find(drop);
    if (found == g_drops.end()) return 0;
    const std::vector<std::string>& files = found->second;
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
    const unsigned serial = ++window->overlaySerial;
    window->widget->update();
    QPointer<SurfaceWidget> widget = window->widget;
    QTimer::singleShot(kOverlayMs, widget, [window, widget, serial] {
        if (!widget || window->overlaySerial != serial) return;
        window->overlayText.clear();
        widget->update();
    });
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

void DrawOverlay(QPainter& painter, const QtWindow* window) {
    if (window->overlayText.isEmpty()) return;
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    // In the bottom right corner, where the files draw least.
    const QRect text = painter.fontMetrics().boundingRect(window->overlayText);
    const QSize size(text.width() + 16, text.height() + 8);
    const QRect box(QPoint(window->client.width() - size.width() - 8,
                           window->client.height() - size.height() - 8),
                    size);
    painter.fillRect(box, QColor(0, 0, 0, 170));
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(box, Qt::AlignCenter, window->overlayText);
}

QString WindowOverlayText(HWND handle) {
    QtWindow* window = ToWindow(handle);
    return IsLiveWindow(window) ? window->overlayText : QString();
}

void FillExtrasTable(PlatformBackend& b) {
    b.dragAcceptFiles = QtDragAcceptFiles;
    b.dragQueryFile = QtDragQueryFile;
    b.dragFinish = QtDragFinish;
    b.setClipboardText = QtSetClipboardText;
    b.showOverlayText = QtShowOverlayText;
}

void SurfaceWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void SurfaceWidget::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = LocalFiles(event->mimeData());
    if (files.empty() || window_->destroyed) return;
    event->acceptProposedAction();
    PostMessage(ToHandle(window_), WM_DROPFILES, NewDrop(std::move(files)), 0);
}
