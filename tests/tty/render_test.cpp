// The terminal drawing, read back through a terminal emulator.
#include "tty/tty_render.h"

#include <gtest/gtest.h>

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
    ResetScreen();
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
    EXPECT_EQ(one, "\x1b[10;10H\x1b[38;2;255;255;255;48;2;0;0;0mZ");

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

TEST(TtyRender, ASmallTerminalGetsAClippedViewAndANote) {
    FreshScreen();
    InterpretLine(nullptr,
                  "0123456789012345678901234567890123456789012345678901234567890123456789\n");
    InterpretLine(nullptr, "\x1b[2;40H\x82\xa0tail\x1b[20;1Hrow 19\x1b[25;1Hlast row");
    auto view = View(20, 40);
    VtermScreen term(20, 40);
    const std::string out = Frame(*view, term, ClipNote(*view));
    EXPECT_EQ(term.Row(0), "0123456789012345678901234567890123456789");
    EXPECT_EQ(term.Row(1), "") << "half a double-width character is not drawn";
    EXPECT_EQ(term.Row(18), "");
    EXPECT_EQ(term.Row(19), "terminal 40 x 20: showing 40 x 19 of th");
    EXPECT_EQ(out.find("row 19"), std::string::npos) << "row 19 is the status line here";
    EXPECT_EQ(out.find("last row"), std::string::npos);
}

TEST(TtyRender, TheStatusLineIsSentWhenItChanges) {
    FreshScreen();
    auto view = View(26, 80);
    VtermScreen term(26, 80);
    Frame(*view, term, "speed 2x");
    EXPECT_EQ(term.Row(25), "speed 2x");
    EXPECT_EQ(Frame(*view, term, "speed 2x"), "");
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
            VtermScreen fresh(size.rows, size.cols);
            Frame(*whole, fresh);
            for (int r = 0; r < size.rows; ++r) {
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
