// The message queue and the timers.
//
// The queue is ours: posted messages wait in a deque, a window's update
// region stands for its WM_PAINT and a due flag per timer for its WM_TIMER.
// The next message is always the first posted one, else a paint, else a
// tick, so ticks that fall due while messages wait merge into one.
//
// Delivery rides on Qt's own loop: whenever something may be due, one Qt
// event ("kick") is posted to a pump object. GetMessage waits in the event
// loop until a kick hands it the next message. A kick that arrives inside a
// deeper loop than the waiting GetMessage (a modal dialog, a menu) or with
// no GetMessage waiting dispatches the next message itself to its window
// procedure and kicks again while more is due: one message per Qt event,
// so input and painting interleave and every modal loop keeps playback going.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <deque>
#include <memory>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"

namespace {

const QEvent::Type kKickEvent = static_cast<QEvent::Type>(QEvent::User + 0x3A1);

struct Timer {
    QtWindow* window;
    UINT id;
    double periodMs;
    double nextDueMs;
    bool due = false;
    std::unique_ptr<QTimer> qtTimer;
};

struct Waiter {
    MSG* out;
    bool filled;
    int loopLevel;
};

std::deque<MSG> g_posted;
std::vector<std::unique_ptr<Timer>> g_timers;
bool g_quitPending = false;
int g_quitCode = 0;
double g_granularityMs = kDefaultTimerGranularityMs;
Waiter* g_waiter = nullptr;
bool g_kickPending = false;
QElapsedTimer g_clock;

double NowMs() {
    if (!g_clock.isValid()) g_clock.start();
    return static_cast<double>(g_clock.nsecsElapsed()) / 1e6;
}

std::vector<QtWindow*> g_paintable;  // windows that may have an update region
void NotePaintable(QtWindow* window) {
    for (QtWindow* w : g_paintable) {
        if (w == window) return;
    }
    g_paintable.push_back(window);
}

// A hidden window is painted once it is shown, as the platform did: the
// program's first paint comes after ShowWindow, not during a message box
// that start-up shows before it.
bool PaintDue(QtWindow* w) {
    return IsLiveWindow(w) && w->procedure != nullptr && !w->update.isEmpty() &&
           (!w->widget || w->widget->isVisible());
}

MSG Make(QtWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = ToHandle(window);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(NowMs());
    return m;
}

// The next message by priority; quit only for GetMessage.
bool TakeNext(MSG* out, bool allowQuit) {
    while (!g_posted.empty()) {
        MSG m = g_posted.front();
        g_posted.pop_front();
        if (m.hwnd != nullptr && !IsLiveWindow(ToWindow(m.hwnd))) continue;
        *out = m;
        return true;
    }
    if (allowQuit && g_quitPending) {
        g_quitPending = false;
        *out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0);
        return true;
    }
    for (QtWindow* w : g_paintable) {
        if (PaintDue(w)) {
            *out = Make(w, WM_PAINT, 0, 0);
            return true;
        }
    }
    for (auto& t : g_timers) {
        if (t->due) {
            t->due = false;
            *out = Make(t->window, WM_TIMER, static_cast<WPARAM>(t->id), 0);
            return true;
        }
    }
    return false;
}

bool AnythingDue() {
    if (!g_posted.empty()) return true;
    for (QtWindow* w : g_paintable) {
        if (PaintDue(w)) return true;
    }
    for (auto& t : g_timers) {
        if (t->due) return true;
    }
    return false;
}

int LoopLevel() {
    return QThread::currentThread()->loopLevel();
}

class MessagePump : public QObject {
protected:
    void customEvent(QEvent* event) override {
        if (event->type() != kKickEvent) return;
        g_kickPending = false;
        if (g_waiter != nullptr && LoopLevel() <= g_waiter->loopLevel) {
            if (!g_waiter->filled && TakeNext(g_waiter->out, true)) g_waiter->filled = true;
            return;
        }
        MSG m;
        if (TakeNext(&m, false)) DispatchMessage(&m);
        if (AnythingDue()) KickMessagePump();
    }
};

MessagePump* Pump() {
    static MessagePump* pump = new MessagePump;
    return pump;
}

void OnTimeout(Timer* t) {
    t->due = true;
    const double now = NowMs();
    do
        t->nextDueMs += t->periodMs;
    while (t->nextDueMs <= now);
    t->qtTimer->start(static_cast<int>(std::ceil(t->nextDueMs - now)));
    KickMessagePump();
}

BOOL QtGetMessage(MSG* message, HWND, UINT, UINT) {
    Waiter waiter{message, false, LoopLevel()};
    Waiter* outer = g_waiter;
    g_waiter = &waiter;
    // Qt's own events (input, showing the surface) get a turn before every
    // message, so a program that always has a message due stays responsive.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!waiter.filled && TakeNext(message, true)) waiter.filled = true;
    while (!waiter.filled) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    g_waiter = outer;
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL QtTranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT QtDispatchMessage(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) return 0;
    QtWindow* window = ToWindow(message->hwnd);
    if (!IsLiveWindow(window)) return 0;
    if (window->procedure != nullptr) {
        return window->procedure(message->hwnd, message->message, message->wParam, message->lParam);
    }
    if (window->dialogProcedure != nullptr) {
        return window->dialogProcedure(message->hwnd, message->message, message->wParam,
                                       message->lParam);
    }
    return 0;
}

BOOL QtPostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    QtWindow* window = ToWindow(handle);
    if (handle != nullptr && !IsLiveWindow(window)) return FALSE;
    g_posted.push_back(Make(window, message, wParam, lParam));
    KickMessagePump();
    return TRUE;
}

LRESULT QtSendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const MSG m = Make(ToWindow(handle), message, wParam, lParam);
    return QtDispatchMessage(&m);
}

void QtPostQuitMessage(int exitCode) {
    g_quitPending = true;
    g_quitCode = exitCode;
    KickMessagePump();
}

BOOL QtKillTimer(HWND handle, UINT id) {
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
        if ((*it)->window == ToWindow(handle) && (*it)->id == id) {
            g_timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

UINT QtSetTimer(HWND handle, UINT id, UINT periodMs, void*) {
    QtWindow* window = ToWindow(handle);
    if (!IsLiveWindow(window)) return 0;
    QtKillTimer(handle, id);
    auto timer = std::make_unique<Timer>();
    Timer* t = timer.get();
    t->window = window;
    t->id = id;
    t->periodMs = std::max(static_cast<double>(periodMs), g_granularityMs);
    if (t->periodMs < 1) t->periodMs = 1;
    t->nextDueMs = NowMs() + t->periodMs;
    t->qtTimer = std::make_unique<QTimer>();
    t->qtTimer->setSingleShot(true);
    t->qtTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->qtTimer.get(), &QTimer::timeout, [t] { OnTimeout(t); });
    t->qtTimer->start(static_cast<int>(std::ceil(t->periodMs)));
    g_timers.push_back(std::move(timer));
    return id != 0 ? id : 1;
}

}  // namespace

void KickMessagePump() {
    if (g_kickPending) return;
    g_kickPending = true;
    QCoreApplication::postEvent(Pump(), new QEvent(kKickEvent));
}

void RestartMessagePump() {
    // A kick posted under an application that has since gone was never delivered.
    g_kickPending = false;
    if (AnythingDue()) KickMessagePump();
}

void NoteUpdateRegion(QtWindow* window) {
    NotePaintable(window);
}

void ForgetWindowMessages(QtWindow* window) {
    std::erase_if(g_posted, [window](const MSG& m) { return ToWindow(m.hwnd) == window; });
    std::erase_if(g_timers,
                  [window](const std::unique_ptr<Timer>& t) { return t->window == window; });
    std::erase(g_paintable, window);
}

void SetTimerGranularity(double ms) {
    g_granularityMs = ms > 0 ? ms : 0;
}

void ProcessQtEventsOnce() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FillMessageTable(PlatformBackend& b) {
    b.getMessage = QtGetMessage;
    b.translateMessage = QtTranslateMessage;
    b.dispatchMessage = QtDispatchMessage;
    b.postMessage = QtPostMessage;
    b.sendMessage = QtSendMessage;
    b.postQuitMessage = QtPostQuitMessage;
    b.setTimer = QtSetTimer;
    b.killTimer = QtKillTimer;
}
