// Runs the screen transcripts of tests/data/*.fixture. Each file holds
// blocks that begin with "test NAME"; every block starts on a fresh screen
// (recording platform, 8 x 16 cells, ResetScreen) and runs its lines in order.
//
// Actions (each one first empties the log of recorded calls):
//   push "BYTES"          InterpretLine
//   esc "BYTES"           ParseEscSequence on the bytes after an ESC; keeps the count
//   put "BYTES"           PutText of all the bytes
//   insert N | delete N   InsertLines / DeleteLines
//   repaint | clear       RepaintScreen / ClearScreen
//   attr N | colour N     ApplyAttribute / ApplyColour
// Setup, without drawing: reset, letters (a..y in column 0 of rows 0..24),
//   cursor ROW COL, colours FG BG, modes FG BG, set ROW COL CELL.
// Checks: ?cursor ROW COL, ?colours FG BG, ?modes FG BG,
//   ?saved ROW COL FGMODE BGMODE, ?count N, ?row ROW "BYTES" (trailing spaces
//   ignored), ?cell ROW COL CELL, ?cells ROW COL N CELL (N cells by place),
//   ?calls PREFIX (or *) followed by the expected calls, one per "| " line.
// BYTES take C escapes: \xNN, \e (ESC), \n, \r, \t, \0, \\, \".
// A CELL is HH/RRGGBB/RRGGBB, colours RRGGBB.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/attributes.h"
#include "interpreter/esc_sequence.h"
#include "interpreter/interpret_line.h"
#include "screen/lines.h"
#include "screen/put_text.h"
#include "screen/repaint.h"
#include "test_support.h"

namespace {

// The number is the line's place in its fixture file, counted from 1, so that a failure can point
// there.
struct Line {
    int number;
    std::string text;
};

struct Block {
    std::string file;
    std::string name;
    std::vector<Line> lines;
};

// Reads the fixtures into blocks, without blank lines, # comments and indentation. A missing data
// directory throws from the iterator.
std::vector<Block> LoadBlocks() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VIDRO_TEST_DATA)) {
        if (entry.path().extension() == ".fixture") files.push_back(entry.path());
    }
    // A directory is listed in no particular order; sorting keeps the order of the tests the same
    // from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Block> blocks;
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string text;
        // The number also counts the lines skipped below, or failures would name the wrong line.
        for (int number = 1; std::getline(in, text); ++number) {
            const auto start = text.find_first_not_of(" \t");
            if (start == std::string::npos || text[start] == '#') continue;
            // With the indentation gone, "test " here and "|" in Run can be looked for at position
            // 0.
            text.erase(0, start);
            if (text.rfind("test ", 0) == 0) {
                blocks.push_back(Block{path.filename().string(), text.substr(5), {}});
            } else if (!blocks.empty()) {
                // Lines before the first "test" belong to no block and are passed over.
                blocks.back().lines.push_back(Line{number, text});
            }
        }
    }
    return blocks;
}

// Whether the n cells by place from (row, col) all exist.
bool OnScreen(int row, int col, int n) {
    // Cells are counted by place, 80 to a row, so a run may go on into the next row: 4 cells from
    // row 0, column 78 are places 78 to 81. Only the whole run has to lie on the screen.
    const long first = long{row} * 80 + col;
    return n >= 1 && first >= 0 && first + n <= kScreenCells;
}

// Gives -1 for anything but a hex digit, which callers must test before they combine digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one token: a quoted string with escapes, or a word.
bool NextToken(std::istringstream& in, std::string& token) {
    // False means that no token was left, that a quote was not closed or that a \x escape lacks a
    // digit; the token may then hold part of the text.
    token.clear();
    in >> std::ws;
    if (in.peek() != '"') return static_cast<bool>(in >> token);
    in.get();
    // An int keeps the end of the line apart from a byte 0xFF.
    for (int c; (c = in.get()) != EOF;) {
        if (c == '"') return true;
        if (c != '\\') {
            token += static_cast<char>(c);
            continue;
        }
        // A backslash at the very end reads EOF here. Whatever the default case then appends does
        // not matter, since the next get ends the loop and the token is refused.
        const int e = in.get();
        switch (e) {
            case 'n':
                token += '\n';
                break;
            case 'r':
                token += '\r';
                break;
            case 't':
                token += '\t';
                break;
            case 'e':
                token += '\x1b';
                break;
            // Takes the one digit only: \012 is a NUL followed by the characters 12.
            case '0':
                token += '\0';
                break;
            // Takes exactly two digits, where C would take as many as follow: \x41B is the two
            // bytes AB. The digits are read in separate statements so that the high one comes
            // first.
            case 'x': {
                const int hi = HexValue(static_cast<char>(in.get()));
                const int lo = HexValue(static_cast<char>(in.get()));
                if (hi < 0 || lo < 0) return false;
                token += static_cast<char>(hi * 16 + lo);
                break;
            }
            default:
                token += static_cast<char>(e);
                break;
        }
    }
    return false;  // no closing quote
}

// BF0000 gives 191, 0, 0. The target is written only once all six digits are good.
bool ParseRgb(const std::string& text, Rgb& rgb) {
    if (text.size() != 6) return false;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if ((v[i] = HexValue(text[i])) < 0) return false;
    }
    rgb = Rgb{static_cast<int16_t>(v[0] * 16 + v[1]), static_cast<int16_t>(v[2] * 16 + v[3]),
              static_cast<int16_t>(v[4] * 16 + v[5])};
    return true;
}

// Takes exactly 16 characters, such as 41/FFFFFF/000000, with the slashes at 2 and 9. After a
// false return the cell may be partly filled, so callers drop it.
bool ParseCell(const std::string& text, Cell& cell) {
    if (text.size() != 16 || text[2] != '/' || text[9] != '/') return false;
    const int hi = HexValue(text[0]);
    const int lo = HexValue(text[1]);
    if (hi < 0 || lo < 0) return false;
    cell.ch = static_cast<uint8_t>(hi * 16 + lo);
    return ParseRgb(text.substr(3, 6), cell.fg) && ParseRgb(text.substr(10, 6), cell.bg);
}

std::string ScreenText() {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r)
        out += "  " + std::to_string(r) + ": " + Quoted(RowBytes(r)) + "\n";
    return out;
}

// Lists calls with the "| " that a fixture puts before them, and says so when there are none.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += "    | " + l + "\n";
    return out.empty() ? "    (none)\n" : out;
}

// Plays one block against the global terminal, screen and call log. It keeps a reference to the
// block, which must outlive it.
class Runner {
public:
    explicit Runner(const Block& block) : block_(block) {}

    void Run() {
        FreshScreen();
        for (size_t i = 0; i < block_.lines.size(); ++i) {
            // Set before the line runs, since Fail reports this line. While ?calls takes in the
            // lines after it, this stays on the ?calls line.
            at_ = block_.lines[i];
            std::istringstream in(at_.text);
            std::string verb;
            in >> verb;
            // Handled here and not in Step because it uses up the "|" lines that follow and so has
            // to move i.
            if (verb == "?calls") {
                std::string prefix;
                // The result is not needed: without a prefix the string stays empty, which selects
                // the same calls as *.
                NextToken(in, prefix);
                std::vector<std::string> expected;
                while (i + 1 < block_.lines.size() && block_.lines[i + 1].text.rfind("|", 0) == 0) {
                    const std::string& l = block_.lines[++i].text;
                    // Drops the "| "; a bare "|" expects an empty string.
                    expected.push_back(l.size() > 2 ? l.substr(2) : "");
                }
                CheckCalls(prefix, expected);
            } else if (!Step(verb, in)) {
                // The failure does not stop the block; the lines after it still run.
                Fail("cannot read this line");
            }
        }
    }

private:
    void Fail(const std::string& what) {
        // Names the fixture file and its line as the place of the failure, not this source file.
        ADD_FAILURE_AT(block_.file.c_str(), at_.number) << at_.text << "\n" << what;
    }

    template <typename... T>
    bool Ints(std::istringstream& in, T&... values) {
        // The fold reads the values from left to right and is false if any of them cannot be read.
        return static_cast<bool>((in >> ... >> values));
    }

    // Returns false only for a line that cannot be read. A check that does not hold calls Fail
    // itself and returns true, so it is reported once.
    bool Step(const std::string& verb, std::istringstream& in) {
        TerminalState& t = g_terminal;
        std::string a, b;
        int x = 0, y = 0, z = 0, w = 0;
        HWND window = RecordingWindow();
        // Checks leave the log alone, so several can look at the calls of one action, and so do
        // the setup verbs listed here. A reset is not among them and empties it.
        if (verb[0] != '?' && verb != "cursor" && verb != "colours" && verb != "modes" &&
            verb != "set" && verb != "letters") {
            Recording().calls.clear();
        }
        if (verb == "reset") {
            FreshScreen();
        } else if (verb == "letters") {
            LetterRows();
        } else if (verb == "cursor") {
            if (!Ints(in, x, y)) return false;
            t.cursorRow = static_cast<int16_t>(x);
            t.cursorCol = static_cast<int16_t>(y);
        } else if (verb == "colours") {
            if (!NextToken(in, a) || !NextToken(in, b) || !ParseRgb(a, t.fg) ||
                !ParseRgb(b, t.bg)) {
                return false;
            }
        } else if (verb == "modes") {
            if (!Ints(in, x, y)) return false;
            t.fgMode = static_cast<int16_t>(x);
            t.bgMode = static_cast<int16_t>(y);
        } else if (verb == "set") {
            Cell cell;
            if (!Ints(in, x, y) || !OnScreen(x, y, 1) || !NextToken(in, a) || !ParseCell(a, cell)) {
                return false;
            }
            // OnScreen has passed the place, so the index is within the grid. A column of 80 or
            // more lands in a later row.
            g_screen.cells[x * 80 + y] = cell;
        } else if (verb == "push" || verb == "esc" || verb == "put") {
            // put hands over a length, so a \0 among its bytes counts like the others; push and
            // esc pass only a pointer. The length must fit in 16 bits.
            if (!NextToken(in, a)) return false;
            if (verb == "push") InterpretLine(window, a.c_str());
            // Kept until the next esc, so ?count may come after other lines.
            if (verb == "esc") count_ = ParseEscSequence(window, a.c_str());
            if (verb == "put") PutText(window, a.data(), static_cast<int16_t>(a.size()));
        } else if (verb == "insert" || verb == "delete" || verb == "attr" || verb == "colour") {
            if (!Ints(in, x)) return false;
            // Larger numbers wrap to 16 bits: 40000 becomes -25536.
            const auto n = static_cast<int16_t>(x);
            if (verb == "insert") InsertLines(window, n);
            if (verb == "delete") DeleteLines(window, n);
            if (verb == "attr") ApplyAttribute(n);
            if (verb == "colour") ApplyColour(n);
        } else if (verb == "repaint") {
            RepaintScreen(window);
        } else if (verb == "clear") {
            ClearScreen(window);
        } else if (verb == "?cursor") {
            if (!Ints(in, x, y)) return false;
            if (t.cursorRow != x || t.cursorCol != y) {
                Fail("expected cursor " + std::to_string(x) + " " + std::to_string(y) +
                     "\n  actual cursor " + std::to_string(t.cursorRow) + " " +
                     std::to_string(t.cursorCol));
            }
        } else if (verb == "?colours") {
            if (!NextToken(in, a) || !NextToken(in, b)) return false;
            // Compared as text, so a fixture must write the digits in upper case, as RgbText does,
            // though ParseRgb takes either.
            const std::string actual = RgbText(t.fg) + " " + RgbText(t.bg);
            if (actual != a + " " + b)
                Fail("expected colours " + a + " " + b + "\n  actual colours " + actual);
        } else if (verb == "?modes") {
            if (!Ints(in, x, y)) return false;
            if (t.fgMode != x || t.bgMode != y) {
                Fail("actual modes " + std::to_string(t.fgMode) + " " + std::to_string(t.bgMode));
            }
        } else if (verb == "?saved") {
            if (!Ints(in, x, y, z, w)) return false;
            if (t.savedRow != x || t.savedCol != y || t.savedFgMode != z || t.savedBgMode != w) {
                Fail("actual saved " + std::to_string(t.savedRow) + " " +
                     std::to_string(t.savedCol) + " " + std::to_string(t.savedFgMode) + " " +
                     std::to_string(t.savedBgMode));
            }
        } else if (verb == "?count") {
            if (!Ints(in, x)) return false;
            if (count_ != x) Fail("actual count " + std::to_string(count_));
        } else if (verb == "?row") {
            if (!Ints(in, x) || x < 0 || x >= kScreenRows || !NextToken(in, a)) return false;
            // Only the expected bytes are trimmed here; RowBytes has to give its row without
            // trailing spaces.
            while (!a.empty() && a.back() == ' ')
                a.pop_back();
            if (RowBytes(x) != a) {
                Fail("expected row " + std::to_string(x) + ": " + Quoted(a) + "\n  actual row " +
                     std::to_string(x) + ": " + Quoted(RowBytes(x)) + "\nactual screen:\n" +
                     ScreenText());
            }
        } else if (verb == "?cell" || verb == "?cells") {
            // Stays 1 for ?cell, which has no count to read.
            int n = 1;
            if (!Ints(in, x, y) || (verb == "?cells" && !Ints(in, n)) || !OnScreen(x, y, n) ||
                !NextToken(in, a)) {
                return false;
            }
            Cell expected;
            if (!ParseCell(a, expected)) return false;
            for (int i = 0; i < n; ++i) {
                // Runs on past the row's end: 4 cells from row 2, column 78 are places 238 to 241,
                // and the last two are reported as row 3, columns 0 and 1.
                const int place = x * 80 + y + i;
                const Cell& actual = g_screen.cells[place];
                if (!(actual == expected)) {
                    Fail("cell " + std::to_string(place / 80) + " " + std::to_string(place % 80) +
                         "\n  expected " + a + "\n  actual   " + CellText(actual) + "\n  row " +
                         std::to_string(place / 80) + ": " + Quoted(RowBytes(place / 80)));
                    // One wrong cell is enough; going on could give a failure for each of the N.
                    break;
                }
            }
        } else {
            return false;
        }
        return true;
    }

    void CheckCalls(const std::string& prefix, const std::vector<std::string>& expected) {
        // The lists must agree in order and number, so ?calls with a prefix and no "|" lines
        // states that no such call was made.
        const auto actual = RecordedCalls(prefix == "*" ? "" : prefix);
        if (actual != expected) {
            Fail("expected calls:\n" + Joined(expected) + "  actual calls:\n" + Joined(actual));
        }
    }

    const Block& block_;
    Line at_{};
    // A value that differs from the 0 of a sequence not recognised, for a ?count before any esc.
    int count_ = -1;
};

// gtest names a failing block by this, not by the bytes of the record.
void PrintTo(const Block& block, std::ostream* out) {
    *out << block.file << ": " << block.name;
}

class Fixture : public ::testing::TestWithParam<Block> {};

TEST_P(Fixture, Transcript) {
    Runner(GetParam()).Run();
}

// gtest allows only letters, digits and underscores in these names, so a block "line end" in
// a.fixture becomes a_line_end. They must also be unique: two blocks of a file may not differ in
// punctuation alone.
std::string BlockName(const ::testing::TestParamInfo<Block>& info) {
    std::string name = info.param.file.substr(0, info.param.file.find('.')) + "_" + info.param.name;
    for (char& c : name) {
        // isalnum is undefined for negative values, which a plain char may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// The fixtures are read while gtest registers its tests, before any of them runs, and each block
// becomes a test of its own.
INSTANTIATE_TEST_SUITE_P(Data, Fixture, ::testing::ValuesIn(LoadBlocks()), BlockName);

}  // namespace
