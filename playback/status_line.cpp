/*
 * Builds the status text in two stages: CurrentStatusFacts gathers what player, pacing and
 * timeline know, and FormatStatus lays those facts out within a width. When room runs short the
 * name is shortened first, then name and position are dropped, and only then is the rest cut.
 * Names are measured in columns rather than bytes, which is what Fit works out.
 */
#include "playback/status_line.h"

#include <cstdio>

#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/seek.h"
#include "playback/timeline.h"

namespace {

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The bytes a UTF-8 character starting with lead has; 0 for no lead byte.
size_t ExpectedLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms of ASCII, so they count as no lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Names hold East Asian text beyond ASCII: past U+07FF a character counts
// two columns. What is no character, or a control, shows as one '?'.
std::string Fit(const std::string& text, int width, int* used) {
    std::string out;
    int columns = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        // Takes every continuation byte that follows, even more than the lead asks for, so that a
        // broken sequence becomes one '?': E3 81 before "A" has length 2 instead of 3, and the "A"
        // is still read on its own.
        while (i + length < text.size() &&
               IsContinuation(static_cast<unsigned char>(text[i + length])))
            ++length;
        // C2 80 to C2 9F encode the control characters U+0080 to U+009F.
        const bool c1 =
            lead == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        const bool shown = length == ExpectedLength(lead) && lead >= 0x20 && lead != 0x7F && !c1;
        const int w = shown && length >= 3 ? 2 : 1;
        // A wide character is never split, so the result may be a column short: two of them in
        // width 3 give one character and 2 columns used.
        if (columns + w > width) break;
        if (shown) {
            out.append(text, i, length);
        } else {
            out += '?';
        }
        columns += w;
        i += length;
    }
    if (used != nullptr) *used = columns;
    return out;
}

std::string StateText(const StatusFacts& facts) {
    std::string state = facts.paused    ? "paused"
                        : facts.atEnd   ? "at the end"
                        : facts.endless ? "endless"
                                        : "playing";
    // Paused and at the end hide the endless state in the choice above, so it is added here, as in
    // "paused (endless)".
    if (facts.endless && (facts.paused || facts.atEnd)) state += " (endless)";
    return state;
}

}  // namespace

std::string FitToColumns(const std::string& text, int width, int* columns) {
    return Fit(text, width, columns);
}

std::string FormatMinutes(int64_t micros) {
    // Part seconds are dropped and minutes never roll over into hours: 3,725,000,000 microseconds
    // give "62:05".
    const int64_t seconds = micros < 0 ? 0 : micros / 1'000'000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}

std::string FormatStatus(const StatusFacts& facts, int width) {
    if (width <= 0) return "";
    std::string rest;
    if (facts.line >= 0) {
        rest += "  line " + std::to_string(facts.line);
        if (facts.lines >= 0) rest += " / " + std::to_string(facts.lines);
        rest += "  " + FormatMinutes(facts.atMicros);
        if (facts.totalMicros >= 0) rest += " / " + FormatMinutes(facts.totalMicros);
    }
    char speed[32];
    std::snprintf(speed, sizeof speed, "  %gx  ", facts.speed);
    rest += speed + StateText(facts);
    const std::string position = facts.position.empty() ? "" : " " + facts.position;

    const int restWidth = static_cast<int>(rest.size());
    int nameWidth = 0;
    // The limit is far beyond the length of a name, so nothing is cut and nameWidth is the full
    // width.
    const std::string whole = Fit(facts.name, 1 << 30, &nameWidth);
    const int positionWidth = static_cast<int>(position.size());
    if (nameWidth + positionWidth + restWidth <= width) return whole + position + rest;
    // Shortened, the name ends with "~" so that it is not taken for the whole.
    const int room = width - positionWidth - restWidth - 1;
    // One column is already set aside for the "~". With 7 columns of position and 29 of rest,
    // width 41 leaves room 4 and a shortened name; width 40 leaves 3, and the name and position
    // both go.
    if (room >= 4) {
        std::string name = Fit(facts.name, room, nullptr);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return name + "~" + position + rest;
    }
    // The rest begins with two spaces, with or without a line number, to part it from the name;
    // with no name they are skipped.
    return Fit(rest.substr(2), width, nullptr);
}

StatusFacts CurrentStatusFacts() {
    StatusFacts facts;
    // Negative values mark what is not known, and FormatStatus leaves those parts out: without a
    // timeline only the speed and state follow the name and position.
    facts.line = -1;
    facts.lines = -1;
    facts.atMicros = 0;
    facts.totalMicros = -1;
    facts.speed = g_pacing.speed;
    facts.paused = g_player.paused != 0;
    facts.endless = g_player.endless != 0;
    // "RePlay" can be chosen once the end has been met, and in endless repeat.
    facts.atEnd = !facts.endless && CommandEnabled(kRePlayCommand);
    if (const Timeline* t = PlayerTimeline(); t != nullptr && g_player.file != nullptr) {
        const TimelinePace pace = CurrentPace();
        facts.line = PlayerLine(*t);
        facts.atMicros = LineTime(*t, pace, facts.line);
        // The whole run is known once it is all indexed.
        if (t->complete) {
            facts.lines = TimelineLines(*t);
            facts.totalMicros = TimelineDuration(*t, pace);
            // A seek back from the end leaves "RePlay" as the end left it.
            facts.atEnd = facts.atEnd && facts.line >= facts.lines;
        }
    }
    return facts;
}

std::string SpeedText() {
    char buffer[64];
    if (g_pacing.model == kPaceBaud) {
        std::snprintf(buffer, sizeof buffer, "%gx (%g bytes a second)", g_pacing.speed,
                      BytesPerSecond());
    } else {
        // Lines per tick over the period in microseconds, times 1e6, is lines a second: 2 lines
        // every 100,000 microseconds would show as 20.0.
        std::snprintf(buffer, sizeof buffer, "%gx (%.1f lines a second)", g_pacing.speed,
                      1e6 * kLinesPerTick / static_cast<double>(TickPeriodMicros()));
    }
    return buffer;
}
