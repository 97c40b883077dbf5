/*
 * A repeating 5 ms timer is started before WinMain is entered, so whichever event loop is running
 * calls the current step. When the step returns true, stepsDone moves on and the next one runs at
 * a later turn. The run ends when WinMain returns, so closing the program is up to the steps, with
 * the time limit as a fallback.
 */
#include "tests/shell/qt/steps.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/platform.h"
#include "playback/player_state.h"
#include "playback/text_stream.h"
#include "shell/shell_state.h"
#include "shell/win_main.h"

StepRun RunWithSteps(const std::string& commandLine, std::vector<Step> steps) {
    StepRun run;
    run.steps = steps.size();
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(5);
    bool busy = false;  // a step that runs a nested loop must not be entered again
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (busy) return;
        busy = true;
        if (run.stepsDone < steps.size() && steps[run.stepsDone]()) ++run.stepsDone;
        if (run.stepsDone < steps.size() && clock.elapsed() > 8000 && !run.timedOut) {
            run.timedOut = true;
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            if (g_shell.window != nullptr) DestroyWindow(g_shell.window);
        }
        busy = false;
    });
    driver.start();
    run.exitCode = WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWNORMAL);
    driver.stop();
    return run;
}

Step Wait(int ms) {
    auto since = std::make_shared<QElapsedTimer>();
    return [since, ms] {
        // Started at the first call, so time spent in earlier steps is not counted.
        if (!since->isValid()) since->start();
        return since->elapsed() >= ms;
    };
}

uint64_t FilePosition() {
    return g_player.file != nullptr ? TextStreamPosition(g_player.file) : 0;
}
