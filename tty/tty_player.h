// The player as the terminal drives it: the same line pump and playback
// commands as the window, paced by ticks or by the byte rate, with the
// commands' states (CommandEnabled) deciding which keys do something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "playback/text_stream.h"
#include "tty/tty_render.h"

// The byte-rate model's read-ahead is playback's (g_heldLine).
struct TtyPlayer {
    bool quit;
    bool suspend;      // Ctrl-Z was pressed
    int16_t keyState;  // where FeedKeys is in an escape sequence
    char csi[16];      // the parameters of the control sequence being read
    int16_t csiLength;
    std::string message;  // shown briefly in the status line
    int64_t messageUntil;
    std::string name;      // the file as the status names it (UTF-8)
    int64_t keyUntil;      // the status shows until then after a key
    unsigned keys;         // keys taken so far, so that a new one is seen at once
    std::string status;    // the status as last made
    int64_t statusSecond;  // the second of the time it shows
    unsigned statusKeys;   // keys when it was made
};

// The status's counts (the line, the time) move on when the second of the
// time shown does, as long as the line stays within its share of the bytes
// sent to the terminal (kLineShareOfScreen): where the screen sends much, the
// clock moves every second; where it sends little, less often. Anything else
// that changes (the state, the speed, a message, a key) shows at once, with
// the counts of the moment.

// How long the status and a key's message show after the key.
inline constexpr int64_t kAfterKeyMicros = 1'500'000;

extern TtyPlayer g_ttyPlayer;

// Takes over file (an open stream, closed by StopTtyPlayer) as start-up does:
// the headless platform with 8 x 16 cells, the screen reset, the start
// string, and the commands' start states. Pacing is left as it is. The
// status names the file by the last part of path until name is set.
void StartTtyPlayer(TextStream* file, const std::string& path);
void StopTtyPlayer();

// Plays what the clock lets through now: the two lines of a due tick, or
// the held lines whose bytes are paid for; then any one-line steps asked for
// while paused. In a playlist the next file starts once the hold after the
// end of the current one has passed (not while paused).
void PlayDueLines();
// How long the loop may wait before PlayDueLines has something to do.
int64_t MicrosUntilNextLine();

// Whether a key was pressed within kAfterKeyMicros.
bool AfterKey();
// The status line's text now: a key's message while it lasts, else the
// status, at most width columns.
std::string TtyStatusText(int width);
// What the terminal's status line shows now in view with mode: the status
// where it shows (its counts as of the second shown), else the note of
// a clipped view. The view follows the cursor first.
std::string TtyLine(TtyView& view, StatusMode mode);
// How long until AfterKey or the message ends, whichever is first; -1 when
// neither is pending.
int64_t MicrosUntilKeyShowEnds();

// Opens the playlist's current file (g_playlist) in place of the one
// playing, or when it does not open the next ones in turn, each once;
// false with why set when none opens.
bool OpenTtyPlaylistFile(std::string& why);
// Next (direction > 0) or previous file of the playlist: the screen cleared
// and reset and the new file played from its start, as in the window.
// Files that do not open are skipped with a note; when none opens, the file
// that played plays again from its start. False then, or when there is no
// such file.
bool StepTtyFile(int direction);
// How the status names a file of the playlist (UTF-8); the name as it is
// until set.
extern std::string (*g_ttyShownName)(const std::string& name);

// One key from the terminal: space, r, e, n, p, q, Ctrl-C, Ctrl-Z, +, -, '.',
// ',', 0 to 9.
void HandleKey(uint8_t key);
// The keys that come as escape sequences and seek: Left / Right 5 s back /
// on, with Shift one line; Home; End.
enum TtyKey : int16_t { kKeyLeft, kKeyRight, kKeyShiftLeft, kKeyShiftRight, kKeyHome, kKeyEnd };
void HandleSeekKey(TtyKey key);
// Bytes read from the terminal: keys, with the escape sequences of cursor
// and function keys read whole (ESC [ ... final byte, ESC O x), so that
// their letters are not taken for commands; those of the seek keys seek.
void FeedKeys(const uint8_t* bytes, size_t count);
