#include "export/cast_export.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "export/output_file.h"
#include "playback/clocked_play.h"
#include "playback/player_state.h"
#include "screen/screen_model.h"
#include "text/escape.h"
#include "tty/tty_render.h"

namespace {

// What the terminal player sends when it starts (less the alternate screen,
// which a recording has no use for) and when it ends.
constexpr char kStart[] = "\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kEnd[] = "\x1b[0m\x1b[?7h\x1b[?25h";

bool Event(OutputFile& out, int64_t micros, const std::string& data) {
    char time[32];
    std::snprintf(time, sizeof time, "[%lld.%06lld, \"o\", ",
                  static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    const std::string line = time + JsonString(data) + "]\n";
    return WriteOutput(out, line.data(), line.size());
}

}  // namespace

bool WriteCast(TextStream* input, const CastOptions& o, OutputFile& out, CastResult* result) {
    StartHeadlessScreen();

    char header[160];
    std::snprintf(header, sizeof header,
                  "{\"version\": 2, \"width\": %d, \"height\": %d, \"timestamp\": %lld, "
                  "\"env\": {\"TERM\": \"xterm-256color\"}, \"title\": ",
                  kScreenCols, kScreenRows, static_cast<long long>(std::time(nullptr)));
    const std::string head = header + JsonString(o.title) + "}\n";
    if (!WriteOutput(out, head.data(), head.size())) return false;

    ClockedPlay play;
    play.stream = input;
    play.pace = o.pace;
    if (Given(o.from)) {
        while (NextWithin(play, o.from))
            PlayNextLine(play, nullptr, nullptr);
    }
    result->problem = RangeProblemHere(play, o.from, o.to);
    if (!result->problem.empty()) return false;
    StartPicturesHere(play);

    auto view = std::make_unique<TtyView>();
    ResetView(*view, kScreenRows, kScreenCols, true);
    std::string frame = kStart;
    RenderFrame(*view, "", frame);
    long events = 1;
    if (!Event(out, 0, frame)) return false;
    int64_t last = 0;
    while (NextWithin(play, o.to)) {
        PlayNextLine(play, nullptr, nullptr);
        const int64_t at = PlayTime(play, play.line, play.position);
        // Lines that show at the same moment are one change.
        int64_t next = 0;
        if (NextWithin(play, o.to) && NextPlayTime(play, &next) && next == at) continue;
        frame.clear();
        RenderFrame(*view, "", frame);
        if (frame.empty()) continue;
        if (!Event(out, at, frame)) return false;
        ++events;
        last = at;
    }
    // The end, held as the last picture of an animation is: from when the
    // last line shows, as in the other formats, even where it changed nothing.
    last = std::max(last, PlayTime(play, play.line, play.position));
    const int64_t end = last + std::max<int64_t>(o.endHoldMicros, 0);
    if (!Event(out, end, kEnd)) return false;
    result->events = events + 1;
    result->lengthMicros = end;
    result->lastLine = play.line;
    return true;
}
