// Driving the player from inside its own message loop: WinMain runs as the
// program runs it, while a test's steps run one after another from Qt's
// event loop, also inside the loops of modal dialogs.
#pragma once

#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

// A step returns true once it is done; false to be tried again at the next
// turn.
using Step = std::function<bool()>;

struct StepRun {
    int exitCode = -1;
    size_t stepsDone = 0;
    size_t steps = 0;
    bool timedOut = false;
};

// Runs WinMain with commandLine and the steps. If the steps have not all
// finished and the program has not ended within a few seconds, the window
// is destroyed and timedOut set.
StepRun RunWithSteps(const std::string& commandLine, std::vector<Step> steps);

// A step that is done once ms milliseconds have passed since it first ran.
Step Wait(int ms);
// The playback position in the open file, 0 when none is open.
uint64_t FilePosition();
