#include "playback/seek.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "playback/player_state.h"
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
    if (g_timeline == nullptr) {
        *status = 1;
        return "--from and --to need a file that can be read again, not a pipe";
    }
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
