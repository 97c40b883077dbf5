// Whether a window system can be reached, decided from the environment
// before any QApplication exists.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/qt/qt_platform.h"

namespace {

// Sets or clears an environment variable for the life of the object.
class EnvSetting {
public:
    // A null value clears the variable, while an empty string sets it to empty; the cases need
    // both.
    EnvSetting(const char* name, const char* value) : name_(name) {
        // Copied, because setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvSetting() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty when the variable was not set, which the destructor must tell apart from set to
    // nothing.
    std::optional<std::string> old_;
};

TEST(DisplayAvailable, FollowsTheEnvironment) {
    QTemporaryDir runtime;
    const std::string socket = runtime.path().toStdString() + "/wayland-test";
    // A plain empty file stands in for the socket.
    std::fclose(std::fopen(socket.c_str(), "w"));
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},       {"offscreen", nullptr, nullptr, true},
        {nullptr, ":4711", nullptr, false},  // no such local server
        {nullptr, "otherhost:0", nullptr, true},  {nullptr, "", "wayland-missing", false},
        {nullptr, nullptr, "wayland-test", true},
    };
    // Declared outside the loop, so it holds for all the cases.
    EnvSetting runtimeDir("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform ? c.platform : "-") + " " +
                     (c.display ? c.display : "-") + " " + (c.wayland ? c.wayland : "-"));
        // These three are undone at the end of each round, so no case sees the settings of the one
        // before.
        EnvSetting platform("QT_QPA_PLATFORM", c.platform);
        EnvSetting display("DISPLAY", c.display);
        EnvSetting wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(QtDisplayAvailable(), c.available);
    }
}

}  // namespace
