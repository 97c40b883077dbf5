/*
 * Runs one line of escape sequences, text and an LF through the interpreter, then checks the
 * cursor, a stored cell and the drawing call.
 */
#include <gtest/gtest.h>

#include "interpreter/interpret_line.h"
#include "platform/recording.h"
#include "screen/font_state.h"
#include "screen/screen_model.h"

TEST(Smoke, HelloAtPosition) {
    UseRecordingPlatform();
    g_cellSize = {8, 16};
    ResetScreen();
    InterpretLine(RecordingWindow(), "\x1b[2J\x1b[12;30H\x1b[1;33mHello\n");
    EXPECT_EQ(g_terminal.cursorRow, 12);
    EXPECT_EQ(g_terminal.cursorCol, 0);
    // Positions in the sequence count from 1, so 12;30 is row 11, column 29, drawn at pixel 232,
    // 176.
    EXPECT_EQ(g_screen.cells[11 * 80 + 29].ch, 'H');
    EXPECT_EQ(g_screen.cells[11 * 80 + 29].fg, (Rgb{255, 255, 0}));
    EXPECT_EQ(RecordedCalls("TextOut 232 176 \"Hello\"").size(), 1u);
}
