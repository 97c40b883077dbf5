#include "playback/seek.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "interpreter/interpret_line.h"
#include "playback/clocked_play.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/read_ahead.h"
#include "playback/timeline.h"

namespace {

// Closed at exit too, so that its reader is given back however the program
// ends its run.
struct PlayerTimelineHolder {
    std::unique_ptr<Timeline> timeline;
    ~PlayerTimelineHolder() {
        if (timeline != nullptr) CloseTimeline(*timeline);
    }
};

PlayerTimelineHolder g_holder;
std::unique_ptr<Timeline>& g_timeline = g_holder.timeline;

}  // namespace

Timeline* PlayerTimeline() {
    return g_timeline.get();
}

void OpenPlayerTimeline(TextStream* stream, bool drawn) {
    ClosePlayerTimeline();
    if (stream == nullptr) return;
    g_timeline = std::make_unique<Timeline>();
    g_timeline->keepDrawn = drawn;
    TimelineFromStream(*g_timeline, stream);
}

void ClosePlayerTimeline() {
    if (g_timeline == nullptr) return;
    CloseTimeline(*g_timeline);
    g_timeline.reset();
}

bool IndexPlayerTimeline(uint64_t maxBytes) {
    if (g_timeline == nullptr || g_timeline->complete) return true;
    return IndexTimeline(*g_timeline, maxBytes);
}

std::string PlayerRangeProblem(const TimelinePosition& from, const TimelinePosition& to,
                               int* status) {
    *status = 0;
    if (!Given(from) && !Given(to)) return "";
    if (g_timeline == nullptr) return "";
    std::string problem = RangeProblem(*g_timeline, CurrentPace(), from, to);
    if (!problem.empty()) *status = 2;
    return problem;
}

long SeekTarget(SeekKind kind, int amount) {
    Timeline* t = g_timeline.get();
    // While File Change has the file closed there is nothing to seek in.
    if (t == nullptr || g_player.file == nullptr) return -1;
    // Where the player is must be indexed to be known, and most seeks look
    // at the whole run: the rest of the file is indexed now.
    IndexTimeline(*t);
    const TimelinePace pace = CurrentPace();
    const long shown = PlayerLine(*t);
    switch (kind) {
        case kSeekLines:
            return std::clamp(shown + amount, 0L, TimelineLines(*t));
        case kSeekStart:
            return 0;
        case kSeekEnd:
            return TimelineLines(*t);
        case kSeekSeconds: {
            const int64_t at = LineTime(*t, pace, shown) + int64_t{amount} * 1'000'000;
            return LineAtTime(*t, pace, std::max<int64_t>(at, 0));
        }
        case kSeekTenths:
            return LineAtTime(*t, pace, TimelineDuration(*t, pace) * std::clamp(amount, 0, 9) / 10);
    }
    return -1;
}

long SeekBy(HWND window, SeekKind kind, int amount) {
    const long target = SeekTarget(kind, amount);
    if (target < 0) return -1;
    return SeekPlayer(*g_timeline, window, target);
}

long SeekToFraction(HWND window, double fraction) {
    Timeline* t = g_timeline.get();
    if (t == nullptr || g_player.file == nullptr) return -1;
    IndexTimeline(*t);
    const TimelinePace pace = CurrentPace();
    const double at =
        std::clamp(fraction, 0.0, 1.0) * static_cast<double>(TimelineDuration(*t, pace));
    return SeekPlayer(*t, window, LineAtTime(*t, pace, std::llround(at)));
}

namespace {

// The range being read on to, while ReadOnToFrom has not reached from.
struct ReadOnRange {
    bool active = false;
    TimelinePosition from;
    TimelinePosition to;
    long fromLine = -1;  // from as a number of lines, where the pace makes it one
};

ReadOnRange g_readOn;

// The last line that shows at micros on the tick clock, counted from the
// start of the file: lines 2k - 1 and 2k show at k periods.
long LinesByTime(const TimelinePace& pace, int64_t micros) {
    return 2 * static_cast<long>(micros / std::max<int64_t>(pace.tickMicros, 1));
}

ClockedPlay Clock() {
    ClockedPlay clock;
    clock.pace = CurrentPace();
    return clock;
}

// The problem once the player stands after line, or "".
std::string FromNotBeforeTo(long line) {
    const bool atOrAfter = (g_player.stops == kStopAfterLines && line >= g_player.stopLine) ||
                           (g_player.stops == kStopPastPosition &&
                            TextStreamPosition(g_player.file) >= g_player.stopAt);
    return atOrAfter ? FromNotBeforeToText(g_readOn.from, line, g_readOn.to) : "";
}

}  // namespace

void StartReadOnRange(const TimelinePosition& from, const TimelinePosition& to) {
    const TimelinePace pace = CurrentPace();
    g_player.linesRead = 0;
    g_player.stops = kStopNone;
    if (to.line >= 0 || (to.micros >= 0 && pace.model == kPaceTicks)) {
        g_player.stops = kStopAfterLines;
        g_player.stopLine = to.line >= 0 ? to.line : LinesByTime(pace, to.micros);
    } else if (to.micros >= 0) {
        // The last byte position whose time is at most to's.
        const ClockedPlay clock = Clock();
        uint64_t bytes =
            static_cast<uint64_t>(static_cast<double>(to.micros) * pace.bytesPerSecond / 1e6) + 2;
        while (bytes > 0 && FileTime(clock, 0, bytes) > to.micros)
            --bytes;
        g_player.stops = kStopPastPosition;
        g_player.stopAt = bytes;
    }
    g_readOn = ReadOnRange{};
    g_readOn.active = Given(from);
    g_readOn.from = from;
    g_readOn.to = to;
    if (from.line >= 0) g_readOn.fromLine = from.line;
    if (from.micros >= 0 && pace.model == kPaceTicks)
        g_readOn.fromLine = LinesByTime(pace, from.micros);
}

int ReadOnToFrom(HWND window, std::string* problem) {
    if (!g_readOn.active || g_player.file == nullptr) return 1;
    const ClockedPlay clock = Clock();
    char line[kLineBufferSize];
    for (;;) {
        const long played = g_player.linesRead;
        if (g_readOn.fromLine >= 0 && played >= g_readOn.fromLine) break;
        const uint64_t before = TextStreamPosition(g_player.file);
        const int n = ReadTextLine(g_player.file, line);
        if (n == kTextLineLater) return 0;
        if (n < 0) {
            // The end of the file: from is past it, unless it is a time at which
            // the last line shows.
            g_readOn.active = false;
            const int64_t last = FileTime(clock, played, before);
            if (g_readOn.from.micros >= 0 && g_readOn.from.micros <= last) {
                *problem = FromNotBeforeTo(played);
                return problem->empty() ? 1 : 2;
            }
            *problem = FromPastEndText(g_readOn.from, played, last);
            return 2;
        }
        ++g_player.linesRead;
        if (g_readOn.fromLine < 0 &&
            FileTime(clock, played + 1, TextStreamPosition(g_player.file)) > g_readOn.from.micros) {
            // The first line after from, on the byte clock: held until its bytes are paid for.
            std::copy(line, line + n + 1, g_heldLine.line);
            g_heldLine.cost = static_cast<long>(TextStreamPosition(g_player.file) - before);
            g_heldLine.holding = true;
            g_readOn.active = false;
            // From is not before to when that line is not within to.
            const bool past = (g_player.stops == kStopPastPosition &&
                               TextStreamPosition(g_player.file) > g_player.stopAt) ||
                              (g_player.stops == kStopAfterLines && played >= g_player.stopLine);
            *problem = past ? FromNotBeforeToText(g_readOn.from, played, g_readOn.to) : "";
            return problem->empty() ? 1 : 2;
        }
        InterpretLine(window, line);
    }
    const long fromLine = g_player.linesRead;
    *problem = FromNotBeforeTo(fromLine);
    if (problem->empty() && g_player.stops == kStopPastPosition && !g_heldLine.holding) {
        // A --to time on the byte clock: from is before it only if the line
        // after from ends within it. That line is read and held, as the
        // byte-rate model reads ahead.
        const uint64_t before = TextStreamPosition(g_player.file);
        const int n = ReadTextLine(g_player.file, g_heldLine.line);
        if (n == kTextLineLater) return 0;  // from stays reached: this is read again
        if (n >= 0) {
            ++g_player.linesRead;
            g_heldLine.cost = static_cast<long>(TextStreamPosition(g_player.file) - before);
            g_heldLine.holding = true;
            if (TextStreamPosition(g_player.file) > g_player.stopAt)
                *problem = FromNotBeforeToText(g_readOn.from, fromLine, g_readOn.to);
        }
    }
    g_readOn.active = false;
    return problem->empty() ? 1 : 2;
}
