// The terminal drawing, read back through a terminal emulator.
#include "tty/tty_render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "screen/font_state.h"
#include "vterm_screen.h"

namespace {

void FreshScreen() {
    SetPlatformBackend(&HeadlessPlatformBackend());
    g_cellSize = CellSize{8, 16};
    ResetScreenModel();
    InterpretLine(nullptr, kStartString);
}

// One frame drawn into term; returns the bytes sent.
std::string Frame(TtyView& view, VtermScreen& term, const std::string& status = "") {
    std::string out;
    RenderFrame(view, status, out);
    term.Feed(out);
    return out;
}

std::unique_ptr<TtyView> View(int rows, int cols, bool trueColour = true) {
    auto view = std::make_unique<TtyView>();
    ResetView(*view, rows, cols, trueColour);
    return view;
}

constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kTerminalDefault{240, 240, 240};  // libvterm's own foreground

// The note as the session makes it: after the view has followed the cursor.
std::string Note(TtyView& view) {
    FollowCursor(view);
    return ClipNote(view);
}

TEST(TtyRender, FirstFrameShowsTheDecodedScreenInItsColours) {
    for (bool trueColour : {true, false}) {
        SCOPED_TRACE(trueColour ? "24-bit" : "256 colours");
        FreshScreen();
        InterpretLine(nullptr, "\x1b[1;33mHello \x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd!\n");
        InterpretLine(nullptr,
                      "\x1b[ma\x01"
                      "b\x7f"
                      "c\\d\xb1\n");                     // controls, 5C, katakana
        InterpretLine(nullptr, "\x84\xa1X\x87\x40Y\n");  // ambiguous widths
        InterpretLine(nullptr, "\x1b[5;80H\x82\xa0");    // a lead byte in column 79
        auto view = View(26, 80, trueColour);
        VtermScreen term(26, 80);
        const std::string out = Frame(*view, term);

        EXPECT_EQ(term.Row(0), "Hello こんにちは!");
        EXPECT_EQ(term.Width(0, 6), 2);
        EXPECT_EQ(term.Foreground(0, 0), kYellow);
        EXPECT_EQ(term.Background(0, 0), kBlack);
        EXPECT_EQ(term.Foreground(0, 16), kYellow);
        EXPECT_EQ(term.Row(1), "a b c¥dｱ");
        EXPECT_EQ(term.Foreground(1, 0), kWhite);
        // Box drawing and circled digits are narrow in this emulator, yet
        // what follows them stays in its column.
        EXPECT_EQ(term.Row(2), "┌ X① Y");
        EXPECT_EQ(term.CellAt(2, 2).chars[0], uint32_t{'X'});
        EXPECT_EQ(term.CellAt(2, 5).chars[0], uint32_t{'Y'});
        // The lead byte in column 79 starts a character cut off at the edge,
        // of which a terminal can show nothing; its second byte, stored in
        // the next row, is no character by itself; nothing wraps.
        EXPECT_EQ(term.Row(4), "");
        EXPECT_EQ(term.Row(5), "");
        EXPECT_EQ(term.Row(6), "");
        EXPECT_EQ(out.find(trueColour ? "38;5;" : "38;2;"), std::string::npos);
        for (unsigned char b : out)
            EXPECT_TRUE(b >= 0x20 || b == 0x1B) << "raw control " << int{b};
    }
}

TEST(TtyRender, LaterFramesSendOnlyWhatChanged) {
    FreshScreen();
    InterpretLine(nullptr, "Hello \x82\xb1\x82\xf1 world\n");
    auto view = View(26, 80);
    VtermScreen term(26, 80);
    Frame(*view, term);
    EXPECT_EQ(Frame(*view, term), "") << "nothing changed";

    InterpretLine(nullptr, "\x1b[10;10HZ");
    const std::string one = Frame(*view, term);
    EXPECT_EQ(one, "\x1b[10;10HZ") << "in the colours the last frame left";

    // A new second byte changes the glyph that starts in the unchanged cell
    // before it: the pair 82 40 is no character.
    InterpretLine(nullptr, "\x1b[1;8H@");
    const std::string pair = Frame(*view, term);
    EXPECT_EQ(term.Row(0), "Hello 〓ん world");
    EXPECT_LT(pair.size(), 40u);
    // Overwriting the first half of a double-byte character blanks the
    // second half, and the terminal follows.
    InterpretLine(nullptr, "\x1b[1;9Ha");
    Frame(*view, term);
    EXPECT_EQ(term.Row(0), "Hello 〓a  world");
    EXPECT_EQ(term.Row(9), "         Z");
}

// Every row of the screen says which it is; the cursor ends on row 0.
void LabelledScreen() {
    FreshScreen();
    for (int r = 0; r < kScreenRows; ++r) {
        char line[32];
        std::snprintf(line, sizeof line, "\x1b[%d;1H\x1b[3%dmrow %d", r + 1, 1 + r % 7, r);
        InterpretLine(nullptr, line);
    }
    InterpretLine(nullptr, "\x1b[1;1H");
}

std::string Pad(int columns, const std::string& text) {
    return std::string(static_cast<size_t>(columns), ' ') + text;
}

TEST(TtyRender, TheScreenFitsTheTerminal) {
    struct Case {
        int rows;
        int cols;
        int top;    // where screen row 0 shows
        int left;   // where screen column 0 shows
        int line;   // the terminal row of the status line
        int shown;  // screen rows shown with the status line
    };
    const Case cases[] = {
        {26, 80, 0, 0, 25, 25},    // the status below the screen
        {40, 120, 7, 20, 32, 25},  // centred, the status below
        {25, 80, 0, 0, 24, 24},    // the status over the last row
        {24, 80, 0, 0, 23, 23},    // rows 1 to 23 and a note
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        LabelledScreen();
        auto view = View(c.rows, c.cols);
        VtermScreen term(c.rows, c.cols);
        Frame(*view, term, "STATUS");
        for (int r = 0; r < c.shown; ++r)
            ASSERT_EQ(term.Row(c.top + r), Pad(c.left, "row " + std::to_string(r)));
        EXPECT_EQ(term.Foreground(c.top + 1, c.left), (Rgb{0, 255, 0})) << "in the file's colours";
        EXPECT_EQ(term.Row(c.line), Pad(c.left, "STATUS"));
        EXPECT_EQ(term.Foreground(c.line, c.left), kTerminalDefault)
            << "in the terminal's own colours";
        EXPECT_EQ(term.Background(c.line, c.left), kBlack);
        for (int r = 0; r < c.top; ++r)
            EXPECT_EQ(term.Row(r), "");
    }
}

TEST(TtyRender, At25RowsTheLastRowComesBackWhenTheStatusGoes) {
    LabelledScreen();
    auto view = View(25, 80);
    VtermScreen term(25, 80);
    Frame(*view, term);
    EXPECT_EQ(term.Row(24), "row 24") << "the whole screen while no status shows";
    Frame(*view, term, "STATUS");
    EXPECT_EQ(term.Row(24), "STATUS");
    // What the file draws on the covered row meanwhile is not lost.
    InterpretLine(nullptr, "\x1b[25;10H\x1b[44mnew");
    Frame(*view, term, "STATUS 2");
    EXPECT_EQ(term.Row(24), "STATUS 2");
    Frame(*view, term);
    EXPECT_EQ(term.Row(24), "row 24   new");
    EXPECT_EQ(term.Foreground(24, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(term.Background(24, 9), (Rgb{0, 0, 255}));
    EXPECT_EQ(term.Background(24, 20), kBlack);
    for (int r = 0; r < 24; ++r)
        ASSERT_EQ(term.Row(r), "row " + std::to_string(r));
}

TEST(TtyRender, BelowTwentyFiveRowsTheViewFollowsTheCursor) {
    LabelledScreen();
    auto view = View(24, 80);
    VtermScreen term(24, 80);
    Frame(*view, term, Note(*view));
    EXPECT_EQ(term.Row(23), "rows 1-23 of 25, following the cursor; 25 rows show all");
    InterpretLine(nullptr, "\x1b[25;1H");  // the cursor to the last row
    Frame(*view, term, Note(*view));
    EXPECT_EQ(term.Row(0), "row 2");
    EXPECT_EQ(term.Row(22), "row 24");
    EXPECT_EQ(term.Row(23), "rows 3-25 of 25, following the cursor; 25 rows show all");
    InterpretLine(nullptr, "\x1b[5;1H");  // in sight: the view stays
    Frame(*view, term, Note(*view));
    EXPECT_EQ(term.Row(0), "row 2");
    InterpretLine(nullptr, "\x1b[1;1H");
    Frame(*view, term, Note(*view));
    EXPECT_EQ(term.Row(0), "row 0");
    EXPECT_EQ(term.Row(22), "row 22");

    // Narrow as well: the left columns, and the note says both.
    auto narrow = View(12, 40);
    VtermScreen small(12, 40);
    Frame(*narrow, small, Note(*narrow));
    EXPECT_EQ(small.Row(10), "row 10");
    EXPECT_EQ(small.Row(11), "rows 1-11, columns 1-40, following the c");
}

TEST(TtyRender, WhatTheLineShowsFollowsTheModeAndTheSize) {
    struct Case {
        int rows;
        StatusMode mode;
        bool afterKey;
        const char* line;
    };
    const char* note = "rows 1-23 of 25, following the cursor; 25 rows show all";
    const Case cases[] = {
        {26, kStatusAuto, false, "STATUS"},   {26, kStatusNever, true, ""},
        {26, kStatusAlways, false, "STATUS"}, {25, kStatusAuto, false, ""},
        {25, kStatusAuto, true, "STATUS"},    {25, kStatusAlways, false, "STATUS"},
        {25, kStatusNever, true, ""},         {24, kStatusAuto, false, note},
        {24, kStatusAuto, true, "STATUS"},    {24, kStatusAlways, false, "STATUS"},
        {24, kStatusNever, true, note},
    };
    FreshScreen();
    for (const Case& c : cases) {
        auto view = View(c.rows, 80);
        EXPECT_EQ(LineText(*view, c.mode, c.afterKey, "STATUS"), c.line)
            << c.rows << " rows, mode " << c.mode << (c.afterKey ? ", after a key" : "");
    }
}

TEST(TtyRender, TheStatusLineIsSentWhenItChanges) {
    FreshScreen();
    auto view = View(26, 80);
    VtermScreen term(26, 80);
    Frame(*view, term, "DEMO.ESC  line 9 / 20  00:01");
    EXPECT_EQ(term.Row(25), "DEMO.ESC  line 9 / 20  00:01");
    EXPECT_EQ(Frame(*view, term, "DEMO.ESC  line 9 / 20  00:01"), "");
    // The first frame drew the screen after the line: the line's change
    // comes with a move and its colours; a longer line is sent from where
    // it changed on.
    EXPECT_EQ(Frame(*view, term, "DEMO.ESC  line 10 / 20  00:01"),
              "\x1b[26;16H\x1b[0m10 / 20  00:01\x1b[K");
    // The cursor stays where the last frame left it, in the terminal's own
    // colours; of a line as long, only the runs that changed.
    EXPECT_EQ(Frame(*view, term, "DEMO.ESC  line 11 / 20  00:02"), "\x1b[17G1\x1b[29G2");
    EXPECT_EQ(term.Row(25), "DEMO.ESC  line 11 / 20  00:02");
    // The line goes before the screen's glyphs that need a move and colours
    // of their own anyway, so that it costs them nothing.
    InterpretLine(nullptr, "\x1b[31mred");
    const std::string both = Frame(*view, term, "DEMO.ESC  line 12 / 20  00:02");
    EXPECT_EQ(both, "\x1b[17G2\x1b[1H\x1b[38;2;255;0;0;48;2;0;0;0mred");
    EXPECT_EQ(term.Foreground(25, 16), kTerminalDefault);
    EXPECT_EQ(term.Foreground(0, 0), (Rgb{255, 0, 0}));
    // A change of one colour sends that one; moves take the shortest form.
    const std::string same = "DEMO.ESC  line 12 / 20  00:02";
    const struct {
        const char* line;
        const char* sent;
    } steps[] = {
        {"\x1b[1;5H\x1b[32mG", "\x1b[C\x1b[38;2;0;255;0mG"},  // one on, the foreground
        {"\x1b[1;5HK", "\bK"},                                // one back
        {"\x1b[4;6HV", "\x1b[3BV"},                           // down in the same column
        {"\x1b[4;20HW", "\x1b[20GW"},                         // along the row
        {"\x1b[9;1HX", "\x1b[9HX"},                           // elsewhere
    };
    for (const auto& step : steps) {
        InterpretLine(nullptr, step.line);
        EXPECT_EQ(Frame(*view, term, same), step.sent);
    }
    EXPECT_EQ(term.Row(0), "red K");
    EXPECT_EQ(term.Row(3), "     V             W");
    EXPECT_EQ(term.Row(8), "X");
    Frame(*view, term, "\x1b[2Jx");  // a status is shown as text, never obeyed
    EXPECT_EQ(term.Row(25), "?[2Jx");
    Frame(*view, term, "");
    EXPECT_EQ(term.Row(25), "");
    EXPECT_EQ(ClipNote(*view), "");
}

// Whatever the file does to the screen, the frames sent one after the other
// leave the terminal showing what one frame drawn from scratch shows.
TEST(TtyRender, FramesOfChangesAddUpToTheWholeScreen) {
    struct Size {
        int rows;
        int cols;
        bool trueColour;
    };
    for (const Size size : {Size{26, 80, true}, Size{20, 41, false}}) {
        SCOPED_TRACE(testing::Message() << size.cols << " x " << size.rows);
        FreshScreen();
        std::mt19937 random(20261220);
        // Bytes that make double-byte characters, controls, colours, moves,
        // erasures and scrolls likely.
        const std::string pieces[] = {
            "\x82\xa0", "\x84\xa1", "\x81",    "\xe0",   "\x40",   "\x01",    "ab",     " ",
            "\x1b[31m", "\x1b[44m", "\x1b[7m", "\x1b[m", "\x1b[K", "\x1b[2J", "\x1b[L", "\x1b[M",
            "\n",       "\t",       "\x5c",    "\xb1",   "\xfd",   "\x7f"};
        auto view = View(size.rows, size.cols, size.trueColour);
        VtermScreen term(size.rows, size.cols);
        for (int round = 0; round < 300; ++round) {
            std::string line;
            char move[16];
            std::snprintf(move, sizeof move, "\x1b[%d;%dH", static_cast<int>(random() % 25) + 1,
                          static_cast<int>(random() % 80) + 1);
            line += move;
            for (int i = static_cast<int>(random() % 12); i > 0; --i)
                line += pieces[random() % std::size(pieces)];
            InterpretLine(nullptr, line.c_str());
            Frame(*view, term);

            auto whole = View(size.rows, size.cols, size.trueColour);
            whole->firstRow = view->firstRow;  // where following the cursor has got to
            VtermScreen fresh(size.rows, size.cols);
            Frame(*whole, fresh);
            for (int r = 0; r < size.rows - 1; ++r) {
                ASSERT_EQ(term.Row(r), fresh.Row(r)) << "round " << round << " row " << r;
                for (int c = 0; c < size.cols; ++c) {
                    // The right half of a wide character shows the left half's colours.
                    if (fresh.CellAt(r, c).chars[0] == 0xFFFFFFFF) continue;
                    ASSERT_EQ(term.Background(r, c), fresh.Background(r, c))
                        << round << " " << r << "," << c;
                    ASSERT_EQ(term.Foreground(r, c), fresh.Foreground(r, c))
                        << round << " " << r << "," << c;
                }
            }
        }
    }
}

TEST(TtyRender, ColoursMapToTheNearest256PaletteEntry) {
    struct Case {
        Rgb colour;
        int index;
    };
    const Case cases[] = {{{0, 0, 0}, 16},     {{255, 255, 255}, 231}, {{255, 0, 0}, 196},
                          {{0, 0, 255}, 21},   {{255, 255, 0}, 226},   {{128, 128, 128}, 244},
                          {{0, 128, 128}, 30}, {{95, 135, 175}, 67},   {{10, 10, 12}, 232}};
    for (const Case& c : cases) {
        EXPECT_EQ(Palette256(c.colour), c.index)
            << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
    }
}

}  // namespace
