#include "cli/export_all.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_worker.h"
#include "cli/gui_module.h"
#include "cli/options.h"
#include "collection/collection.h"
#include "collection/open_animation.h"
#include "collection/output_path.h"
#include "collection/sources.h"
#include "export/output_file.h"
#include "playback/text_stream.h"
#include "text/display_name.h"

namespace {

struct Job {
    std::string word;   // opens it: a file, FOLDER/FILE or ARCHIVE::MEMBER, as bytes
    uint64_t size = 0;  // its bytes as the folder or the archive says; 0: not known
    BatchEntry entry;
    bool upToDate = false;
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
    std::string text = std::string("format=") + kFormatChoices[static_cast<int>(o.format)];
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

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

// The folders that the file at path (relative to outDir) goes in.
bool MakeFoldersFor(const std::string& outDir, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || MakeFolders(outDir + "/" + path.substr(0, slash));
}

// A file that is there and not empty (the outputs are synced only once, at
// the end of a batch: an output that a crash of the machine cut short is
// made again).
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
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

// A worker: a process of its own, so that a crash costs one file, which
// converts the files it is given one after another, sharing its start-up.
struct Worker {
    pid_t pid = -1;
    int socket = -1;     // jobs out, results in
    int errors = -1;     // its standard error, a memory file emptied at each job
    Job* job = nullptr;  // the one it converts now
};

std::string ReadBack(int fd) {
    std::string text;
    if (fd < 0) return text;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

bool StartWorker(Worker& w, const CommandLine& o, std::string* error) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    w.errors = static_cast<int>(::memfd_create("vidro-worker-errors", MFD_CLOEXEC));
    std::fflush(nullptr);
    w.pid = ::fork();
    if (w.pid == 0) {
        // The worker keeps its socket as 3 and standard error; nothing else
        // of the batch's (the other workers' sockets above all) stays open.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        if (w.errors >= 0) ::dup2(w.errors, STDERR_FILENO);
        ::dup2(ends[1], 3);
        ::close_range(4, ~0u, 0);
        _exit(RunExportWorker(o, 3));
    }
    ::close(ends[1]);
    if (w.pid < 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        ::close(ends[0]);
        if (w.errors >= 0) ::close(w.errors);
        w.errors = -1;
        return false;
    }
    w.socket = ends[0];
    return true;
}

// Ends the worker (it ends when its socket closes) and waits for it; its
// status, as waitpid gives it.
int StopWorker(Worker& w) {
    int status = 0;
    if (w.socket >= 0) ::close(w.socket);
    if (w.pid > 0) ::waitpid(w.pid, &status, 0);
    if (w.errors >= 0) ::close(w.errors);
    w = Worker{};
    return status;
}

// What the worker said on standard error, without its "vidro: ".
std::string WorkerSaid(const Worker& w) {
    std::string said = ReadBack(w.errors);
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    if (said.rfind("vidro: ", 0) == 0) said.erase(0, 7);
    return said;
}

// The worker has answered for its job, or has gone: the job's outcome.
void Finish(Worker& w, const CommandLine& o) {
    Job& job = *w.job;
    w.job = nullptr;
    BatchResult result;
    if (ReceiveBatchResult(w.socket, &result)) {
        job.failed = result.status != 0;
        if (job.failed) {
            job.error = WorkerSaid(w);
            if (job.error.empty()) job.error = "the export failed";
        } else if (result.lengthMicros >= 0) {
            job.entry.durationMs = static_cast<double>(result.lengthMicros) / 1000;
        } else {
            job.entry.durationMs = PictureDurationMs(o, job.entry.lines);
        }
        return;
    }
    // It ended during the job: that job fails, and a new worker takes the
    // rest.
    const std::string said = WorkerSaid(w);
    const int status = StopWorker(w);
    job.failed = true;
    job.error = !said.empty() ? said
                : WIFSIGNALED(status)
                    ? "the worker ended by signal " + std::to_string(WTERMSIG(status))
                    : "the worker failed";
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
    size_t converted = 0;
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

// Writes what the file system of folder holds in memory to the disk.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "vidro: %s\n", message.c_str());
    return 1;
}

// The animations of the sources, named for the output folder.
bool Gather(const CommandLine& o, std::vector<Job>* jobs, uint64_t* expansion) {
    std::vector<std::string> taken = {"index.json", "index.html"};
    const std::string extension = std::string(".") + kFormatChoices[static_cast<int>(o.format)];
    auto add = [&](const std::string& word, const std::string& source, const std::string& member,
                   const std::string& shownPath, uint64_t size) {
        Job job;
        job.word = word;
        job.size = size;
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
                    BaseName(archive) + "/" + DisplayName(member), 0);
            } else {
                const uint64_t size =
                    ::stat(word.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
                *expansion += size;
                add(word, DisplayName(word), "", DisplayName(BaseName(word)), size);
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
        const std::vector<CollectionItem> items = AnimationsOf(collection, o.all, &notes);
        for (const CollectionItem& item : items) {
            *expansion += item.size;
            // FOLDER/X.LZH::ONE.ESC goes to FOLDER/X.LZH/ONE.gif.
            std::string path = item.shown;
            if (item.throughArchive) path.replace(path.find("::"), 2, "/");
            add(item.word, DisplayName(word), item.shown, DisplayName(BaseName(word)) + "/" + path,
                item.size);
        }
        for (const std::string& note : collection.problems)
            std::fprintf(stderr, "vidro: %s: %s\n", ShownName(word).c_str(), note.c_str());
        for (const std::string& note : notes)
            std::fprintf(stderr, "vidro: %s\n", note.c_str());
        if (items.empty())
            std::fprintf(stderr, "vidro: '%s' holds no animation files%s\n",
                         ShownName(word).c_str(), o.all ? "" : " (.ESC; --all takes every file)");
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

// The index the batch writes, when it would overwrite one of the files it
// reads (an animation or an archive given by name): that input, else "".
std::string InputAtIndex(const std::string& outDir, const std::vector<Job>& jobs) {
    for (const char* index : {"/index.json", "/index.html"}) {
        for (const Job& job : jobs) {
            std::string archive, member, error;
            const std::string& file =
                SplitMemberWord(job.word, &archive, &member) ? archive : job.word;
            if (CheckOutput(outDir + index, file, &error) == OutputCheck::IsInput)
                return outDir + index;
        }
    }
    return "";
}

int ExportAll(const CommandLine& o) {
    const auto start = std::chrono::steady_clock::now();
    const std::string& outDir = o.outDir;
#if !defined(VIDRO_HAVE_WEB)
    // Said once, before any file is read, rather than by every page.
    if (o.format == ExportFormatChoice::Html)
        return Refuse(
            "this vidro was built without the web player (it needs Emscripten): no --format "
            "html; nothing converted");
#endif
    std::vector<Job> jobs;
    uint64_t expansion = 0;
    bool ok = Gather(o, &jobs, &expansion);
    if (expansion > kMaxBatchBytes) {
        return Refuse("the batch would expand to " + std::to_string(expansion) +
                      " bytes, past the limit of 4 GiB; nothing converted");
    }
    if (const std::string index = InputAtIndex(outDir, jobs); !index.empty()) {
        std::fprintf(stderr,
                     "vidro: '%s' is an input file; the batch's index would overwrite it; nothing "
                     "converted (try 'vidro --help')\n",
                     DisplayName(index).c_str());
        return 2;
    }
    if (!MakeFolders(outDir)) {
        return Refuse("cannot make the folder '" + outDir + "': " + std::strerror(errno));
    }

    // What the last run made, and is still there, need not be made again.
    std::string oldIndex;
    std::vector<BatchEntry> old;
    if (ReadWhole(outDir + "/index.json", &oldIndex)) old = ParseIndexJson(oldIndex);
    const std::string options = OptionsText(o);
    // Whether job is to be converted; one that cannot be read fails here.
    auto survey = [&](Job& job) {
        job.entry.options = options;
        if (!Survey(job.word, &job.entry, &job.error)) {
            job.failed = true;
            return false;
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
        return !job.upToDate;
    };

    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const size_t workers = static_cast<size_t>(o.jobs > 0 ? o.jobs : std::max(1L, cores));
    Progress progress;
    const bool showProgress = !o.quiet && ::isatty(STDERR_FILENO) == 1;
    progress.total = jobs.size();
    progress.start = start;
    // The workers start at once (each starts the window system only when a
    // file needs it); the files are read one after another while the
    // workers convert those already read, each taking a new file whenever
    // it has none.
    std::vector<Worker> pool(std::min(workers, jobs.size()));
    std::vector<bool> used(pool.size(), false);  // slots that have been given a file
    for (Worker& w : pool) {
        std::string error;
        if (!StartWorker(w, o, &error)) break;  // started again when given a file
    }
    std::vector<Job*> ready;
    size_t taken = 0;  // of ready
    size_t surveyed = 0;
    size_t busy = 0;
    auto count = [&](const Job& job) {
        ++progress.done;
        progress.bytesDone += job.entry.bytes;
        if (job.failed) {
            ++progress.failed;
        } else {
            ++progress.converted;
        }
    };
    auto give = [&](Worker& w, Job& job) {
        if (!MakeFoldersFor(outDir, job.entry.output) ||
            !MakeFoldersFor(outDir, job.entry.thumbnail)) {
            job.failed = true;
            job.error = std::string("cannot make its folder: ") + std::strerror(errno);
        } else if (w.pid < 0 && !StartWorker(w, o, &job.error)) {
            job.failed = true;
        } else {
            const std::string thumbnail = o.format == ExportFormatChoice::Png
                                              ? std::string()
                                              : outDir + "/" + job.entry.thumbnail;
            w.job = &job;
            ++busy;
            // A worker that has gone is seen as its socket closes.
            SendBatchJob(w.socket, {outDir + "/" + job.entry.output, thumbnail, job.word});
            return;
        }
        count(job);
    };
    // Idle workers first; then a new one in the place of one that ended.
    auto dispatch = [&] {
        for (const bool running : {true, false}) {
            for (size_t slot = 0; slot < pool.size() && taken < ready.size(); ++slot) {
                Worker& w = pool[slot];
                while (w.job == nullptr && (w.pid > 0) == running && taken < ready.size()) {
                    used[slot] = true;
                    give(w, *ready[taken++]);
                }
            }
        }
    };
    // Takes the answers of the workers that have one, waiting up to timeout
    // milliseconds; false when none is working.
    auto collect = [&](int timeout) {
        std::vector<pollfd> fds;
        std::vector<Worker*> working;
        for (Worker& w : pool) {
            if (w.job == nullptr) continue;
            fds.push_back(pollfd{w.socket, POLLIN, 0});
            working.push_back(&w);
        }
        if (fds.empty()) return false;
        ::poll(fds.data(), fds.size(), timeout);
        for (size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
            const Job& job = *working[i]->job;
            Finish(*working[i], o);
            --busy;
            count(job);
        }
        return true;
    };
    // The largest files first, so that a large one is not the last to end.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return jobs[a].size > jobs[b].size; });
    auto drawn = start;
    std::thread earlySync;
    for (;;) {
        if (surveyed < jobs.size()) {
            Job& job = jobs[order[surveyed++]];
            if (survey(job)) {
                ready.push_back(&job);
                progress.bytes += job.entry.bytes;
                progress.shown = showProgress;
            } else if (job.upToDate) {
                --progress.total;
            } else {
                count(job);
            }
            dispatch();
            collect(0);
            dispatch();
            const auto now = std::chrono::steady_clock::now();
            if (now - drawn > std::chrono::milliseconds(250)) {
                DrawProgress(progress);
                drawn = now;
            }
            continue;
        }
        dispatch();
        if (busy == 0 && taken == ready.size()) break;
        // Every file given and a worker idle: what is written so far goes to
        // the disk meanwhile, so that the sync at the end has little left.
        if (!earlySync.joinable() && taken == ready.size() && busy < pool.size() &&
            progress.converted > 0)
            earlySync = std::thread([&outDir] { SyncFolder(outDir); });
        collect(progress.shown ? 250 : -1);
        DrawProgress(progress);
    }
    // The workers end together (each when its socket closes) while the
    // outputs go to the disk, before the index names them.
    for (Worker& w : pool) {
        if (w.socket >= 0) ::close(w.socket);
        w.socket = -1;
    }
    if (earlySync.joinable()) earlySync.join();
    if (progress.converted > 0) SyncFolder(outDir);
    for (Worker& w : pool)
        StopWorker(w);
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
    const size_t workersUsed = static_cast<size_t>(std::count(used.begin(), used.end(), true));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%zu converted, %zu up to date, %zu failed, in %.1f s with %zu worker%s; index in "
        "%s/index.html\n",
        converted, upToDate, failed, seconds, workersUsed, workersUsed == 1 ? "" : "s",
        outDir.c_str());
    if (failed > 0) {
        std::printf("Failed:\n");
        for (const Job& job : jobs) {
            if (job.failed)
                std::printf("  %s: %s\n", DisplayName(job.word).c_str(), job.error.c_str());
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vidro: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return ok && failed == 0 ? 0 : 1;
}
