#include "cli/export_all.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/options.h"
#include "collection/collection.h"
#include "collection/open_animation.h"
#include "collection/output_path.h"
#include "collection/sources.h"
#include "playback/text_stream.h"
#include "text/display_name.h"

namespace {

const char* const kFormatNames[] = {"gif", "webp", "png"};  // as ExportFormatChoice

struct Job {
    std::string word;  // opens it: a file, FOLDER/FILE or ARCHIVE::MEMBER, as bytes
    BatchEntry entry;
    bool upToDate = false;
    pid_t pid = -1;
    int pidfd = -1;
    int errors = -1;  // the worker's standard error
    int said = -1;    // its standard output
    bool failed = false;
    std::string error;
};

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// "GAMES.LZH/OPENING.ESC" without its ".ESC".
std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
        (slash != std::string::npos && dot == slash + 1))
        return path;
    return path.substr(0, dot);
}

// What shapes the outputs: the format and the export options given.
std::string OptionsText(const CommandLine& o) {
    std::string text = std::string("format=") + kFormatNames[static_cast<int>(o.format)];
    for (const std::string& option : o.exportOptions)
        text += " " + option;
    return text;
}

// Reads what the reader yields of word: its lines, its size and a digest of
// its bytes (FNV-1a, 64 bits). False with *error when it cannot be read.
bool Survey(const std::string& word, BatchEntry* entry, std::string* error) {
    TextStream* stream = OpenAnimation(word, Lock::None, error);
    if (stream == nullptr) return false;
    uint64_t hash = 0xcbf29ce484222325ull;
    long lines = 0;
    const char* text;
    for (int n; (n = NextTextLine(stream, &text)) >= 0; ++lines) {
        for (int i = 0; i < n; ++i)
            hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001b3ull;
        hash = (hash ^ 0xFF) * 0x100000001b3ull;  // where a piece ends
    }
    entry->bytes = TextStreamPosition(stream);
    CloseTextStream(stream);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    entry->digest = hex;
    entry->lines = lines;
    return true;
}

// The run of a picture's file: two lines a tick at the tick pace.
double PictureDurationMs(const CommandLine& o, long lines) {
    return static_cast<double>(std::max(1L, (lines + 1) / 2)) * o.tickMs / o.speed;
}

// "vidro: wrote X: 812 frames, 0:45.2 long, ..." from the worker: the length.
bool ReportedDurationMs(const std::string& said, double* ms) {
    const size_t frames = said.find(" frame");
    if (frames == std::string::npos) return false;
    const size_t comma = said.find(", ", frames);
    long long minutes = 0, seconds = 0, tenths = 0;
    if (comma == std::string::npos || std::sscanf(said.c_str() + comma + 2, "%lld:%lld.%lld long",
                                                  &minutes, &seconds, &tenths) != 3)
        return false;
    *ms = static_cast<double>(minutes * 60000 + seconds * 1000 + tenths * 100);
    return true;
}

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadWhole(const std::string& path, std::string* text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text->append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return true;
}

// Written beside path and renamed into its place, so that no half-written
// index is ever seen.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0 && ::close(fd) == 0;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "vidro";
    return std::string(path, static_cast<size_t>(n));
}

std::vector<std::string> WorkerArguments(const CommandLine& o, const std::string& outDir,
                                         const Job& job) {
    std::vector<std::string> args = {ProgramPath(), "--export", outDir + "/" + job.entry.output};
    args.insert(args.end(), o.exportOptions.begin(), o.exportOptions.end());
    if (o.format != ExportFormatChoice::Png)
        args.insert(args.end(), {"--thumbnail", outDir + "/" + job.entry.thumbnail});
    args.insert(args.end(), {"--", job.word});
    return args;
}

bool Start(Job& job, const std::vector<std::string>& args) {
    job.errors = static_cast<int>(::memfd_create("vidro-worker-errors", MFD_CLOEXEC));
    job.said = static_cast<int>(::memfd_create("vidro-worker-output", MFD_CLOEXEC));
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    job.pid = ::fork();
    if (job.pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(job.said >= 0 ? job.said : null, STDOUT_FILENO);
        if (job.errors >= 0) ::dup2(job.errors, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    if (job.pid < 0) {
        job.error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    job.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, job.pid, 0));
    return true;
}

std::string ReadBack(int fd) {
    std::string text;
    if (fd < 0) return text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// The worker has ended: its status, what it said, and the length it made.
void Finish(Job& job, const CommandLine& o) {
    int status = 0;
    ::waitpid(job.pid, &status, 0);
    if (job.pidfd >= 0) ::close(job.pidfd);
    std::string errors = ReadBack(job.errors);
    const std::string said = ReadBack(job.said);
    job.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (job.failed) {
        while (!errors.empty() && errors.back() == '\n')
            errors.pop_back();
        if (errors.rfind("vidro: ", 0) == 0) errors.erase(0, 7);
        job.error = !errors.empty()       ? errors
                    : WIFSIGNALED(status) ? std::string("the worker ended by signal ") +
                                                std::to_string(WTERMSIG(status))
                                          : "the worker failed";
    } else if (o.format == ExportFormatChoice::Png ||
               !ReportedDurationMs(said, &job.entry.durationMs)) {
        job.entry.durationMs = PictureDurationMs(o, job.entry.lines);
    }
}

std::string Clock(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

struct Progress {
    bool shown = false;
    size_t total = 0;
    size_t done = 0;
    size_t failed = 0;
    uint64_t bytes = 0;
    uint64_t bytesDone = 0;
    std::chrono::steady_clock::time_point start;
};

void DrawProgress(const Progress& p) {
    if (!p.shown) return;
    constexpr int kWidth = 30;
    const int filled = p.total == 0 ? kWidth : static_cast<int>(kWidth * p.done / p.total);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
    std::string left = "--:--";
    if (p.bytesDone > 0 && p.bytes > p.bytesDone)
        left = Clock(elapsed * static_cast<double>(p.bytes - p.bytesDone) /
                     static_cast<double>(p.bytesDone));
    else if (p.done == p.total)
        left = "0:00";
    std::string failed = p.failed > 0 ? ", " + std::to_string(p.failed) + " failed" : "";
    std::fprintf(stderr, "\r[%s%s] %zu/%zu%s, %s left \x1b[K", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), p.done, p.total, failed.c_str(),
                 left.c_str());
    std::fflush(stderr);
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "vidro: %s\n", message.c_str());
    return 1;
}

// The animations of the sources, named for the output folder.
bool Gather(const CommandLine& o, std::vector<Job>* jobs, uint64_t* expansion) {
    std::vector<std::string> taken = {"index.json", "index.html"};
    const std::string extension = std::string(".") + kFormatNames[static_cast<int>(o.format)];
    auto add = [&](const std::string& word, const std::string& source, const std::string& member,
                   const std::string& shownPath) {
        Job job;
        job.word = word;
        job.entry.source = source;
        job.entry.member = member;
        const std::string stem = Stem(SafeOutputPath(shownPath));
        job.entry.output = DistinctName(stem + extension, taken);
        job.entry.thumbnail =
            o.format == ExportFormatChoice::Png
                ? job.entry.output
                : DistinctName("thumbnails/" + Stem(job.entry.output) + ".png", taken);
        jobs->push_back(std::move(job));
    };
    bool ok = true;
    for (const std::string& word : o.words) {
        const SourceKind kind = KindOfSource(word);
        if (kind == SourceKind::File) {
            std::string archive, member;
            struct stat info {};
            if (SplitMemberWord(word, &archive, &member)) {
                add(word, DisplayName(word), DisplayName(member),
                    BaseName(archive) + "/" + DisplayName(member));
            } else {
                if (::stat(word.c_str(), &info) == 0)
                    *expansion += static_cast<uint64_t>(info.st_size);
                add(word, DisplayName(word), "", DisplayName(BaseName(word)));
            }
            continue;
        }
        Collection collection;
        std::string error;
        if (!OpenCollection(word, &collection, &error)) {
            std::fprintf(stderr, "vidro: cannot read '%s': %s\n", DisplayName(word).c_str(),
                         error.c_str());
            ok = false;
            continue;
        }
        std::vector<std::string> notes;
        for (size_t index : PlaylistOf(collection, o.all, &notes)) {
            const Member& m = collection.members[index];
            *expansion += m.size;
            add(MemberWord(collection, m, false), DisplayName(word), m.shown,
                DisplayName(BaseName(word)) + "/" + m.shown);
        }
        for (const std::string& note : collection.problems)
            std::fprintf(stderr, "vidro: %s\n", note.c_str());
        for (const std::string& note : notes)
            std::fprintf(stderr, "vidro: %s\n", note.c_str());
    }
    return ok;
}

}  // namespace

std::string DistinctName(const std::string& wanted, std::vector<std::string>& taken) {
    std::string name = wanted;
    const std::string stem = Stem(wanted);
    const std::string extension = wanted.substr(stem.size());
    for (int n = 2; std::find(taken.begin(), taken.end(), Lower(name)) != taken.end(); ++n)
        name = stem + "~" + std::to_string(n) + extension;
    taken.push_back(Lower(name));
    return name;
}

int ExportAll(const CommandLine& o) {
    const auto start = std::chrono::steady_clock::now();
    const std::string outDir = o.outDir.empty() ? "." : o.outDir;
    std::vector<Job> jobs;
    uint64_t expansion = 0;
    bool ok = Gather(o, &jobs, &expansion);
    if (expansion > kMaxBatchBytes) {
        return Refuse("the batch would expand to " + std::to_string(expansion) +
                      " bytes, past the limit of 4 GiB; nothing converted");
    }
    if (!MakeFolders(outDir)) {
        return Refuse("cannot make the folder '" + outDir + "': " + std::strerror(errno));
    }

    // What the last run made, and is still there, need not be made again.
    std::string oldIndex;
    std::vector<BatchEntry> old;
    if (ReadWhole(outDir + "/index.json", &oldIndex)) old = ParseIndexJson(oldIndex);
    const std::string options = OptionsText(o);
    std::vector<Job*> todo;
    Progress progress;
    for (Job& job : jobs) {
        job.entry.options = options;
        std::string error;
        if (!Survey(job.word, &job.entry, &error)) {
            job.failed = true;
            job.error = error;
            continue;
        }
        job.entry.durationMs = PictureDurationMs(o, job.entry.lines);
        for (const BatchEntry& was : old) {
            if (was.source == job.entry.source && was.member == job.entry.member &&
                was.digest == job.entry.digest && was.options == options &&
                was.output == job.entry.output && was.thumbnail == job.entry.thumbnail &&
                Exists(outDir + "/" + was.output) && Exists(outDir + "/" + was.thumbnail)) {
                job.upToDate = true;
                job.entry.durationMs = was.durationMs;
            }
        }
        if (!job.upToDate) {
            todo.push_back(&job);
            progress.bytes += job.entry.bytes;
        }
    }

    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const size_t workers = static_cast<size_t>(o.jobs > 0 ? o.jobs : std::max(1L, cores));
    progress.shown = !o.quiet && ::isatty(STDERR_FILENO) == 1 && !todo.empty();
    progress.total = todo.size();
    progress.start = start;
    std::vector<Job*> running;
    size_t next = 0;
    DrawProgress(progress);
    while (next < todo.size() || !running.empty()) {
        while (running.size() < workers && next < todo.size()) {
            Job& job = *todo[next++];
            const size_t slash = job.entry.output.find_last_of('/');
            bool made = slash == std::string::npos ||
                        MakeFolders(outDir + "/" + job.entry.output.substr(0, slash));
            const size_t thumbSlash = job.entry.thumbnail.find_last_of('/');
            made = made && (thumbSlash == std::string::npos ||
                            MakeFolders(outDir + "/" + job.entry.thumbnail.substr(0, thumbSlash)));
            if (!made) {
                job.failed = true;
                job.error = std::string("cannot make its folder: ") + std::strerror(errno);
            } else if (Start(job, WorkerArguments(o, outDir, job))) {
                running.push_back(&job);
                continue;
            } else {
                job.failed = true;
            }
            ++progress.done;
            ++progress.failed;
        }
        std::vector<pollfd> fds;
        for (Job* job : running)
            fds.push_back(pollfd{job->pidfd, POLLIN, 0});
        if (!fds.empty()) ::poll(fds.data(), fds.size(), progress.shown ? 250 : -1);
        for (size_t i = fds.size(); i-- > 0;) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
            Job& job = *running[i];
            Finish(job, o);
            ++progress.done;
            progress.bytesDone += job.entry.bytes;
            if (job.failed) ++progress.failed;
            running.erase(running.begin() + static_cast<long>(i));
        }
        DrawProgress(progress);
    }
    if (progress.shown) std::fputs("\r\x1b[K", stderr);

    std::vector<BatchEntry> entries;
    size_t converted = 0, upToDate = 0, failed = 0;
    for (const Job& job : jobs) {
        if (job.failed) {
            ++failed;
            continue;
        }
        entries.push_back(job.entry);
        if (job.upToDate) {
            ++upToDate;
        } else {
            ++converted;
        }
    }
    if (!WriteWhole(outDir + "/index.json", IndexJson(entries)) ||
        !WriteWhole(outDir + "/index.html", IndexHtml(entries))) {
        std::fprintf(stderr, "vidro: cannot write the index in '%s': %s\n", outDir.c_str(),
                     std::strerror(errno));
        ok = false;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%zu converted, %zu up to date, %zu failed, in %.1f s with %zu worker%s; index in "
        "%s/index.html\n",
        converted, upToDate, failed, seconds, workers, workers == 1 ? "" : "s", outDir.c_str());
    if (failed > 0) {
        std::printf("Failed:\n");
        for (const Job& job : jobs) {
            if (job.failed)
                std::printf("  %s: %s\n", DisplayName(job.word).c_str(), job.error.c_str());
        }
    }
    std::fflush(stdout);
    return ok && failed == 0 ? 0 : 1;
}
