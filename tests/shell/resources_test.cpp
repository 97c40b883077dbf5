// The program's resources are found by name and are well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "resources/resources.h"

TEST(Resources, AboutBoxAndItsIconsAreRegistered) {
    RegisterResources();
    RegisterResources();  // a second call registers nothing twice
    const DialogTemplate* about = FindDialogTemplate("AboutBox");
    // Compares addresses: the lookup must return the registered template itself and not a copy.
    ASSERT_EQ(about, &kAboutBox);
    ASSERT_EQ(about->controls.size(), 10u);
    int icons = 0;
    for (const DialogControl& control : about->controls) {
        if (control.style == SS_ICON) {
            ++icons;
            // For an icon control the text is the name of the icon to show, so each must be found
            // under it.
            EXPECT_NE(FindIcon(control.text), nullptr) << control.text;
        }
    }
    EXPECT_EQ(icons, 3);
    // The first tab stop, which takes the focus, is the OK button.
    const auto ok = std::find_if(about->controls.begin(), about->controls.end(),
                                 [](const DialogControl& c) { return c.style & WS_TABSTOP; });
    // ASSERT, since ok is dereferenced below and must not be the end.
    ASSERT_NE(ok, about->controls.end());
    EXPECT_EQ(ok->id, IDOK);
    EXPECT_STREQ(ok->text, "OK");
}

TEST(Resources, IconsAre32By32InSixteenColours) {
    for (const IconImage* icon : {&kIcon1, &kIcon2, &kIcon3}) {
        SCOPED_TRACE(icon->name);
        bool opaque = false;
        for (const char* row : icon->rows) {
            ASSERT_NE(row, nullptr);
            // ASSERT stops the test at a row of the wrong length before its characters are
            // checked.
            ASSERT_EQ(std::strlen(row), 32u);
            for (const char* p = row; *p != '\0'; ++p) {
                EXPECT_TRUE(std::strchr("0123456789ABCDEFT", *p) != nullptr) << row;
                // T marks a pixel without colour; an icon made up of nothing else would fail
                // below.
                opaque = opaque || *p != 'T';
            }
        }
        EXPECT_TRUE(opaque);
        EXPECT_EQ(icon->palette[15], 0xFFFFFFu);
    }
}
