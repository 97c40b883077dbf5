// Runs the shell's window tests inside a QApplication on the offscreen
// platform, with a screen large enough that windows keep their sizes.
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
