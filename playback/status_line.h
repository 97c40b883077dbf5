// The one line that says where playing is: the file, the line, the time,
// the speed and the state. The window's overlay and the terminal's status
// line show the same text.
#pragma once

#include <cstdint>
#include <string>

struct StatusFacts {
    std::string name;      // the file (or the member of an archive) as UTF-8
    std::string position;  // its place in a playlist, "(3/12)"; empty without one
    long line;             // the last line shown, 0 the start string; negative: not known
    long lines;            // the file's last line; negative when not known
    int64_t atMicros;      // when the line shown is shown, from the start
    int64_t totalMicros;   // the whole run; negative when not known
    double speed;
    bool paused;
    bool atEnd;  // the end of the file has been met and nothing more plays
    bool endless;
};

// "NAME (3/12)  line n / N  mm:ss / mm:ss  1.5x  playing", at most width
// characters (a double-width character counts two): the name is shortened
// first (its position stays whole), then the end is cut. Control characters in the name show as
// '?'.
std::string FormatStatus(const StatusFacts& facts, int width);

// The longest start of text that takes at most width columns, with
// control characters (C0, DEL and C1) shown as '?': what may go to a
// terminal or a window as plain text. columns, when given, gets the columns
// it takes.
std::string FitToColumns(const std::string& text, int width, int* columns = nullptr);

// What playback says now: the line and times, the speed and the state;
// the name is left to the front end, which knows how it shows names.
StatusFacts CurrentStatusFacts();

// "mm:ss", with as many minute digits as needed.
std::string FormatMinutes(int64_t micros);

// The speed and what it means for the pace: "2x (72.8 lines a second)" or
// "0.5x (120 bytes a second)".
std::string SpeedText();
