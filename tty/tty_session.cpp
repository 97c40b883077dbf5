#include "tty/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "collection/open_animation.h"
#include "collection/sources.h"
#include "playback/pacing.h"
#include "playback/player_state.h"
#include "playback/playlist.h"
#include "playback/seek.h"
#include "playback/text_stream.h"
#include "tty/tty_player.h"
#include "tty/tty_render.h"
#include "tty/tty_terminal.h"

namespace {

TtyView g_view;
StatusMode g_statusMode = kStatusAuto;

void Resize() {
    int rows = kTtyRowsNeeded;
    int cols = kScreenCols;
    TerminalSize(STDOUT_FILENO, rows, cols);
    ResetView(g_view, rows, cols, TerminalHasTrueColour());
}

std::string LineNow() {
    if (TextStreamWaitsForWriter(g_player.file)) return "waiting for a writer on " + g_player.path;
    return TtyLine(g_view, g_statusMode);
}

int WaitMillis() {
    int64_t micros = MicrosUntilNextLine();
    const int64_t keyShow = MicrosUntilKeyShowEnds();
    if (keyShow >= 0) micros = std::min(micros, keyShow);
    return static_cast<int>(std::clamp<int64_t>((micros + 999) / 1000, 0, 1000));
}

// The loop of one session; false when the terminal can no longer be written.
bool Run(bool once) {
    std::string frame;
    frame.reserve(64 * 1024);
    RestartPacing();
    while (!g_ttyPlayer.quit) {
        PlayDueLines();
        // The timeline is built a slice at a time, between turns.
        const bool indexing = !IndexPlayerTimeline(kIndexSliceBytes);
        frame.clear();
        RenderFrame(g_view, LineNow(), frame);
        if (!frame.empty() && !WriteFully(STDOUT_FILENO, frame.data(), frame.size())) return false;
        // --once: the last picture of the file, or of the playlist, has been drawn.
        if (once && g_player.metEnd != 0 && !PlaylistCanStep(1)) break;

        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ResizeNoticeFd(), POLLIN, 0}};
        const int ready = poll(fds, 2, indexing ? 0 : WaitMillis());
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if ((fds[1].revents & POLLIN) != 0) {
            DrainResizeNotices();
            Resize();
            if (!WriteFully(STDOUT_FILENO, "\x1b[0m\x1b[2J", 8)) return false;
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) return false;
        if ((fds[0].revents & POLLIN) != 0) {
            uint8_t buffer[64];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno != EINTR && errno != EAGAIN) return false;  // the terminal is gone
            if (n > 0) FeedKeys(buffer, static_cast<size_t>(n));
            if (g_ttyPlayer.suspend) {
                g_ttyPlayer.suspend = false;
                raise(SIGTSTP);  // raw mode leaves the suspending to us
            }
        }
    }
    return true;
}

// A range on a pipe: the lines before --from are read and played onto the
// screen before the terminal is entered, as far as the pipe has to go;
// false, with the message given, when the file ends first.
bool ReadOnToRange(const TimelinePosition& from, const TimelinePosition& to) {
    StartReadOnRange(from, to);
    std::string problem;
    int reached;
    while ((reached = ReadOnToFrom(nullptr, &problem)) == 0)
        poll(nullptr, 0, 10);  // the pipe has nothing yet
    if (reached == 2) std::fprintf(stderr, "vidro: %s (try 'vidro --help')\n", problem.c_str());
    return reached == 1;
}

}  // namespace

int PlayInTerminal(const std::vector<std::string>& sources, const TtyOptions& options) {
    ResetPlaylist();
    g_playlist.holdMicros = static_cast<int64_t>(options.holdSeconds * 1e6);
    g_playlist.loop = options.loop;
    g_playlist.all = options.all;
    g_ttyShownName = options.shownName;
    std::string path = sources.empty() ? std::string() : sources[0];
    TextStream* file = nullptr;
    if (SourcesMakePlaylist(sources)) {
        std::vector<std::string> problems;
        SetPlaylistItems(PlaylistOfSources(sources, g_playlist.all, &problems));
        for (const std::string& problem : problems)
            std::fprintf(stderr, "vidro: %s\n", problem.c_str());
        std::string why = "no animation files in '" + path + "'";
        if (!g_playlist.open || !OpenTtyPlaylistFile(why)) {
            std::fprintf(stderr, "vidro: %s\n", why.c_str());
            return 1;
        }
        // StartTtyPlayer takes the playlist's open file over.
        file = g_player.file;
        path = g_player.path;
        g_player.file = nullptr;
    } else {
        // Locked as the window locks it, and never waiting for a FIFO's writer.
        std::string reason;
        file = OpenAnimation(path, Lock::Exclusive, &reason);
        if (file == nullptr) {
            std::fprintf(stderr, "vidro: %s\n", OpenErrorText(path, reason).c_str());
            return 1;
        }
    }
    if (path == "-") {
        // The file comes on standard input; the keys come from the terminal.
        const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (terminal >= 0) {
            ::dup2(terminal, STDIN_FILENO);
            ::close(terminal);
        }
    }
    StartTtyPlayer(file, path);
    // A second reader of the file, for the status and seeking.
    OpenPlayerTimeline(OpenAnimationAgain(path), false);
    int status = 0;
    const std::string problem = PlayerRangeProblem(options.from, options.to, &status);
    if (!problem.empty()) {
        StopTtyPlayer();
        std::fprintf(stderr, status == 2 ? "vidro: %s (try 'vidro --help')\n" : "vidro: %s\n",
                     problem.c_str());
        return status;
    }
    if (Given(options.from) || Given(options.to)) {
        if (PlayerTimeline() != nullptr) {
            SetPlayerRange(*PlayerTimeline(), nullptr, options.from, options.to);
        } else if (!ReadOnToRange(options.from, options.to)) {
            StopTtyPlayer();
            return 2;
        }
    }
    std::string error;
    if (!EnterTerminal(STDIN_FILENO, STDOUT_FILENO, error)) {
        StopTtyPlayer();
        std::fprintf(stderr, "vidro: %s\n", error.c_str());
        return 1;
    }
    if (!options.name.empty() && !g_playlist.open) g_ttyPlayer.name = options.name;
    g_statusMode = options.status;
    Resize();
    const bool ok = Run(options.once);
    LeaveTerminal();
    StopTtyPlayer();
    if (!ok) {
        std::fprintf(stderr, "vidro: the terminal went away\n");
        return 1;
    }
    return 0;
}
