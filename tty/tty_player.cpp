#include "tty/tty_player.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "collection/open_animation.h"
#include "playback/pacing.h"
#include "playback/playback.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/read_ahead.h"
#include "playback/seek.h"
#include "playback/status_line.h"
#include "screen/screen_model.h"

TtyPlayer g_ttyPlayer;
std::string (*g_ttyShownName)(const std::string& name) = nullptr;

namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kEscape = 0x1B;

enum KeyState : int16_t { kPlainKeys, kAfterEscape, kInCsi, kInSs3 };

void Say(const std::string& message) {
    g_ttyPlayer.message = message;
    g_ttyPlayer.messageUntil = g_pacing.clock() + kAfterKeyMicros;
}

// The restarts forget the line held for the old run.
void Restart(LRESULT (*command)(HWND), const char* name) {
    command(nullptr);
    RestartRun();
    Say(name);
}

std::string Shown(const std::string& name) {
    return g_ttyShownName != nullptr ? g_ttyShownName(name) : name;
}

// The status names the playlist's file with its position.
void NameCurrentItem() {
    if (const PlaylistItem* item = CurrentPlaylistItem()) g_ttyPlayer.name = Shown(item->shown);
}

// The file that plays is closed first: the members of one archive share its
// file, which each holds locked while it plays.
bool OpenCurrentItem(std::string& why) {
    const PlaylistItem* item = CurrentPlaylistItem();
    if (item == nullptr) return false;
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    std::string reason;
    TextStream* stream = OpenAnimation(item->path, Lock::Exclusive, &reason);
    if (stream == nullptr) {
        why = OpenErrorText(item->shown, reason);
        return false;
    }
    g_player.file = stream;
    OpenPlayerTimeline(OpenAnimationAgain(item->path), false);
    g_player.path = item->path;
    g_player.title = item->shown;
    return true;
}

}  // namespace

bool OpenTtyPlaylistFile(std::string& why) {
    const size_t n = g_playlist.items.size();
    for (size_t tried = 0; tried < n; ++tried) {
        if (OpenCurrentItem(why)) return true;
        if (tried + 1 < n) std::fprintf(stderr, "vidro: skipped: %s\n", why.c_str());
        g_playlist.current = (g_playlist.current + 1) % n;
    }
    return false;
}

bool StepTtyFile(int direction) {
    const size_t before = g_playlist.current;
    if (!StepPlaylist(direction)) return false;
    std::string why;
    bool opened = false;
    for (size_t tried = 0; tried < g_playlist.items.size() && !opened; ++tried) {
        opened = OpenCurrentItem(why);
        if (!opened && (!StepPlaylist(direction) || g_playlist.current == before)) break;
    }
    if (!opened) {
        // None in that direction opens: the file that played plays again.
        g_playlist.current = before;
        std::string again;
        if (!OpenCurrentItem(again)) why = again;
    }
    RestartAfterFileChange(nullptr);
    ForgetHeldLine();
    RestartPacing();
    NameCurrentItem();
    Say(why.empty() ? g_ttyPlayer.name + " " + PlaylistPosition() : "skipped: " + why);
    return opened;
}

void StartTtyPlayer(TextStream* file, const std::string& path) {
    StartHeadlessScreen();
    g_player.file = file;
    g_player.path = path;
    g_player.title = path;
    g_ttyPlayer.name = path.substr(path.find_last_of('/') + 1);
    // The terminal has no menu, but the commands' states decide which keys
    // work, as a grayed item of the window's menu cannot be chosen.
    SetStartCommandStates(nullptr);
    ForgetHeldLine();
    g_ttyPlayer.quit = false;
    g_ttyPlayer.suspend = false;
    g_ttyPlayer.keyState = kPlainKeys;
    g_ttyPlayer.csiLength = 0;
    g_ttyPlayer.message.clear();
    g_ttyPlayer.messageUntil = 0;
    g_ttyPlayer.keyUntil = 0;
    g_ttyPlayer.keys = 0;
    g_ttyPlayer.status.clear();
    g_ttyPlayer.statusSecond = -1;
    g_ttyPlayer.statusKeys = 0;
    RestartPlaylistItem();
    if (g_playlist.open) NameCurrentItem();
}

void StopTtyPlayer() {
    ClosePlayerTimeline();
    CloseTextStream(g_player.file);
    g_player.file = nullptr;
    ForgetHeldLine();
}

void PlayDueLines() {
    if (g_pacing.model == kPaceTicks) {
        if (TakeTick()) {
            for (int i = 0; i < kLinesPerTick; ++i)
                PumpLine(nullptr);
        }
    } else {
        PlayLetThroughLines(nullptr);
    }
    if (g_playlist.open && g_player.paused == 0 && PlaylistHoldPassed(g_pacing.clock()))
        StepTtyFile(+1);
    // A step while paused: one line now, whatever the clock says.
    while (g_player.paused != 0 && TakeStep())
        PlayOneLine(nullptr);
    if (g_player.paused == 0) g_pacing.steps = 0;
}

int64_t MicrosUntilNextLine() {
    if (g_pacing.model == kPaceBaud && g_player.paused == 0 && g_heldLine.holding) {
        return MicrosUntilHeldLine();
    }
    if (g_pacing.model == kPaceTicks) return MicrosUntilDue(0);
    // Nothing held: paused, or the end of the file. Looked at again a tick later.
    return TickPeriodMicros();
}

bool AfterKey() {
    return g_ttyPlayer.keys > 0 && g_pacing.clock() < g_ttyPlayer.keyUntil;
}

namespace {

bool MessageShows() {
    return !g_ttyPlayer.message.empty() && g_pacing.clock() < g_ttyPlayer.messageUntil;
}

std::string StatusOf(const StatusFacts& facts, int width) {
    if (MessageShows()) return FitToColumns(g_ttyPlayer.message, width);
    StatusFacts named = facts;
    named.name = g_ttyPlayer.name;
    named.position = PlaylistPosition();
    return FormatStatus(named, width);
}

}  // namespace

std::string TtyStatusText(int width) {
    return StatusOf(CurrentStatusFacts(), width);
}

namespace {

// text with every run of digits as one '#'.
std::string WithoutCounts(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const bool digit = std::isdigit(static_cast<unsigned char>(ch)) != 0;
        if (!digit) {
            out += ch;
        } else if (out.empty() || out.back() != '#') {
            out += '#';
        }
    }
    return out;
}

// Whether a and b differ in their numbers only: the line and the time moved
// on, nothing else changed (the state, the speed, a message).
bool OnlyCountsDiffer(const std::string& a, const std::string& b) {
    return WithoutCounts(a) == WithoutCounts(b);
}

}  // namespace

std::string TtyLine(TtyView& view, StatusMode mode) {
    TtyPlayer& p = g_ttyPlayer;
    const StatusFacts facts = CurrentStatusFacts();
    const int64_t second = facts.atMicros / 1'000'000;
    std::string status = StatusOf(facts, view.cols);
    // The counts move on with the second shown while the line's share of
    // the bytes allows; anything else, and a key, shows at once.
    const bool countsDue = second != p.statusSecond && LineAffordable(view);
    if (countsDue || p.statusKeys != p.keys || !OnlyCountsDiffer(status, p.status)) {
        p.status = std::move(status);
        p.statusSecond = second;
        p.statusKeys = p.keys;
    }
    FollowCursor(view);
    return LineText(view, mode, AfterKey(), p.status);
}

int64_t MicrosUntilKeyShowEnds() {
    const int64_t now = g_pacing.clock();
    int64_t until = -1;
    for (int64_t end : {g_ttyPlayer.keyUntil, g_ttyPlayer.messageUntil}) {
        if (end > now && (until < 0 || end - now < until)) until = end - now;
    }
    return until;
}

namespace {

// Any key shows the status for a moment.
void NoteKey() {
    g_ttyPlayer.keyUntil = g_pacing.clock() + kAfterKeyMicros;
    ++g_ttyPlayer.keys;
    // The message of the key before gives way: this key shows the status,
    // or a message of its own.
    g_ttyPlayer.message.clear();
    g_ttyPlayer.messageUntil = 0;
}

}  // namespace

void HandleKey(uint8_t key) {
    NoteKey();
    switch (key) {
        case ' ':
            if (g_player.paused != 0) {
                ContinuePlayback(nullptr);
                RestartPacing();
                Say("Continue");
            } else {
                PausePlayback(nullptr);
                Say("Pause");
            }
            break;
        case 'r':
        case 'R':
            if (CommandEnabled(kRePlayCommand)) {
                Restart(RePlay, "RePlay");
            } else {
                Say("RePlay: available at the end of the file or in endless repeat");
            }
            break;
        case 'e':
        case 'E':
            if (CommandEnabled(kEndresCommand)) {
                Restart(Endres, "Endres");
            } else {
                Say("Endres: endless repeat is on");
            }
            break;
        case 'n':
        case 'N':
        case 'p':
        case 'P': {
            const int direction = key == 'n' || key == 'N' ? +1 : -1;
            if (!g_playlist.open) {
                Say("n / p: next / previous file of a playlist");
            } else if (!PlaylistCanStep(direction)) {
                Say(direction > 0 ? "this is the last file (--loop goes round)"
                                  : "this is the first file (--loop goes round)");
            } else {
                StepTtyFile(direction);
            }
            break;
        }
        case '+':
        case '=':
            StepSpeed(+1);
            Say("speed " + SpeedText());
            break;
        case '-':
        case '_':
            StepSpeed(-1);
            Say("speed " + SpeedText());
            break;
        case '.':
            if (g_player.paused != 0) {
                RequestStep();
            } else {
                Say("'.' plays one line while paused (space pauses)");
            }
            break;
        case ',':
            if (g_player.paused != 0) {
                SeekBy(nullptr, kSeekLines, -1);
            } else {
                Say("',' goes one line back while paused (space pauses)");
            }
            break;
        case 'q':
        case 'Q':
        case kCtrlC:
            g_ttyPlayer.quit = true;
            break;
        case kCtrlZ:
            g_ttyPlayer.suspend = true;
            break;
        default:
            if (key >= '0' && key <= '9') SeekBy(nullptr, kSeekTenths, key - '0');
            break;
    }
}

void HandleSeekKey(TtyKey key) {
    NoteKey();
    switch (key) {
        case kKeyLeft:
            SeekBy(nullptr, kSeekSeconds, -kSeekStepSeconds);
            break;
        case kKeyRight:
            SeekBy(nullptr, kSeekSeconds, kSeekStepSeconds);
            break;
        case kKeyShiftLeft:
            SeekBy(nullptr, kSeekLines, -1);
            break;
        case kKeyShiftRight:
            SeekBy(nullptr, kSeekLines, 1);
            break;
        case kKeyHome:
            SeekBy(nullptr, kSeekStart, 0);
            break;
        case kKeyEnd:
            SeekBy(nullptr, kSeekEnd, 0);
            break;
    }
}

namespace {

// The key a control sequence (ESC [ parameters final) or an SS3 sequence
// (ESC O final, parameters empty) names; -1 for one that does not seek.
int SequenceKey(const std::string& parameters, char final) {
    const bool shift = parameters == "1;2";
    switch (final) {
        case 'D':
            return shift ? kKeyShiftLeft : parameters.empty() || parameters == "1" ? kKeyLeft : -1;
        case 'C':
            return shift                                     ? kKeyShiftRight
                   : parameters.empty() || parameters == "1" ? kKeyRight
                                                             : -1;
        case 'H':
            return parameters.empty() || parameters == "1" ? kKeyHome : -1;
        case 'F':
            return parameters.empty() || parameters == "1" ? kKeyEnd : -1;
        case '~':
            if (parameters == "1" || parameters == "7") return kKeyHome;
            if (parameters == "4" || parameters == "8") return kKeyEnd;
            return -1;
        default:
            return -1;
    }
}

void SequenceEnded(const std::string& parameters, char final) {
    const int key = SequenceKey(parameters, final);
    if (key >= 0) {
        HandleSeekKey(static_cast<TtyKey>(key));
    } else {
        NoteKey();  // another key: it shows the status and does nothing else
    }
}

}  // namespace

void FeedKeys(const uint8_t* bytes, size_t count) {
    int16_t& state = g_ttyPlayer.keyState;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (state) {
            case kAfterEscape:
                if (b == '[') {
                    state = kInCsi;
                    g_ttyPlayer.csiLength = 0;
                    break;
                }
                if (b == 'O') {
                    state = kInSs3;
                    break;
                }
                state = kPlainKeys;  // a lone Escape: the byte is a key of its own
                [[fallthrough]];
            case kPlainKeys:
                if (b == kEscape) {
                    state = kAfterEscape;
                } else {
                    HandleKey(b);
                }
                break;
            case kInCsi:
                if (b >= 0x40 && b <= 0x7E) {
                    state = kPlainKeys;
                    SequenceEnded(
                        std::string(g_ttyPlayer.csi, static_cast<size_t>(g_ttyPlayer.csiLength)),
                        static_cast<char>(b));
                } else if (g_ttyPlayer.csiLength < static_cast<int16_t>(sizeof g_ttyPlayer.csi)) {
                    g_ttyPlayer.csi[g_ttyPlayer.csiLength++] = static_cast<char>(b);
                }
                break;
            default:  // kInSs3: one byte names the key
                state = kPlainKeys;
                SequenceEnded("", static_cast<char>(b));
                break;
        }
    }
}
