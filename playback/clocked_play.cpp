/*
 * Steps through a text stream with one line held ahead. PeekLine fills that slot, and the
 * functions that need the coming line call it first, so repeated questions read nothing more.
 * PlayNextLine uses the line up and moves line and position on.
 */
#include "playback/clocked_play.h"

#include <cmath>

#include "interpreter/interpret_line.h"
#include "playback/pacing.h"

bool PeekLine(ClockedPlay& p) {
    if (p.next != nullptr) return true;
    p.nextLength = NextTextLine(p.stream, &p.next);
    if (p.nextLength < 0) {
        p.next = nullptr;
        return false;
    }
    p.nextPosition = TextStreamPosition(p.stream);
    return true;
}

int64_t FileTime(const ClockedPlay& p, long line, uint64_t position) {
    if (p.pace.model == kPaceTicks) return static_cast<int64_t>((line + 1) / 2) * p.pace.tickMicros;
    if (p.pace.bytesPerSecond <= 0) return 0;
    // Rounds up so that no line shows before its last byte; the small subtraction keeps
    // floating-point noise from adding a microsecond.
    return static_cast<int64_t>(
        std::ceil(static_cast<double>(position) * 1e6 / p.pace.bytesPerSecond - 1e-6));
}

int64_t PlayTime(const ClockedPlay& p, long line, uint64_t position) {
    return FileTime(p, line - p.startLine, position - p.startPosition);
}

bool NextPlayTime(ClockedPlay& p, int64_t* micros) {
    if (!PeekLine(p)) return false;
    *micros = PlayTime(p, p.line + 1, p.nextPosition);
    return true;
}

bool NextWithin(ClockedPlay& p, const TimelinePosition& limit) {
    if (!PeekLine(p)) return false;
    // A line limit is tested first, so it wins over a time.
    if (limit.line >= 0) return p.line + 1 <= limit.line;
    if (limit.micros >= 0) return FileTime(p, p.line + 1, p.nextPosition) <= limit.micros;
    return true;
}

void PlayNextLine(ClockedPlay& p, HWND window, DrawnSurface* drawn) {
    if (!PeekLine(p)) return;
    if (drawn != nullptr) {
        PlayLineDrawn(*drawn, p.next, static_cast<size_t>(p.nextLength));
    } else {
        InterpretLine(window, p.next, static_cast<size_t>(p.nextLength));
    }
    ++p.line;
    p.position = p.nextPosition;
    // Empties the slot, so the next PeekLine reads on.
    p.next = nullptr;
}

void StartPicturesHere(ClockedPlay& p) {
    p.startLine = p.line;
    p.startPosition = p.position;
}

std::string RangeProblemHere(ClockedPlay& p, const TimelinePosition& from,
                             const TimelinePosition& to) {
    if (!Given(from)) return "";
    const bool atEnd = !PeekLine(p);
    const int64_t last = FileTime(p, p.line, p.position);
    auto past = [&](const TimelinePosition& q) {
        // Until the stream has ended, p.line and last are not yet the file's totals.
        return atEnd && (q.line > p.line || (q.micros >= 0 && q.micros > last));
    };
    if (past(from)) return FromPastEndText(from, p.line, last);
    if (!Given(to) || NextWithin(p, to)) return "";
    return FromNotBeforeToText(from, p.line, to, past(to) ? p.line : -1);
}
