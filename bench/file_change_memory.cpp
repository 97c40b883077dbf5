// The window player's memory over many File Changes: the player is started
// as the program starts it (Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise), and File Change is chosen again and again, the dialog
// answered with the file itself. Prints the heap in use (mallinfo2) and the
// resident size after a warm-up and after every further batch, and the
// growth per change.
//
//   file_change_memory [CHANGES [FILE [choose]]]   (default 200, the demo;
//                      choose: the dialog chooses FILE instead of Cancel)
#include <malloc.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/qt_platform.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "shell/shell_state.h"
#include "shell/win_main.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

size_t HeapBytes() {
    return mallinfo2().uordblks;
}

// The open-file dialog when it is the modal window now shown.
QDialog* FileDialog() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->findChild<QListWidget*>() != nullptr ? dialog : nullptr;
}

void ClickButton(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) button->click();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int changes = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string file = argc > 2 ? argv[2] : VIDRO_DEMO_FILE;
    const bool choose = argc > 3 && std::string(argv[3]) == "choose";
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    UseQtPlatform();
    ResetPacing();
    SetTimerGranularity(0);
    g_shell.pacedTimer = true;

    constexpr int kWarmUp = 20;
    constexpr int kDialogMs = 100;
    QElapsedTimer shown;
    int done = 0;
    bool asked = false;     // File Change posted
    bool answered = false;  // its dialog seen and cancelled
    size_t heapAtStart = 0;
    long rssAtStart = 0;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QDialog* dialog = FileDialog()) {
            // Answered once it has listed the folder, as a user would see it.
            if (!shown.isValid()) shown.start();
            if (shown.elapsed() < kDialogMs) return;
            shown.invalidate();
            if (choose) {
                // Named from the root: the dialog takes a relative name from its folder.
                const QString path =
                    QString::fromStdString(std::filesystem::absolute(file).string());
                dialog->findChild<QLineEdit*>()->setText(path);
                ClickButton(dialog, QStringLiteral("OK"));
            } else {
                ClickButton(dialog, QStringLiteral("Cancel"));  // the current file again
            }
            answered = true;
            return;
        }
        if (asked) {
            if (!answered || g_player.file == nullptr) return;  // not open again yet
            asked = answered = false;
            ++done;
            if (done == kWarmUp) {
                heapAtStart = HeapBytes();
                rssAtStart = ResidentKb();
                std::printf("after %3d changes: heap %8zu B, resident %6ld KB\n", done, heapAtStart,
                            rssAtStart);
            } else if (done > kWarmUp && (done - kWarmUp) % 50 == 0) {
                std::printf("after %3d changes: heap %8zu B, resident %6ld KB\n", done, HeapBytes(),
                            ResidentKb());
            }
            if (done == kWarmUp + changes) {
                const double perChange =
                    (static_cast<double>(HeapBytes()) - static_cast<double>(heapAtStart)) / changes;
                std::printf("growth per change: heap %.0f B, resident %.1f KB\n", perChange,
                            static_cast<double>(ResidentKb() - rssAtStart) / changes);
                DestroyWindow(g_shell.window);
                return;
            }
        }
        asked = true;
        PostMessage(g_shell.window, WM_SYSCOMMAND, kFileChangeCommand, 0);
    });
    driver.start();
    return WinMain(nullptr, nullptr, file.c_str(), SW_SHOWNORMAL);
}
