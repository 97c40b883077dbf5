// The system menu: the platform's own items (Restore, Move, Size, Minimize,
// Maximize, Close), then the items the program appended, shown as a popup
// on a right click or Alt+Space. Choosing an item posts WM_SYSCOMMAND with
// its id; the platform's own commands reach DefWindowProc, which carries
// them out.
#include <QAction>
#include <QMenu>
#include <QWindow>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/surface_widget.h"

namespace {

// Keeps the items appended to a window's system menu, shows the menu and carries out its commands.
// The items live in the QtMenu inside the QtWindow record, and an HMENU is simply that menu's
// address. Append, enable and delete edit the list, which PopupSystemMenu reads anew for each
// popup, so an edit shows the next time the menu opens. A chosen item is posted as WM_SYSCOMMAND,
// and SystemCommand turns the platform's own commands into Qt window calls.
QtMenu* ToMenu(HMENU h) {
    return reinterpret_cast<QtMenu*>(h);
}

HMENU QtGetSystemMenu(HWND handle, BOOL revert) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return nullptr;
    // Reverting drops the appended items and returns no handle; a handle fetched earlier still
    // points to the same, now empty, menu.
    if (revert) {
        window->systemMenu.items.clear();
        return nullptr;
    }
    return reinterpret_cast<HMENU>(&window->systemMenu);
}

BOOL QtAppendMenu(HMENU handle, UINT flags, UINT id, const char* text) {
    QtMenu* menu = ToMenu(handle);
    if (menu == nullptr) return FALSE;
    menu->items.push_back(
        QtMenuItem{id, flags, (flags & MF_SEPARATOR) || text == nullptr ? "" : text});
    return TRUE;
}

// The previous state (MF_ENABLED or MF_GRAYED), or -1 for an unknown id.
BOOL QtEnableMenuItem(HMENU handle, UINT id, UINT flags) {
    QtMenu* menu = ToMenu(handle);
    if (menu == nullptr) return -1;
    for (QtMenuItem& item : menu->items) {
        // Separators are passed over, so one that shares the id cannot hide the real item.
        if ((item.flags & MF_SEPARATOR) || item.id != id) continue;
        const BOOL previous = static_cast<BOOL>(item.flags & (MF_GRAYED | MF_DISABLED));
        // Just the two state bits are replaced. MF_ENABLED is 0, so passing it clears both.
        item.flags =
            (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
        return previous;
    }
    return -1;
}

BOOL QtDeleteMenu(HMENU handle, UINT id, UINT) {
    QtMenu* menu = ToMenu(handle);
    if (menu == nullptr) return FALSE;
    for (auto item = menu->items.begin(); item != menu->items.end(); ++item) {
        if (item->id != id) continue;
        // Erasing invalidates the iterator, so the loop must end here; a second item with the same
        // id stays.
        menu->items.erase(item);
        return TRUE;
    }
    return FALSE;
}

void AddCommand(QMenu* popup, QtWindow* window, const QString& text, WPARAM command, bool enabled) {
    QAction* action = popup->addAction(text);
    action->setEnabled(enabled);
    const HWND handle = ToHandle(window);
    // The message is posted, not sent, so the window procedure runs after the menu has finished
    // handling the click.
    QObject::connect(action, &QAction::triggered,
                     [handle, command] { PostMessage(handle, WM_SYSCOMMAND, command, 0); });
}

}  // namespace

QMenu* PopupSystemMenu(QtWindow* window, QPoint globalPos) {
    if (!IsLiveWindow(window) || !window->widget) return nullptr;
    QWidget* widget = window->widget;
    auto* popup = new QMenu(widget);
    // The popup deletes itself on closing, so the returned pointer must not be kept beyond that.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    const Qt::WindowStates state = widget->windowState();
    const bool minimized = state & Qt::WindowMinimized;
    const bool maximized = state & Qt::WindowMaximized;
    // On a maximized window Restore and Minimize can be chosen, while Move, Size and Maximize are
    // grey.
    const bool normal = !minimized && !maximized;
    AddCommand(popup, window, QStringLiteral("Restore"), SC_RESTORE, !normal);
    AddCommand(popup, window, QStringLiteral("Move"), SC_MOVE, normal);
    AddCommand(popup, window, QStringLiteral("Size"), SC_SIZE, normal);
    AddCommand(popup, window, QStringLiteral("Minimize"), SC_MINIMIZE, !minimized);
    AddCommand(popup, window, QStringLiteral("Maximize"), SC_MAXIMIZE, !maximized);
    popup->addSeparator();
    AddCommand(popup, window, QStringLiteral("Close"), SC_CLOSE, true);
    for (const QtMenuItem& item : window->systemMenu.items) {
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
        } else {
            AddCommand(popup, window, ShownText(item.text.c_str()), item.id,
                       !(item.flags & (MF_GRAYED | MF_DISABLED)));
        }
    }
    // Unlike exec(), popup() returns at once, and the choice arrives later through the connected
    // actions.
    popup->popup(globalPos);
    return popup;
}

QMenu* OpenSystemMenu(HWND handle, QPoint pos) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window) || !window->widget) return nullptr;
    return PopupSystemMenu(window, window->widget->mapToGlobal(pos));
}

LRESULT SystemCommand(QtWindow* window, WPARAM command) {
    if (!window->widget) return 0;
    QWidget* widget = window->widget;
    // The low four bits of a system command are reserved for the system, so 0xF012 must count as
    // SC_MOVE, 0xF010.
    switch (command & 0xFFF0) {
        case SC_RESTORE:
            widget->showNormal();
            break;
        case SC_MINIMIZE:
            widget->showMinimized();
            break;
        case SC_MAXIMIZE:
            widget->showMaximized();
            break;
        case SC_CLOSE:
            // The window procedure decides what closing means; the widget is not touched here.
            SendMessage(ToHandle(window), WM_CLOSE, 0, 0);
            break;
        case SC_MOVE:
            // There is no native window handle before the widget has been created natively. The
            // move itself is then left to the window system, as is the resize below, which drags
            // the bottom right corner.
            if (QWindow* w = widget->windowHandle()) w->startSystemMove();
            break;
        case SC_SIZE:
            if (QWindow* w = widget->windowHandle())
                w->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
            break;
        default:
            break;
    }
    return 0;
}

void FillMenuTable(PlatformBackend& b) {
    b.getSystemMenu = QtGetSystemMenu;
    b.appendMenu = QtAppendMenu;
    b.enableMenuItem = QtEnableMenuItem;
    b.deleteMenu = QtDeleteMenu;
}
