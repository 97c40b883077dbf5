// Window classes and windows: the widget that shows a window's surface, the
// outer-size metrics, creation, size notifications, showing, positioning,
// closing and the default window procedure.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstring>

#include "platform/dialog_template.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/surface_widget.h"

namespace {

// The frame and caption that the outer sizes allow for. Fixed, so that the
// program's cell-size arithmetic gives the same figures on every desktop;
// the real decorations are the window system's.
constexpr int kFrame = 4;
constexpr int kCaption = 20;

// The states in which the window does not have its normal (restored) size.
constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// Adding a class may move the elements, so a pointer from FindClass must not be held across a
// registration. QtCreateWindow has finished with its pointer before it calls the window procedure,
// which might register another.
std::vector<QtWindowClass> g_classes;

// Names match without regard to case, so "Main" and "MAIN" are one class. A null or unknown name
// gives null.
const QtWindowClass* FindClass(const char* name) {
    if (name == nullptr) return nullptr;
    for (const QtWindowClass& c : g_classes) {
        if (QString::fromLatin1(c.name.c_str())
                .compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Takes the assumed frame from both sides and the caption from the height: 648 by 428 outside
// leaves 640 by 400 inside. Sizes smaller than the frame give 0 rather than a negative size.
QSize ClientForOuter(int width, int height) {
    return QSize(std::max(0, width - 2 * kFrame), std::max(0, height - 2 * kFrame - kCaption));
}

// Returns the class's place in the list counted from 1, so that 0 can mean failure. A name already
// taken, in any case, is refused and the first registration stands.
WORD QtRegisterClass(const WNDCLASS* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr) return 0;
    if (FindClass(windowClass->lpszClassName) != nullptr) return 0;
    g_classes.push_back(QtWindowClass{windowClass->lpszClassName, windowClass->style,
                                      windowClass->lpfnWndProc, windowClass->hbrBackground,
                                      windowClass->hIcon});
    return static_cast<WORD>(g_classes.size());
}

// The record, widget and surface are all ready before the procedure is first called, so it can
// already measure and draw during WM_CREATE. WM_SIZE follows, and only then is the window shown.
HWND QtCreateWindow(const char* className, const char* caption, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* createParams) {
    const QtWindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) return nullptr;
    QtWindow* window = NewWindowRecord();
    window->procedure = windowClass->procedure;
    window->classStyle = windowClass->style;
    // The kind is checked before the cast, since the handle could be another sort of object.
    // Without a brush the record keeps its own default background.
    if (windowClass->background != nullptr &&
        ToObject(windowClass->background)->kind == QtObject::kBrush) {
        window->background = static_cast<QtBrush*>(ToObject(windowClass->background))->colour;
    }
    window->systemMenu.owner = window;
    // One default dimension replaces both. The result is a client area of 640 by 400.
    if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
        width = 648;
        height = 428;
    }
    const QSize client = ClientForOuter(width, height);

    auto* widget = new SurfaceWidget(window);
    window->widget = widget;
    widget->setWindowTitle(ShownText(caption));
    if (windowClass->icon != nullptr && ToObject(windowClass->icon)->kind == QtObject::kIcon) {
        widget->setWindowIcon(
            QPixmap::fromImage(static_cast<QtIcon*>(ToObject(windowClass->icon))->image));
    }
    widget->resize(client);
    // A position is applied only when both coordinates are given; otherwise the window system
    // places the window.
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) widget->move(x, y);
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    ResizeSurface(window, client, widget->devicePixelRatioF());

    // The fields run height before width and y before x. The structure is on the stack, so the
    // procedure may use its address only during WM_CREATE.
    CREATESTRUCT create{
        createParams, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
        caption,      className};
    // A result of -1 refuses the window. It is then destroyed in the usual way, so the procedure
    // also gets WM_DESTROY, and the caller gets null.
    if (window->procedure != nullptr &&
        window->procedure(ToHandle(window), WM_CREATE, 0, CreateStructParam(&create)) == -1) {
        DestroyWindow(ToHandle(window));
        return nullptr;
    }
    SendSizeNotification(window);
    if (style & WS_VISIBLE) widget->show();
    return ToHandle(window);
}

BOOL QtDestroyWindow(HWND handle) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return FALSE;
    // Sent while the window still counts as live, so the procedure can go on using its handle. The
    // flag set next makes later calls with the handle fail the live check, a second destroy
    // included.
    if (window->procedure != nullptr) window->procedure(handle, WM_DESTROY, 0, 0);
    window->destroyed = true;
    ForgetWindowMessages(window);
    if (window->widget) {
        window->widget->hide();
        // Deletion waits for the event loop because this may run inside the widget's own
        // closeEvent, by way of WM_CLOSE and the default procedure.
        window->widget->deleteLater();
    }
    // Frees the pixels at once; the record itself stays, and the text functions take a null
    // surface as nothing to draw on.
    window->surface = QImage();
    return TRUE;
}

// Returns whether the window was visible before the call, not whether the command succeeded.
BOOL QtShowWindow(HWND handle, int command) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window) || !window->widget) return FALSE;
    SurfaceWidget* widget = window->widget;
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            widget->hide();
            break;
        case SW_SHOWNORMAL:
            if (widget->windowState() & kNotNormal) {
                widget->showNormal();
            } else {
                widget->show();
            }
            // A size set while the window was minimised or maximised.
            if (window->normalClient.isValid() && window->normalClient != window->client) {
                widget->resize(window->normalClient);
                ResizeSurface(window, window->normalClient, widget->devicePixelRatioF());
                SendSizeNotification(window);
            }
            break;
        case SW_SHOWMINIMIZED:
            widget->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            widget->showMaximized();
            break;
        case SW_SHOWFULLSCREEN:
            widget->showFullScreen();
            break;
        default:
            widget->show();
            break;
    }
    KickMessagePump();  // a paint held back while the window was hidden
    return wasVisible;
}

// Calls the procedure directly, so the paint is finished on return. An empty update region sends
// nothing.
void QtUpdateWindow(HWND handle) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window) || window->update.isEmpty() || window->procedure == nullptr) return;
    window->procedure(handle, WM_PAINT, 0, 0);
}

void QtSetWindowText(HWND handle, const char* text) {
    QtWindow* window = ToWindow(handle);
    if (IsLiveWindow(window) && window->widget) window->widget->setWindowTitle(ShownText(text));
}

BOOL QtSetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window) || !window->widget) return FALSE;
    SurfaceWidget* widget = window->widget;
    if (!(flags & SWP_NOMOVE)) widget->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        const QSize client = ClientForOuter(width, height);
        // Noted in every state, but applied below only to a window of normal size; otherwise
        // QtShowWindow applies it on restoring.
        window->normalClient = client;
        if (!(widget->windowState() & kNotNormal)) {
            widget->resize(client);
            // The notification comes at once, as the program expects; the
            // window system's own resize event then finds nothing changed.
            ResizeSurface(window, client, widget->devicePixelRatioF());
            SendSizeNotification(window);
        }
    }
    return TRUE;
}

// The origin is always 0, 0 and the size is in logical pixels. A dead window gives an empty
// rectangle.
void QtGetClientRect(HWND handle, RECT* rect) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) {
        SetRect(rect, 0, 0, 0, 0);
        return;
    }
    SetRect(rect, 0, 0, window->client.width(), window->client.height());
}

int QtGetSystemMetrics(int index) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The available area leaves out space kept for taskbars and the like; without a screen 640 by
    // 480 is assumed.
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    switch (index) {
        case SM_CXSCREEN:
            return available.width();
        case SM_CYSCREEN:
            return available.height();
        // These must stay the figures ClientForOuter subtracts, so that a program adding them to a
        // client size gets that size back: 640 + 2 * 4 = 648.
        case SM_CXFRAME:
        case SM_CYFRAME:
            return kFrame;
        case SM_CYCAPTION:
            return kCaption;
        default:
            return 0;
    }
}

LRESULT QtDefWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_SYSCOMMAND:
            return SystemCommand(window, wParam);
        case WM_DROPFILES:
            DragFinish(static_cast<HDROP>(wParam));
            return 0;
        // Beginning and ending the paint fills the background and empties the update region, which
        // would otherwise stay pending for a procedure that ignores WM_PAINT.
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(handle, &paint);
            EndPaint(handle, &paint);
            return 0;
        }
        default:
            return 0;
    }
}

// Icons live as long as the program, like resources; one record per name.
HICON QtLoadIcon(HINSTANCE, const char* name) {
    static auto* loaded = new std::unordered_map<std::string, QtIcon*>;  // never freed
    const std::string key =
        QString::fromLatin1(name != nullptr ? name : "").toUpper().toStdString();
    // A reference into the map: a new name makes a null entry, and the assignment below fills it.
    // Later calls with the name, in any case, return the same icon.
    QtIcon*& icon = (*loaded)[key];
    if (icon != nullptr) return ToHandle(icon);
    icon = new QtIcon;
    icon->stock = true;
    icon->image = QImage(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared first. Pixels not set below stay
    // transparent, and an unknown name gives a wholly transparent icon, not a null handle.
    icon->image.fill(Qt::transparent);
    if (const IconImage* image = name != nullptr ? FindIcon(name) : nullptr) {
        for (int y = 0; y < 32; ++y) {
            const char* row = image->rows[y];
            // A row may be null or shorter than 32 characters; the rest of it stays transparent.
            for (int x = 0; x < 32 && row != nullptr && row[x] != '\0'; ++x) {
                const char c = row[x];
                int index = -1;
                // Each character is an upper-case hexadecimal digit choosing a palette entry, so
                // 'C' is entry 12. Any other character leaves the pixel transparent.
                if (c >= '0' && c <= '9') index = c - '0';
                if (c >= 'A' && c <= 'F') index = c - 'A' + 10;
                if (index >= 0) icon->image.setPixel(x, y, 0xFF000000u | image->palette[index]);
            }
        }
    }
    return ToHandle(icon);
}

// Every request gets the same object, whichever cursor was named.
HCURSOR QtLoadCursor(HINSTANCE, const char*) {
    static QtObject* arrow = [] {
        auto* o = new QtObject(QtObject::kCursor);
        o->stock = true;
        return o;
    }();
    return ToHandle(arrow);
}

}  // namespace

// Works out the kind and size from the widget's state and calls the procedure only if either has
// changed. Callers may therefore call it freely: a resize and a state change for the same event
// give one WM_SIZE.
void SendSizeNotification(QtWindow* window) {
    if (window->procedure == nullptr) return;
    int kind = SIZE_RESTORED;
    QSize size = window->client;
    if (window->widget) {
        const Qt::WindowStates state = window->widget->windowState();
        // Tested first because a minimised window can keep its maximised flag as well. It reports
        // size 0 by 0, though window->client keeps the real size.
        if (state & Qt::WindowMinimized) {
            kind = SIZE_MINIMIZED;
            size = QSize(0, 0);
        } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            // Full screen sizes its cells as a maximised window does.
            kind = SIZE_MAXIMIZED;
        }
    }
    if (kind == window->lastSizeKind && size == window->lastSize) return;
    // Stored before the call, because the procedure may resize the window and come back here; the
    // nested call must compare with the newest values.
    window->lastSizeKind = kind;
    window->lastSize = size;
    // Width goes in the low word and height in the high word: 640 by 400 is 0x01900280.
    window->procedure(
        ToHandle(window), WM_SIZE, static_cast<WPARAM>(kind),
        MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

// Replaces the surface with one of the new size, keeps the pixels that still apply and invalidates
// the rest. It sends no WM_SIZE; callers do that afterwards, once client and surface agree.
void ResizeSurface(QtWindow* window, QSize client, qreal dpr) {
    // Only a reference to the window's image, so it must not be used after the new surface is
    // moved in.
    const QImage& old = window->surface;
    const bool sameDpr = !old.isNull() && old.devicePixelRatio() == dpr;
    if (sameDpr && client == window->client) return;
    // Rounded up so that the last partial pixel is covered: 101 logical pixels at 1.5 need 152,
    // not 151.
    const QSize physical(static_cast<int>(std::ceil(client.width() * dpr)),
                         static_cast<int>(std::ceil(client.height() * dpr)));
    QImage surface(physical, QImage::Format_RGB32);
    // Gives newly exposed parts the background colour until the program paints them.
    surface.fill(0xFF000000u | static_cast<uint32_t>(GetRValue(window->background)) << 16 |
                 static_cast<uint32_t>(GetGValue(window->background)) << 8 |
                 GetBValue(window->background));
    // Old pixels fit only at the same ratio. After a change of ratio, or for the first surface,
    // nothing is copied and the whole client area is invalidated below.
    if (sameDpr) {
        const int w = std::min(old.width(), surface.width());
        const int h = std::min(old.height(), surface.height());
        for (int y = 0; y < h; ++y)
            std::memcpy(surface.scanLine(y), old.constScanLine(y), static_cast<size_t>(w) * 4);
    }
    surface.setDevicePixelRatio(dpr);
    const QSize previous = window->client;
    window->surface = std::move(surface);
    // Must be set before InvalidateWindow, which clips to it; with the old size the added strip
    // would be cut away.
    window->client = client;
    const QRect all(QPoint(0, 0), client);
    if (!sameDpr || (window->classStyle & (CS_HREDRAW | CS_VREDRAW))) {
        InvalidateWindow(window, all);
    } else {
        // Only the added area needs painting: growing from 640 to 700 wide invalidates x 640 to
        // 699, and shrinking invalidates nothing.
        InvalidateWindow(window, QRegion(all) - QRegion(QRect(QPoint(0, 0), previous)));
    }
    if (window->widget) window->widget->update();
}

// Makes a window with a surface but no widget, at a pixel ratio of 1. The procedure gets no
// WM_CREATE or WM_SIZE from here, and negative sizes count as 0. Code that uses window->widget has
// to allow for such windows.
HWND CreateSurfaceWindow(int clientWidth, int clientHeight, WNDPROC_T procedure) {
    QtWindow* window = NewWindowRecord();
    window->procedure = procedure;
    window->systemMenu.owner = window;
    ResizeSurface(window, QSize(std::max(0, clientWidth), std::max(0, clientHeight)), 1.0);
    return ToHandle(window);
}

QWidget* WindowWidget(HWND handle) {
    QtWindow* window = ToWindow(handle);
    return IsLiveWindow(window) ? window->widget.data() : nullptr;
}

// Connects this file's local functions to the backend; a function without an entry here cannot be
// called from other files.
void FillWindowTable(PlatformBackend& b) {
    b.registerClass = QtRegisterClass;
    b.createWindow = QtCreateWindow;
    b.destroyWindow = QtDestroyWindow;
    b.showWindow = QtShowWindow;
    b.updateWindow = QtUpdateWindow;
    b.setWindowText = QtSetWindowText;
    b.setWindowPos = QtSetWindowPos;
    b.getClientRect = QtGetClientRect;
    b.getSystemMetrics = QtGetSystemMetrics;
    b.defWindowProc = QtDefWindowProc;
    b.loadIcon = QtLoadIcon;
    b.loadCursor = QtLoadCursor;
}

// SurfaceWidget

SurfaceWidget::SurfaceWidget(QtWindow* window) : window_(window) {
    // Tells Qt not to erase before a paint, as paintEvent covers the widget with the surface;
    // erasing first could flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets the widget take the keyboard focus by click as well as by Tab, which keyPressEvent
    // depends on.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
    setMouseTracking(true);  // moves without a button pressed come too
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    if (window_->surface.devicePixelRatio() != devicePixelRatioF()) {
        // Moved to a screen of another pixel ratio: redraw crisply there.
        ResizeSurface(window_, window_->client, devicePixelRatioF());
    }
    // Emptied before drawing, so that the next change asks for a new paint instead of being taken
    // as already requested.
    window_->shownPending = QRect();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), window_->surface);
    // Drawn on the widget, not on the surface, so the overlay never becomes part of the pixels
    // that scrolling moves or a resize copies.
    DrawOverlay(painter, window_, event->region());
}

// After QtSetWindowPos both calls find nothing changed and return early; they do their work when
// the user or the window system resizes the window.
void SurfaceWidget::resizeEvent(QResizeEvent*) {
    if (window_->destroyed) return;
    ResizeSurface(window_, size(), devicePixelRatioF());
    // A maximised or full-screen size is not recorded, so the size to restore to is not lost.
    if (!(windowState() & kNotNormal)) window_->normalClient = size();
    SendSizeNotification(window_);
}

void SurfaceWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && !window_->destroyed) {
        // Minimising may bring no resize event, so the state change has to report it too.
        SendSizeNotification(window_);
    }
    QWidget::changeEvent(event);
}

void SurfaceWidget::closeEvent(QCloseEvent* event) {
    // The window procedure decides; DefWindowProc destroys the window.
    event->ignore();
    // Sent, not posted, so the procedure has decided by the time this returns. If it does not
    // destroy the window, the window stays open, since the event was ignored.
    if (!window_->destroyed) SendMessage(ToHandle(window_), WM_CLOSE, 0, 0);
}

namespace {

// Packs x into the low word and y into the high word: (16, 32) becomes 0x00200010. The mask keeps
// a negative x, possible while dragging outside the widget, from spilling into y: -1 becomes
// 0xFFFF.
LPARAM PointParam(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return static_cast<LPARAM>((p.x() & 0xFFFF) | (p.y() & 0xFFFF) << 16);
}

// Qt leaves the button just released out of buttons(), so WM_LBUTTONUP carries 0 for it.
WPARAM ButtonsParam(const QMouseEvent* event) {
    return (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
}

}  // namespace

void SurfaceWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The right button opens the system menu and does not reach the program. The menu is given
        // screen coordinates, unlike the posted messages, which use the widget's own.
        PopupSystemMenu(window_, event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && !window_->destroyed) {
        PostMessage(ToHandle(window_), WM_LBUTTONDOWN, ButtonsParam(event), PointParam(event));
        return;
    }
    QWidget::mousePressEvent(event);
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!window_->destroyed) {
        PostMessage(ToHandle(window_), WM_MOUSEMOVE, ButtonsParam(event), PointParam(event));
    }
}

void SurfaceWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !window_->destroyed) {
        PostMessage(ToHandle(window_), WM_LBUTTONUP, ButtonsParam(event), PointParam(event));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// One key press can post two messages: WM_KEYDOWN with the key's code, then WM_CHAR with the
// character typed. Plain A gives 0x41 and then 0x61; an arrow key gives only the first.
void SurfaceWidget::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (alt && event->key() == Qt::Key_Space) {
        PopupSystemMenu(window_, mapToGlobal(QPoint(0, 0)));
        return;
    }
    const HWND handle = ToHandle(window_);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const LPARAM lParam = (alt ? kAltKeyFlag : 0) | (shift ? kShiftKeyFlag : 0);
    const int key = event->key();
    WPARAM virtualKey = 0;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        virtualKey = static_cast<WPARAM>(key);  // the same codes as the virtual keys
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // Both sets of codes run in sequence, so F5 becomes VK_F1 + 4.
        virtualKey = static_cast<WPARAM>(VK_F1 + (key - Qt::Key_F1));
    } else {
        switch (key) {
            case Qt::Key_Escape:
                virtualKey = VK_ESCAPE;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                virtualKey = VK_RETURN;
                break;
            case Qt::Key_Space:
                virtualKey = VK_SPACE;
                break;
            case Qt::Key_Left:
                virtualKey = VK_LEFT;
                break;
            case Qt::Key_Home:
                virtualKey = VK_HOME;
                break;
            case Qt::Key_End:
                virtualKey = VK_END;
                break;
            case Qt::Key_Up:
                virtualKey = VK_UP;
                break;
            case Qt::Key_Right:
                virtualKey = VK_RIGHT;
                break;
            case Qt::Key_Down:
                virtualKey = VK_DOWN;
                break;
            case Qt::Key_PageUp:
                virtualKey = VK_PRIOR;
                break;
            case Qt::Key_PageDown:
                virtualKey = VK_NEXT;
                break;
            // Plus and minus from the main keyboard get the keypad codes too, so the program
            // cannot tell them apart.
            case Qt::Key_Plus:
                virtualKey = VK_ADD;
                break;
            case Qt::Key_Minus:
                virtualKey = VK_SUBTRACT;
                break;
            default:
                break;
        }
    }
    // A key without a code above, such as the slash, skips this but can still post its character
    // below.
    if (virtualKey != 0) PostMessage(handle, WM_KEYDOWN, virtualKey, lParam);
    const QString text = event->text();
    if ((event->modifiers() & Qt::ControlModifier) && !alt && key >= Qt::Key_A &&
        key <= Qt::Key_Z) {
        // Ctrl with a letter types the control character: Ctrl+C is 0x03.
        PostMessage(handle, WM_CHAR, static_cast<WPARAM>(key - Qt::Key_A + 1), lParam);
    } else if (text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x7F) {
        // Only single characters from 0x20 to 0x7E come here, so Enter and Escape arrive as
        // WM_KEYDOWN alone.
        PostMessage(handle, WM_CHAR, static_cast<WPARAM>(text.at(0).unicode()), lParam);
    }
}
