// ApplyAttribute and ApplyColour called directly: the palette in every mode,
// the reverse shift, and the codes that change nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interpreter/attributes.h"
#include "test_support.h"

namespace {

// FreshScreen comes first, so that the colours and modes given here are the ones the test starts
// from. Both modes get the same value; the saved modes are not set here.
void SetState(const Rgb& fg, const Rgb& bg, int16_t mode) {
    FreshScreen();
    g_terminal.fg = fg;
    g_terminal.bg = bg;
    g_terminal.fgMode = mode;
    g_terminal.bgMode = mode;
}

// Foreground, then background, six hex digits each: red on black is "FF0000 000000".
std::string Colours() {
    return RgbText(g_terminal.fg) + " " + RgbText(g_terminal.bg);
}

struct PaletteRow {
    int16_t code;
    const char* bright;  // tested mode 1
    const char* dim;     // any other tested mode
};

// A code sets both colours: 30 to 37 put black behind the text, and 40 to 47 make the text black.
// Dimming takes FF down to BF, but not for black: 30 goes from 7F7F7F and 40 from BFBFBF to
// 000000.
constexpr PaletteRow kPalette[] = {
    {30, "7F7F7F 000000", "000000 000000"}, {31, "FF0000 000000", "BF0000 000000"},
    {32, "00FF00 000000", "00BF00 000000"}, {33, "FFFF00 000000", "BFBF00 000000"},
    {34, "0000FF 000000", "0000BF 000000"}, {35, "FF00FF 000000", "BF00BF 000000"},
    {36, "00FFFF 000000", "00BFBF 000000"}, {37, "FFFFFF 000000", "BFBFBF 000000"},
    {40, "000000 BFBFBF", "000000 000000"}, {41, "000000 FF0000", "000000 BF0000"},
    {42, "000000 00FF00", "000000 00BF00"}, {43, "000000 FFFF00", "000000 BFBF00"},
    {44, "000000 0000FF", "000000 0000BF"}, {45, "000000 FF00FF", "000000 BF00BF"},
    {46, "000000 00FFFF", "000000 00BFBF"}, {47, "000000 FFFFFF", "000000 BFBFBF"},
};

const PaletteRow& RowFor(int16_t code) {
    for (const auto& row : kPalette) {
        if (row.code == code) return row;
    }
    // Reached only for a code that is not in the table. The one caller passes 40 to 47, which are
    // all there.
    return kPalette[0];
}

TEST(ApplyColour, PaletteInEveryMode) {
    // Start from colours that no code produces, so that both are seen set.
    const Rgb start{1, 2, 3};
    for (const auto& row : kPalette) {
        SCOPED_TRACE(row.code);
        SetState(start, start, 1);
        ApplyColour(row.code);
        EXPECT_EQ(Colours(), row.bright);
        EXPECT_EQ(g_terminal.fgMode, 1);
        // A mode other than 1 and 7 dims without the reverse shift.
        SetState(start, start, 2);
        ApplyColour(row.code);
        EXPECT_EQ(Colours(), row.dim);
        // In reverse mode a foreground code acts as its background code.
        SetState(start, start, 7);
        // For example 31 is raised by ten to 41 and then dimmed, giving "000000 BF0000", while 41
        // stays 41 and gives the same.
        ApplyColour(row.code);
        EXPECT_EQ(Colours(), RowFor(row.code < 40 ? row.code + 10 : row.code).dim);
        EXPECT_EQ(g_terminal.fgMode, 7);
    }
}

TEST(ApplyColour, CodesWithoutMeaningChangeNothing) {
    const Rgb fg{1, 2, 3};
    const Rgb bg{4, 5, 6};
    // The raise of ten must not make a code valid by accident: in mode 7, 28 and 29 become 38 and
    // 39, which mean nothing either. Two different start colours show a swap as well as a change.
    for (int16_t mode : {1, 7}) {
        for (int16_t code : {-5, 0, 8, 28, 29, 38, 39, 48, 49, 50, 99, 100, 370}) {
            SCOPED_TRACE(std::to_string(code) + " in mode " + std::to_string(mode));
            SetState(fg, bg, mode);
            ApplyColour(code);
            EXPECT_EQ(Colours(), "010203 040506");
            EXPECT_EQ(g_terminal.fgMode, mode);
        }
    }
    // Below 30 is raised in reverse mode too: 25 acts as 35.
    SetState(fg, bg, 7);
    // It is raised once only: 35 is not raised again to 45, so the dimmed colour lands in the
    // foreground.
    ApplyColour(25);
    EXPECT_EQ(Colours(), "BF00BF 000000");
}

TEST(ApplyColour, LaterCodeReplacesEarlier) {
    SetState(kWhite, kBlack, 1);
    ApplyColour(31);
    ApplyColour(42);
    // Nothing of the red is left: 42 also sets the foreground to black, so colour codes do not add
    // up to red on green.
    EXPECT_EQ(Colours(), "000000 00FF00");
    ApplyColour(33);
    // The attribute swaps the two colours as they stand, so the yellow keeps its full FF; dimming
    // belongs to colour codes applied later in that mode.
    ApplyAttribute(7);
    EXPECT_EQ(Colours(), "000000 FFFF00");
    EXPECT_EQ(g_terminal.fgMode, 7);
    EXPECT_EQ(g_terminal.bgMode, 7);
}

// Starts from red on blue, so a swap is visible. 0 resets to white on black and mode 1; 1 sets the
// mode but keeps the colours; 7 swaps even when the mode is already 7; 8 makes the text black,
// whatever the background is. The other codes leave both colours and modes alone.
TEST(ApplyAttribute, Codes) {
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    const struct {
        int16_t code;
        int16_t modeBefore;
        const char* colours;
        int16_t modeAfter;
    } cases[] = {
        {0, 7, "FFFFFF 000000", 1},    {1, 7, "FF0000 0000FF", 1},  {7, 1, "0000FF FF0000", 7},
        {7, 7, "0000FF FF0000", 7},    {8, 7, "000000 0000FF", 7},  {2, 7, "FF0000 0000FF", 7},
        {4, 1, "FF0000 0000FF", 1},    {5, 1, "FF0000 0000FF", 1},  {6, 1, "FF0000 0000FF", 1},
        {9, 1, "FF0000 0000FF", 1},    {10, 7, "FF0000 0000FF", 7}, {-1, 7, "FF0000 0000FF", 7},
        {-175, 1, "FF0000 0000FF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " in mode " + std::to_string(c.modeBefore));
        SetState(red, blue, c.modeBefore);
        ApplyAttribute(c.code);
        EXPECT_EQ(Colours(), c.colours);
        EXPECT_EQ(g_terminal.fgMode, c.modeAfter);
        EXPECT_EQ(g_terminal.bgMode, c.modeAfter);
    }
}

TEST(ApplyAttribute, NeitherTouchesTheSavedModes) {
    SetState(kWhite, kBlack, 1);
    // 3 and 4 differ from each other and from the modes 1 and 7 that the codes set, so an
    // overwrite or an exchange of the two would show.
    g_terminal.savedFgMode = 3;
    g_terminal.savedBgMode = 4;
    ApplyAttribute(7);
    ApplyColour(31);
    ApplyAttribute(0);
    EXPECT_EQ(g_terminal.savedFgMode, 3);
    EXPECT_EQ(g_terminal.savedBgMode, 4);
}

}  // namespace

// The GIF export puts ScreenColours first in its palette so that text and
// backgrounds always show exactly: every colour that any code gives, in any
// mode, must be in it, each once.
TEST(ScreenColours, HoldEveryColourTheCodesGiveOnce) {
    const std::vector<Rgb> colours = ScreenColours();
    std::set<std::string> listed;
    for (const Rgb& c : colours)
        listed.insert(RgbText(c));
    // The set drops repeats, so equal sizes mean that no colour is listed twice.
    EXPECT_EQ(listed.size(), colours.size());
    EXPECT_EQ(RgbText(colours.front()), "000000");

    std::set<std::string> given;
    for (const int16_t mode : {int16_t{1}, int16_t{7}}) {
        for (int16_t code = 0; code <= 8; ++code) {
            // Starting again from white on black before each code keeps one code's result from
            // feeding into the next.
            SetState(kWhite, kBlack, mode);
            ApplyAttribute(code);
            given.insert(RgbText(g_terminal.fg));
            given.insert(RgbText(g_terminal.bg));
        }
        for (int16_t code = 30; code <= 47; ++code) {
            SetState(kWhite, kBlack, mode);
            ApplyColour(code);
            given.insert(RgbText(g_terminal.fg));
            given.insert(RgbText(g_terminal.bg));
        }
    }
    // Names each missing colour by itself. The comparison after it also catches a listed colour
    // that no code gives; both sides come to 16: black, white, two greys, and six hues bright and
    // dim.
    for (const std::string& c : given)
        EXPECT_TRUE(listed.count(c)) << c;
    EXPECT_EQ(given, listed);
}
