// The message queue: order of posted messages, paints and ticks, in the
// GetMessage loop and inside modal loops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog_template.h"
#include "tests/qt/qt_test_util.h"

namespace {

// Drives a window through the message queue and compares the order in which its procedure saw the
// messages. RecordingProc writes paints, ticks and user messages to g_seen and then calls
// g_onMessage, through which a test acts from inside a handler: it posts more, opens a dialog,
// destroys the window or quits. A test pumps messages with RunLoop until the quit message, with
// ProcessUntil up to a condition, or through a modal box. The globals are shared by all the tests,
// so SetUp resets them once the window is shown.
std::vector<std::string> g_seen;
std::function<void(HWND, UINT, WPARAM)> g_onMessage;

// An empty name means the message is not recorded. User messages carry their wParam, so that
// single posts can be told apart.
std::string Name(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_PAINT:
            return "PAINT";
        case WM_TIMER:
            return "TIMER";
        case WM_USER:
            return "USER" + std::to_string(wParam);
        default:
            return "";
    }
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::string name = Name(message, wParam);
    // Recorded before the hook runs, so whatever the hook sets off appears later in the list.
    if (!name.empty()) g_seen.push_back(name);
    if (g_onMessage) g_onMessage(window, message, wParam);
    return DefWindowProc(window, message, wParam, lParam);
}

struct QueueFixture : testing::Test {
    HWND window = nullptr;
    void SetUp() override {
        // The class is registered once per process, by the first test that gets here, since each
        // test has a fixture of its own.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = RecordingProc;
            static HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));  // kept for the whole run
            wc.hbrBackground = black;
            wc.lpszClassName = "QueueTest";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window = CreateWindow("QueueTest", "queue", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr,
                              nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        // Drops the paint that showing the window made due; the tests count paints from none.
        ValidateRect(window, nullptr);
        g_seen.clear();
        g_onMessage = nullptr;
        // Lets the tests use periods of a few milliseconds.
        SetTimerGranularity(0);
    }
    void TearDown() override {
        // The hook may refer to locals of a test that has ended, so it goes before DestroyWindow
        // can send anything to the procedure.
        g_onMessage = nullptr;
        KillTimer(window, 0);
        DestroyWindow(window);
        SetTimerGranularity(kDefaultTimerGranularityMs);
        ProcessUntil([] { return false; }, 5);
    }
    // The GetMessage loop of the program; returns the quit code.
    int RunLoop() {
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        // GetMessage returned 0 for the quit message, whose wParam is the code given to
        // PostQuitMessage.
        return m.wParam;
    }
};

TEST_F(QueueFixture, PostedFirstInOrderThenPaintThenOneMergedTick) {
    SetTimer(window, 0, 5, nullptr);
    PostMessage(window, WM_USER, 1, 0);
    PostMessage(window, WM_USER, 2, 0);
    InvalidateRect(window, nullptr, TRUE);
    // While USER1 is handled, a paint and about eight periods of 5 ms fall due. USER3, posted only
    // then, must still come before both.
    g_onMessage = [](HWND w, UINT message, WPARAM wParam) {
        if (message == WM_USER && wParam == 1) {
            // Several ticks fall due while this message is handled.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            QCoreApplication::processEvents();  // let the timer notice
            PostMessage(w, WM_USER, 3, 0);
        }
        if (message == WM_TIMER) {
            KillTimer(w, 0);
            PostQuitMessage(7);
        }
    };
    EXPECT_EQ(RunLoop(), 7);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"USER1", "USER2", "USER3", "PAINT", "TIMER"}));
}

TEST_F(QueueFixture, TicksThatFellDueMeanwhileMergeIntoOne) {
    SetTimer(window, 0, 20, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // six periods
    ProcessUntil([] { return !g_seen.empty(); });
    ProcessUntil([] { return false; }, 20);  // a few more turns, far less than a period
    EXPECT_EQ(g_seen, (std::vector<std::string>{"TIMER"}));
}

TEST_F(QueueFixture, ThePeriodIsAtLeastTheGranularity) {
    // SetUp turned the granularity off; this test needs it back, so that the 10 ms asked for below
    // are stretched to at least 54.
    SetTimerGranularity(kDefaultTimerGranularityMs);
    SetTimer(window, 0, 10, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ProcessUntil([] { return !g_seen.empty(); }, 1000000);
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, 54.0);
}

TEST_F(QueueFixture, WithoutPostedMessagesNoPaintForAnEmptyUpdateRegion) {
    // The window was validated in SetUp, so handling a message alone must not bring a paint.
    PostMessage(window, WM_USER, 1, 0);
    ProcessUntil([] { return false; }, 20);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"USER1"}));
}

TEST_F(QueueFixture, AHiddenWindowIsPaintedOnlyOnceShown) {
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
    ProcessUntil([] { return false; }, 20);
    EXPECT_TRUE(g_seen.empty());
    ShowWindow(window, SW_SHOWNORMAL);
    ProcessUntil([] { return !g_seen.empty(); });
    // Just one paint: the invalidation made while hidden and the showing itself merge.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"PAINT"}));
}

TEST_F(QueueFixture, MessagesFlowWhileAMessageBoxRuns) {
    // Messages posted before and during the box are handled in order behind it.
    PostMessage(window, WM_USER, 1, 0);
    // Fires only once the box runs its own event loop, so these two are posted while it is open.
    QTimer::singleShot(0, [this] {
        PostMessage(window, WM_USER, 2, 0);
        PostMessage(window, WM_USER, 3, 0);
    });
    std::vector<std::string> seenDuringBox;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Tries again every millisecond until the box is up and all three messages were seen;
        // until then nothing closes the box.
        if (box == nullptr || g_seen.size() < 3) return;
        // Copied before the click, so messages handled after the box has closed cannot count.
        seenDuringBox = g_seen;
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(1);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_ICONHAND), IDOK);
    EXPECT_EQ(seenDuringBox, (std::vector<std::string>{"USER1", "USER2", "USER3"}));
}

// A box with a static text and an OK button; the procedure closes it on OK only.
const DialogTemplate kBox{"TESTBOX",
                          WS_POPUP | WS_DLGFRAME | DS_SETFONT,
                          3,
                          3,
                          100,
                          60,
                          "System",
                          14,
                          {{"static", SS_CENTER, -1, 4, 4, 92, 8, "Test box"},
                           {"button", BS_PUSHBUTTON | WS_TABSTOP, IDOK, 40, 40, 20, 12, "OK"}}};
std::vector<std::string> g_boxLog;

BOOL BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        g_boxLog.push_back("INIT");
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // Logged before the test for IDOK, so the ignored cancel shows up too: IDCANCEL is 2 and
        // IDOK is 1.
        g_boxLog.push_back("COMMAND" + std::to_string(wParam));
        if (wParam == IDOK) {
            EndDialog(dialog, 5);
            return TRUE;
        }
    }
    return FALSE;
}

TEST_F(QueueFixture, DialogBoxFromTheLoopKeepsTicksAndPostedMessagesFlowing) {
    RegisterDialogTemplate(&kBox);
    g_boxLog.clear();
    // A value that the procedure never passes to EndDialog, so an unchanged result stands out.
    int result = -2;
    int ticksInBox = 0;
    bool inBox = false;
    g_onMessage = [&](HWND w, UINT message, WPARAM wParam) {
        // The number 100 marks the message that opens the box and keeps it apart from the ticks'
        // requests, which carry 1.
        if (message == WM_USER && wParam == 100) {
            SetTimer(w, 0, 5, nullptr);
            inBox = true;
            // Blocks inside this handler until EndDialog, while the hook is entered again for the
            // ticks and requests. The name differs from the template's only in case.
            result = DialogBox(nullptr, "TestBox", w, BoxProc);
            inBox = false;
            KillTimer(w, 0);
            PostQuitMessage(0);
        }
        if (message == WM_TIMER && inBox) {
            ++ticksInBox;
            PostMessage(w, WM_USER, 1, 0);  // a tick's line requests
        }
    };
    QTimer driver;
    int step = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || ticksInBox < 3) return;
        // The first turn after three ticks sends Esc; a later one finds the box still open and
        // clicks OK.
        if (step++ == 0) {
            // Esc reaches the procedure as IDCANCEL, which it ignores.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &esc);
            return;
        }
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
        box->findChild<QPushButton*>()->click();
    });
    driver.start(1);
    PostMessage(window, WM_USER, 100, 0);
    RunLoop();
    EXPECT_EQ(result, 5);
    EXPECT_EQ(g_boxLog, (std::vector<std::string>{"INIT", "COMMAND2", "COMMAND1"}));
    EXPECT_GE(ticksInBox, 3);
    EXPECT_GE(std::count(g_seen.begin(), g_seen.end(), "USER1"), 3);
    // Every tick's request was handled before the next tick.
    for (size_t i = 1; i < g_seen.size(); ++i) {
        // A posted message goes before a tick, so two ticks side by side would mean the first
        // one's request was passed over.
        if (g_seen[i] == "TIMER" && g_seen[i - 1] == "TIMER")
            ADD_FAILURE() << "tick while a request waited";
    }
}

TEST_F(QueueFixture, QtEventsGetTheirTurnWhileMessagesAreAlwaysDue) {
    // Every request posts the next one, so the queue is never empty, until
    // a Qt timer (standing for input) has run.
    bool qtTimerRan = false;
    g_onMessage = [&qtTimerRan](HWND w, UINT message, WPARAM wParam) {
        if (message != WM_USER) return;
        // The only way out of the loop, so RunLoop returns just when the Qt timer got its turn.
        if (qtTimerRan) {
            PostQuitMessage(9);
        } else {
            PostMessage(w, WM_USER, wParam + 1, 0);
        }
    };
    PostMessage(window, WM_USER, 0, 0);
    QTimer::singleShot(0, [&qtTimerRan] { qtTimerRan = true; });
    EXPECT_EQ(RunLoop(), 9);
}

TEST_F(QueueFixture, DestroyingTheWindowDropsItsMessagesAndQuitEndsTheLoop) {
    PostMessage(window, WM_USER, 1, 0);
    g_onMessage = [](HWND w, UINT message, WPARAM) {
        if (message == WM_USER) {
            // Posted while the window still exists, then dropped with it: USER2 must not appear.
            // The quit message belongs to no window and still arrives.
            PostMessage(w, WM_USER, 2, 0);
            DestroyWindow(w);
            PostQuitMessage(3);
        }
    };
    EXPECT_EQ(RunLoop(), 3);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"USER1"}));
    EXPECT_EQ(PostMessage(window, WM_USER, 4, 0), FALSE);
}

}  // namespace
