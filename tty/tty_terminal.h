// Taking over the terminal and giving it back: raw mode, the alternate
// screen, the cursor hidden, autowrap off. The terminal is given back on
// every way out: a normal return, and the signals that end the program
// (Ctrl-C from outside, SIGTERM, SIGHUP, a crash), whose handler restores it
// with async-signal-safe calls only and then lets the signal take its course.
// A suspension (SIGTSTP, Ctrl-Z) gives the terminal back until continued.
#pragma once

#include <string>

// Sets the terminal on inFd (keys) and outFd (output) up for playing; false
// with error set when they are not a terminal or cannot be set up.
bool EnterTerminal(int inFd, int outFd, std::string& error);
// Gives the terminal back as it was; does nothing when it is not taken.
void LeaveTerminal();

// The terminal's size in cells; false when it cannot be told.
bool TerminalSize(int fd, int& rows, int& cols);
// Whether the terminal says it takes 24-bit colour (COLORTERM).
bool TerminalHasTrueColour();

// Read end of a pipe that becomes readable when the terminal was resized or
// taken back after a suspension: what it shows is then unknown.
// DrainResizeNotices empties it.
int ResizeNoticeFd();
void DrainResizeNotices();

// Writes all of text to fd, retrying after interruptions; false on an error.
bool WriteFully(int fd, const char* text, size_t length);
