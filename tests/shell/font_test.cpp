// The cell size from the screen, the client area and the chosen font, on
// the 640 x 480 screen with 4-pixel frames and a 20-pixel caption.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/recording.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"
#include "shell/font.h"

namespace {

using Lines = std::vector<std::string>;

class Font : public ::testing::Test {
protected:
    HWND window = nullptr;
    void SetUp() override {
        UseRecordingPlatform();
        window = RecordingWindow();
        ResetScreenModel();  // the grid of 80 x 25 that "Font Change" fits the window to
        InitFont();
    }
    void ExpectCell(int width, int height) {
        EXPECT_EQ(g_cellSize.width, width);
        EXPECT_EQ(g_cellSize.height, height);
        EXPECT_EQ(g_fontState.logFont.lfWidth, width);
        EXPECT_EQ(g_fontState.logFont.lfHeight, height);
    }
};

TEST_F(Font, StartsFromHalfTheScreenInTheJapaneseGothicFace) {
    ExpectCell(4, 9);
    EXPECT_EQ(g_fontState.logFont.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(g_fontState.logFont.lfPitchAndFamily, FIXED_PITCH);
    EXPECT_EQ(RecordedCalls(), (Lines{"CreateFontIndirect 9 4 "
                                      "\"\\x95W\\x8F\\x80\\x83S\\x83V\\x83b\\x83N\" -> font1"}));
    EXPECT_EQ(g_fontState.skipNextResize, 0);
}

struct SizeCase {
    WPARAM kind;
    WORD width, height;
    int cellWidth, cellHeight;
};

TEST_F(Font, SizeNotificationsSetTheCellSize) {
    const SizeCase cases[] = {
        {SIZE_MAXIMIZED, 1234, 999, 8, 19},  // the screen, not the client
        {SIZE_RESTORED, 316, 197, 4, 7},     // frame and caption subtracted once more
        {SIZE_RESTORED, 648, 400, 9, 16},    // the grid 72 pixels wider than the client
        {SIZE_RESTORED, 0, 0, 0, 0},         // the font mapper's default size
    };
    for (const SizeCase& c : cases) {
        Recording().calls.clear();
        ResizeFont(window, c.kind, c.width, c.height);
        ExpectCell(c.cellWidth, c.cellHeight);
        // Each replaces the font and deletes the one replaced.
        ASSERT_EQ(RecordedCalls().size(), 2u);
        EXPECT_EQ(RecordedCalls("DeleteObject").size(), 1u);
    }
}

TEST_F(Font, MinimisingAndOtherKindsChangeNothing) {
    Recording().calls.clear();
    for (WPARAM kind : {SIZE_MINIMIZED, SIZE_MAXSHOW, SIZE_MAXHIDE}) {
        ResizeFont(window, kind, 100, 100);
    }
    ExpectCell(4, 9);
    EXPECT_TRUE(RecordedCalls().empty());
}

TEST_F(Font, FontChangeFitsTheWindowAndSurvivesOneRestoredResize) {
    RecordingState& platform = Recording();
    platform.textMetrics.tmAveCharWidth = 10;
    platform.textMetrics.tmHeight = 18;
    platform.textMetrics.tmExternalLeading = 2;
    platform.chooseFont = [](CHOOSEFONT* record) {
        EXPECT_EQ(record->Flags, 0x14041u);
        EXPECT_EQ(record->lpLogFont, &g_fontState.logFont);
        EXPECT_EQ(record->hwndOwner, RecordingWindow());
        std::strcpy(record->lpLogFont->lfFaceName, "Mono");
        return TRUE;
    };
    platform.calls.clear();
    ChangeFont(window);
    EXPECT_EQ(RecordedCalls(),
              (Lines{"ChooseFont", "CreateFontIndirect 9 4 \"Mono\" -> font2", "DeleteObject font1",
                     "GetDC", "SelectObject font2", "ReleaseDC", "SetWindowPos 0 0 808 500 0036",
                     "ShowWindow 1"}));
    ExpectCell(10, 20);
    EXPECT_EQ(g_fontState.skipNextResize, 1);

    // The resize of the window keeps the chosen font once ...
    platform.calls.clear();
    ResizeFont(window, SIZE_RESTORED, 800, 476);
    ExpectCell(10, 20);
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_EQ(g_fontState.skipNextResize, 0);
    // ... and the next one makes the chosen face at the client's cell size.
    ResizeFont(window, SIZE_RESTORED, 316, 197);
    ExpectCell(4, 7);
    EXPECT_EQ(RecordedCalls("CreateFontIndirect"),
              (Lines{"CreateFontIndirect 7 4 \"Mono\" -> font3"}));
}

TEST_F(Font, MaximisingClearsAPendingSkip) {
    ChangeFont(window);
    ResizeFont(window, SIZE_MAXIMIZED, 0, 0);
    EXPECT_EQ(g_fontState.skipNextResize, 0);
    ResizeFont(window, SIZE_RESTORED, 316, 197);
    ExpectCell(4, 7);
}

TEST_F(Font, CancelledFontChangeStillRemakesTheFontAndFitsTheWindow) {
    // No chooseFont answer: the dialog is cancelled.
    Recording().calls.clear();
    ChangeFont(window);
    EXPECT_EQ(RecordedCalls("CreateFontIndirect"),
              (Lines{"CreateFontIndirect 9 4 \"\\x95W\\x8F\\x80\\x83S\\x83V\\x83b\\x83N\" -> "
                     "font2"}));
    // The recording platform's metrics: 8 x 16.
    ExpectCell(8, 16);
    EXPECT_EQ(RecordedCalls("SetWindowPos"), (Lines{"SetWindowPos 0 0 648 400 0036"}));
}

}  // namespace
