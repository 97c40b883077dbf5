/*
 * Plays an animation once through the interpreter on the global screen model, noting the file
 * offset where each line ended and, if wanted, taking snapshots at intervals. A line is then
 * restored by loading the nearest earlier snapshot and interpreting the lines behind it, and times
 * are worked out from the line number or the offsets. Indexing goes in steps that resume where the
 * last one stopped and puts the global screen back afterwards; restoring leaves its line there on
 * purpose. All reading shares one stream, so each reader repositions it first.
 */
#include "playback/timeline.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

#include "interpreter/interpret_line.h"
#include "platform/backend.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/read_ahead.h"
#include "screen/font_state.h"
#include "screen/repaint.h"

namespace {

// The cell size the timeline draws its surfaces at; a surface is kept in
// cells, so any size would do.
constexpr CellSize kTimelineCell{8, 16};

// What indexing and showing a line borrow from the player while they play
// on the global screen model.
struct Borrowed {
    const PlatformBackend* backend;
    CellSize cellSize;
};

// Nothing gives the loan back by itself: each call needs a GiveBack before the function returns,
// or the program would go on drawing through the borrowed backend and cell size.
Borrowed BorrowForPlaying(const PlatformBackend& backend = DrawnSurfaceBackend()) {
    Borrowed b{&CurrentPlatformBackend(), g_cellSize};
    SetPlatformBackend(&backend);
    g_cellSize = kTimelineCell;
    return b;
}

void GiveBack(const Borrowed& b) {
    SetPlatformBackend(b.backend);
    g_cellSize = b.cellSize;
}

// Whether two cells have the same colours: bytes 2 to 13 of a cell, as two
// words that overlap.
inline bool SameColours(const Cell& a, const Cell& b) {
    // The comparison reads raw bytes, so a changed layout has to stop the build. The second word
    // starts at 6 because 6 + 8 = 14 ends exactly with the cell; memcpy is used as neither start
    // is aligned for a 64-bit word.
    static_assert(sizeof(Cell) == 14 && offsetof(Cell, fg) == 2 && offsetof(Cell, bg) == 8);
    uint64_t x[2];
    uint64_t y[2];
    std::memcpy(&x[0], reinterpret_cast<const char*>(&a) + 2, 8);
    std::memcpy(&x[1], reinterpret_cast<const char*>(&a) + 6, 8);
    std::memcpy(&y[0], reinterpret_cast<const char*>(&b) + 2, 8);
    std::memcpy(&y[1], reinterpret_cast<const char*>(&b) + 6, 8);
    return x[0] == y[0] && x[1] == y[1];
}

// Characters are kept one per cell, colours as stretches of equal cells. s.drawn is not touched;
// the callers fill it.
void Capture(TimelineSnapshot& s, long line) {
    s.line = line;
    s.terminal = g_terminal;
    s.colours.clear();
    const Cell* cells = g_screen.cells;
    for (int p = 0; p < kScreenCells;) {
        int q = p;
        // Cell p is taken without a comparison, so a stretch has at least one cell. If cells 0 to
        // 79 look alike and 80 differs, the stretch is 80 long and the next begins at p = 80.
        do {
            s.bytes[q] = cells[q].ch;
            ++q;
        } while (q < kScreenCells && SameColours(cells[q], cells[p]));
        // A screen of one colour is a single stretch of kScreenCells, which must therefore fit in
        // 16 bits.
        s.colours.push_back(
            TimelineColours{static_cast<uint16_t>(q - p), cells[p].fg, cells[p].bg});
        p = q;
    }
}

// The state after line, as playing left it, with what drawing shows.
std::unique_ptr<TimelineSnapshot> SnapshotNow(long line, DrawnModel* drawing) {
    // Default-initialised (not zeroed): every member is written.
    std::unique_ptr<TimelineSnapshot> s(new TimelineSnapshot);
    Capture(*s, line);
    if (drawing != nullptr) {
        SettleDrawnModel(*drawing);
        s->drawn = std::make_unique<DrawnModel>(*drawing);
    }
    return s;
}

std::unique_ptr<TimelineSnapshot> Copy(const TimelineSnapshot& s) {
    auto copy = std::make_unique<TimelineSnapshot>();
    copy->line = s.line;
    copy->terminal = s.terminal;
    std::memcpy(copy->bytes, s.bytes, sizeof s.bytes);
    copy->colours = s.colours;
    if (s.drawn) copy->drawn = std::make_unique<DrawnModel>(*s.drawn);
    return copy;
}

// The window stands for the model in s and must not be used once that model is gone.
HWND WindowOf(TimelineSnapshot& s) {
    return s.drawn ? DrawnModelWindow(s.drawn.get()) : nullptr;
}

// The reverse of Capture: p runs on from stretch to stretch, so together they must cover the
// screen exactly. The drawn model is left to the caller.
void Load(const TimelineSnapshot& s) {
    g_terminal = s.terminal;
    Cell* cells = g_screen.cells;
    int p = 0;
    for (const TimelineColours& stretch : s.colours) {
        for (const int end = p + stretch.cells; p < end; ++p)
            cells[p] = Cell{s.bytes[p], stretch.fg, stretch.bg};
    }
}

// The screen of start-up and of the headless modes at line 0: reset, then
// the start string, with drawn on a window whose first paint showed it blank.
void StartState(TimelineSnapshot& s, bool drawn) {
    // Pause and endless belong to the player, not to the animation, so they are carried across the
    // reset.
    const int16_t paused = g_player.paused;
    const int16_t endless = g_player.endless;
    ResetScreen();
    g_player.paused = paused;
    g_player.endless = endless;
    if (drawn) {
        s.drawn = std::make_unique<DrawnModel>();
        ClearDrawnModel(*s.drawn, kTimelineCell.width, kTimelineCell.height);
    }
    InterpretLine(WindowOf(s), kStartString);
    Capture(s, 0);
}

// StartState for indexing: the window's surface is drawn into t.drawing.
void StartIndex(Timeline& t) {
    const int16_t paused = g_player.paused;
    const int16_t endless = g_player.endless;
    ResetScreen();
    g_player.paused = paused;
    g_player.endless = endless;
    HWND window = nullptr;
    if (t.keepDrawn) {
        t.drawing = std::make_unique<DrawnModel>();
        ClearDrawnModel(*t.drawing, kTimelineCell.width, kTimelineCell.height);
        window = DrawnModelWindow(t.drawing.get());
    }
    InterpretLine(window, kStartString);
    // t.indexed gets its own copy of the model, since t.drawing changes with the lines to come.
    t.indexed = SnapshotNow(0, t.drawing.get());
}

// A seek throws away what the stream has buffered, so it is spared when the stream already stands
// there.
void Reposition(Timeline& t, uint64_t position) {
    if (TextStreamPosition(t.stream) != position) SeekTextStream(t.stream, position);
}

// The last keyframe at or before line n.
const TimelineSnapshot* KeyframeBefore(const Timeline& t, long n) {
    auto after = std::upper_bound(
        t.keyframes.begin(), t.keyframes.end(), n,
        [](long line, const std::unique_ptr<TimelineSnapshot>& k) { return line < k->line; });
    return after == t.keyframes.begin() ? nullptr : std::prev(after)->get();
}

}  // namespace

TimelinePace CurrentPace() {
    return TimelinePace{g_pacing.model, TickPeriodMicros(), BytesPerSecond()};
}

// The global pacing is set up only for the calculation, so CurrentPace must be read before kept is
// put back.
TimelinePace PaceOf(double tickMs, double speed, long baud) {
    const PacingState kept = g_pacing;
    g_pacing.clock = [] { return int64_t{0}; };  // the settings are wanted, not the time
    ConfigurePacing(tickMs, speed, baud);
    const TimelinePace pace = CurrentPace();
    g_pacing = kept;
    return pace;
}

// The stream takes no lock, so it can be opened beside a player that holds the same file locked.
// On failure t keeps what it had.
bool OpenTimeline(Timeline& t, const std::string& path) {
    TextStream* stream = OpenTextStream(path.c_str());
    if (stream == nullptr) return false;
    TimelineFromStream(t, stream);
    return true;
}

// The bytes are not copied and must stay in place until the timeline is closed.
void TimelineFromMemory(Timeline& t, const uint8_t* data, size_t size) {
    TimelineFromStream(t, TextStreamFromMemory(data, size));
}

// Takes over the stream, which CloseTimeline will close; it must not be the one t already holds,
// as that is closed first.
void TimelineFromStream(Timeline& t, TextStream* stream) {
    CloseTimeline(t);
    t.stream = stream;
    RewindTextStream(stream);
}

// Also works on a timeline without a stream. The choices keepKeyframes and keepDrawn stay as they
// were set.
void CloseTimeline(Timeline& t) {
    CloseTextStream(t.stream);
    t.stream = nullptr;
    t.ends.clear();
    t.keyframes.clear();
    t.indexed.reset();
    t.drawing.reset();
    t.complete = false;
    t.sinceKeyframe = 0;
}

namespace {

// The memory of one snapshot.
size_t SnapshotBytes(const TimelineSnapshot& s) {
    size_t bytes = sizeof s + s.colours.capacity() * sizeof(TimelineColours);
    if (s.drawn) bytes += sizeof(DrawnModel) + s.drawn->palette.capacity() * sizeof(uint64_t);
    return bytes;
}

}  // namespace

// Twice the size of an unpacked screen, and of a surface when those are kept, so the keyframes
// grow in step with the file at a bounded share of it. With 2000 cells of 14 bytes and no surfaces
// it would be 56,000 bytes.
uint64_t KeyframeInterval(const Timeline& t) {
    return 2 * (sizeof(Cell) * kScreenCells + (t.keepDrawn ? sizeof(DrawnSurface) : 0));
}

// Indexes about maxBytes more and returns true once there is nothing left to index, which is also
// the answer without a stream. The limit is checked before each line, so the last one may run over
// it.
bool IndexTimeline(Timeline& t, uint64_t maxBytes) {
    if (t.complete || t.stream == nullptr) return true;
    const std::unique_ptr<TimelineSnapshot> saved = SnapshotNow(0, nullptr);
    // No window is drawn on: the drawing goes straight into the model.
    const Borrowed borrowed = BorrowForPlaying(DrawnModelBackend());

    if (!t.indexed) {
        StartIndex(t);
        t.ends.assign(1, 0);
        if (t.keepKeyframes) t.keyframes.push_back(Copy(*t.indexed));
        t.sinceKeyframe = 0;
    } else {
        // Only the screen and terminal need loading: t.drawing has been kept since the last step.
        Load(*t.indexed);
    }
    TimelineSnapshot& state = *t.indexed;
    HWND window = t.drawing ? DrawnModelWindow(t.drawing.get()) : nullptr;
    const uint64_t interval = KeyframeInterval(t);
    long line = state.line;
    Reposition(t, t.ends.back());
    uint64_t position = t.ends.back();
    const uint64_t start = position;
    const char* text;
    for (int n; position - start < maxBytes;) {
        n = NextTextLine(t.stream, &text);
        // The end of the file and a read error look the same here; either completes the index with
        // the lines met so far.
        if (n < 0) {
            t.complete = true;
            break;
        }
        InterpretLine(window, text, static_cast<size_t>(n));
        ++line;
        // Asked of the stream, not added up from n, because removed CRs count in the offset: "AB",
        // CR, LF gives n = 3 but moves the end by 4.
        const uint64_t end = TextStreamPosition(t.stream);
        t.ends.push_back(end);
        t.sinceKeyframe += end - position;
        position = end;
        if (t.keepKeyframes && t.sinceKeyframe >= interval) {
            t.keyframes.push_back(SnapshotNow(line, t.drawing.get()));
            t.sinceKeyframe = 0;
        }
    }
    // Captured once a step, not once a line: this is where the next step resumes and a possible
    // start for RestoreLine.
    Capture(state, line);
    if (t.drawing && state.drawn) {
        SettleDrawnModel(*t.drawing);
        *state.drawn = *t.drawing;
    }
    if (t.complete) t.drawing.reset();

    GiveBack(borrowed);
    Load(*saved);
    return t.complete;
}

// Goes on in steps of 256 KB, so the index may end well behind line. In a file of 300 lines,
// asking for 500 returns 300.
long IndexTimelineTo(Timeline& t, long line) {
    while (TimelineLines(t) < line && !IndexTimeline(t, 1 << 18)) {
    }
    return std::min(TimelineLines(t), line);
}

long TimelineLines(const Timeline& t) {
    return t.ends.empty() ? 0 : static_cast<long>(t.ends.size()) - 1;
}

int64_t LineTime(const Timeline& t, const TimelinePace& pace, long n) {
    n = std::min(n, TimelineLines(t));
    if (n <= 0) return 0;
    if (pace.model == kPaceTicks) return static_cast<int64_t>((n + 1) / 2) * pace.tickMicros;
    if (pace.bytesPerSecond <= 0) return 0;
    // As the byte clock lets a line through: once every byte has come.
    const double micros =
        static_cast<double>(t.ends[static_cast<size_t>(n)]) * 1e6 / pace.bytesPerSecond;
    // Rounded up so that the last byte has come: 100 bytes at 240 a second give 416,667. The small
    // subtraction keeps a rounding error just above a whole number from adding a microsecond.
    return static_cast<int64_t>(std::ceil(micros - 1e-6));
}

int64_t TimelineDuration(const Timeline& t, const TimelinePace& pace) {
    return LineTime(t, pace, TimelineLines(t));
}

long LineAtTime(const Timeline& t, const TimelinePace& pace, int64_t micros) {
    const long lines = TimelineLines(t);
    if (micros <= 0 || lines == 0) return 0;
    if (pace.model == kPaceTicks) {
        if (pace.tickMicros <= 0) return lines;
        const int64_t ticks = micros / pace.tickMicros;
        return static_cast<long>(std::min<int64_t>(ticks * 2, lines));
    }
    // The times grow with the line: the last line due by micros.
    long low = 0;
    long high = lines;
    while (low < high) {
        // The middle is rounded up because low moves to mid itself; with low 4 and high 5,
        // rounding down would give 4 again and never finish.
        const long mid = low + (high - low + 1) / 2;
        if (LineTime(t, pace, mid) <= micros) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

long LineAtPosition(const Timeline& t, uint64_t position) {
    if (t.ends.empty()) return 0;
    const auto after = std::upper_bound(t.ends.begin(), t.ends.end(), position);
    return static_cast<long>(after - t.ends.begin()) - 1;
}

long PlayerLine(const Timeline& t) {
    if (g_player.file == nullptr) return 0;
    uint64_t position = TextStreamPosition(g_player.file);
    // A held line has been read but is not counted as shown, so its bytes are taken off; the
    // minimum keeps the unsigned position from wrapping below zero.
    if (g_heldLine.holding) position -= std::min<uint64_t>(position, g_heldLine.cost);
    return LineAtPosition(t, position);
}

long RestoreLine(Timeline& t, long n, DrawnSurface* drawn) {
    n = IndexTimelineTo(t, std::max(n, 0L));
    const TimelineSnapshot* from = KeyframeBefore(t, n);
    if (t.indexed && t.indexed->line <= n && (from == nullptr || t.indexed->line > from->line))
        from = t.indexed.get();
    std::unique_ptr<TimelineSnapshot> start;
    if (from == nullptr || (drawn != nullptr && !from->drawn)) {
        // Without keyframes, or without the surface wanted: from the start.
        start = std::make_unique<TimelineSnapshot>();
        const Borrowed borrowed = BorrowForPlaying(DrawnModelBackend());
        StartState(*start, drawn != nullptr);
        GiveBack(borrowed);
        from = start.get();
    }

    Load(*from);
    if (from->line < n && t.stream != nullptr) {
        // The lines from there are drawn as indexing draws them, into a model.
        std::unique_ptr<DrawnModel> model;
        // Drawn on a copy, so that the snapshot still shows its own line afterwards.
        if (drawn != nullptr) model = std::make_unique<DrawnModel>(*from->drawn);
        const Borrowed borrowed = BorrowForPlaying(DrawnModelBackend());
        HWND window = model ? DrawnModelWindow(model.get()) : nullptr;
        Reposition(t, t.ends[static_cast<size_t>(from->line)]);
        const char* text;
        for (long line = from->line; line < n; ++line) {
            const int count = NextTextLine(t.stream, &text);
            if (count < 0) break;
            InterpretLine(window, text, static_cast<size_t>(count));
        }
        GiveBack(borrowed);
        if (model) CopyDrawnModel(*model, *drawn);
    } else if (drawn != nullptr) {
        // from->drawn is set here, since a start without a surface was replaced above.
        CopyDrawnModel(*from->drawn, *drawn);
    }
    return n;
}

// The lines on the way are drawn off the window, which is painted once with the result.
long ShowLine(Timeline& t, HWND window, long n) {
    if (window == nullptr) return RestoreLine(t, n, nullptr);
    auto drawn = std::make_unique<DrawnSurface>();
    n = RestoreLine(t, n, drawn.get());
    PaintDrawnSurface(window, *drawn);
    return n;
}

// ShowLine comes first because it indexes as far as needed and limits n, which makes ends[n]
// valid. The player's own file then goes to the end of line n, so its next read is line n + 1. The
// held line and the pacing belong to the old place and are dropped, and metEnd is cleared so that
// playing can go on from there.
long SeekPlayer(Timeline& t, HWND window, long n) {
    n = ShowLine(t, window, n);
    if (g_player.file != nullptr && !t.ends.empty())
        SeekTextStream(g_player.file, t.ends[static_cast<size_t>(n)]);
    g_player.linesRead = n;
    ForgetHeldLine();
    RestartPacing();
    g_player.metEnd = 0;
    return n;
}

long SetPlayerRange(Timeline& t, HWND window, const TimelinePosition& from,
                    const TimelinePosition& to) {
    const TimelinePace pace = CurrentPace();
    if (Given(to)) {
        const long last = ResolvePosition(t, pace, to);
        g_player.stops = kStopAtPosition;
        // The stop is a file offset, the end of the last line to play, not a line number.
        g_player.stopAt = t.ends.empty() ? 0 : t.ends[static_cast<size_t>(last)];
    }
    if (!Given(from)) return PlayerLine(t);
    return SeekPlayer(t, window, ResolvePosition(t, pace, from));
}

// Continues from whatever the global screen holds and leaves this line's result there, so lines
// must be given in order.
void PlayLineDrawn(DrawnSurface& drawn, const char* line, size_t length) {
    const Borrowed borrowed = BorrowForPlaying();
    InterpretLine(DrawnWindow(&drawn), line, length);
    GiveBack(borrowed);
}

// Takes a line ("120") or a time ("1:30", "1:30.5"); *position is written only on success. Seconds
// need two digits, so "1:5" is refused.
bool ParseTimelinePosition(const char* text, TimelinePosition* position) {
    const std::string s = text;
    if (s.empty() || s.size() > 20) return false;
    const size_t colon = s.find(':');
    // A part of digits only, whose number fits (20 digits do not).
    auto number = [](const std::string& part, int64_t* value) {
        // from_chars alone would accept a minus sign, hence the check for digits first.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
        const auto [end, problem] = std::from_chars(part.data(), part.data() + part.size(), *value);
        return problem == std::errc() && end == part.data() + part.size();
    };
    if (colon == std::string::npos) {
        int64_t line;
        if (!number(s, &line) || line > std::numeric_limits<long>::max()) return false;
        *position = TimelinePosition{static_cast<long>(line), -1};
        return true;
    }
    const std::string minutesText = s.substr(0, colon);
    std::string secondsText = s.substr(colon + 1);
    std::string fraction;
    const size_t point = secondsText.find('.');
    if (point != std::string::npos) {
        fraction = secondsText.substr(point + 1);
        secondsText = secondsText.substr(0, point);
        if (fraction.empty() || fraction.size() > 3) return false;
        // Padded to milliseconds: "1:02.5" becomes 500 ms, in all 62,500,000 microseconds.
        while (fraction.size() < 3)
            fraction += '0';
    }
    int64_t minutes, seconds, millis = 0;
    // Nine digits of minutes come to about 6e16 microseconds, which still fits in 64 bits.
    if (minutesText.size() > 9 || !number(minutesText, &minutes) || secondsText.size() != 2 ||
        !number(secondsText, &seconds) || seconds > 59 ||
        (!fraction.empty() && !number(fraction, &millis)))
        return false;
    *position = TimelinePosition{-1, ((minutes * 60 + seconds) * 1000 + millis) * 1000};
    return true;
}

long ResolvePosition(Timeline& t, const TimelinePace& pace, const TimelinePosition& p) {
    if (p.line >= 0) return IndexTimelineTo(t, p.line);
    if (p.micros < 0) return 0;
    // Goes on while the duration only equals the time, since further lines may be due at that same
    // moment.
    while (!t.complete && TimelineDuration(t, pace) <= p.micros)
        IndexTimeline(t, 1 << 18);
    return LineAtTime(t, pace, p.micros);
}

// Writes times in the form ParseTimelinePosition reads, cut to milliseconds: 62,500,000 gives
// "1:02.500".
std::string PositionText(const TimelinePosition& p) {
    if (p.line >= 0) return std::to_string(p.line);
    const int64_t millis = std::max<int64_t>(p.micros, 0) / 1000;
    char text[48];
    if (millis % 1000 == 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(millis / 60000),
                      static_cast<long long>(millis / 1000 % 60));
    } else {
        std::snprintf(
            text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(millis / 60000),
            static_cast<long long>(millis / 1000 % 60), static_cast<long long>(millis % 1000));
    }
    return text;
}

std::string FromPastEndText(const TimelinePosition& from, long lastLine, int64_t lastMicros) {
    TimelinePosition end;
    end.micros = lastMicros / 1000 * 1000;
    return "--from " + PositionText(from) + " is past the end of the file (line " +
           std::to_string(lastLine) + ", at " + PositionText(end) + ")";
}

std::string FromNotBeforeToText(const TimelinePosition& from, long fromLine,
                                const TimelinePosition& to, long lastLine) {
    std::string text = "--from " + PositionText(from) + " is not before --to " + PositionText(to);
    std::string why;
    if (fromLine >= 0 && from.line < 0) why = "--from is line " + std::to_string(fromLine);
    if (lastLine >= 0)
        why += (why.empty() ? "" : "; ") + ("the file ends at line " + std::to_string(lastLine));
    return why.empty() ? text : text + " (" + why + ")";
}

std::string RangeProblem(Timeline& t, const TimelinePace& pace, const TimelinePosition& from,
                         const TimelinePosition& to) {
    if (!Given(from)) return "";
    // Resolving has to come before the check of t.complete: it indexes as far as from needs, and
    // only a complete index can show that from lies behind the end.
    const long fromLine = ResolvePosition(t, pace, from);
    const bool pastEnd =
        t.complete && (from.line > TimelineLines(t) ||
                       (from.micros >= 0 && from.micros > TimelineDuration(t, pace)));
    if (pastEnd) return FromPastEndText(from, TimelineLines(t), TimelineDuration(t, pace));
    if (!Given(to) || fromLine < ResolvePosition(t, pace, to)) return "";
    // Checked after to was resolved, as that may have completed the index. Two times that fall on
    // the same line are a problem too, because nothing would play between them.
    const bool toPastEnd =
        t.complete &&
        (to.line > TimelineLines(t) || (to.micros >= 0 && to.micros > TimelineDuration(t, pace)));
    return FromNotBeforeToText(from, fromLine, to, toPastEnd ? TimelineLines(t) : -1);
}

size_t TimelineBytes(const Timeline& t) {
    // Capacities, not sizes, as they are what the vectors hold in memory. The working model in
    // t.drawing is not included.
    size_t bytes = t.ends.capacity() * sizeof(uint64_t);
    for (const auto& k : t.keyframes)
        bytes += SnapshotBytes(*k);
    if (t.indexed) bytes += SnapshotBytes(*t.indexed);
    return bytes;
}
