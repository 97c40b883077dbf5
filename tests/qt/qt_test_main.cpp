// Runs the tests inside a QApplication on the offscreen platform, with the
// screen that VIDRO_OFFSCREEN_CONFIG describes; the Qt platform layer's tests
// and the shell's window tests share it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VIDRO_OFFSCREEN_CONFIG, 1);
    QApplication app(argc, argv);
    UseQtPlatform();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
