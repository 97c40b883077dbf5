// The entries of the window and export module. The module uses the program's
// copy of the core, which main() has already paced as the command line says.
#include "cli/gui_entry.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/batch_worker.h"
#include "collection/sources.h"
#include "export/export_command.h"
#include "export/export_format.h"
#include "playback/playlist.h"
#include "shell/qt/play_in_window.h"
#include "shell/shell_state.h"

extern "C" __attribute__((visibility("default"))) int VidroPlayInWindow(int argc, char** argv,
                                                                        const CommandLine& line) {
    ResetPlaylist();
    g_playlist.holdMicros = static_cast<int64_t>(line.holdSeconds * 1e6);
    g_playlist.loop = line.playlistLoop;
    g_playlist.all = line.all;
    // Several words that each name a source make a playlist; otherwise the
    // text names the one file, folder or archive.
    std::vector<std::string> sources = SourcesFromWords(line.words);
    const std::string commandLine = sources.size() == 1 ? sources[0] : line.file;
    g_shell.startSources = sources.size() > 1 ? std::move(sources) : std::vector<std::string>{};
    g_shell.playFrom = line.from;
    g_shell.playTo = line.to;
    g_shell.rangePending = Given(line.from) || Given(line.to);
    g_shell.once = line.once;
    g_shell.copyStyle = line.ascii ? TextStyle::kAscii : TextStyle::kScreen;
    return PlayInWindow(argc, argv, commandLine, line.overlay, line.verbose);
}

extern "C" __attribute__((visibility("default"))) int VidroExport(const CommandLine& line) {
    return RunExport(line);
}

extern "C" __attribute__((visibility("default"))) int VidroExportPicture(const CommandLine& line,
                                                                         PlayedPicture& picture) {
    return WithExportPlatform([&] { return ExportPlayedPicture(line, picture); });
}

extern "C" __attribute__((visibility("default"))) int VidroExportWorker(const CommandLine& batch,
                                                                        int socket,
                                                                        const BatchJob* first,
                                                                        PlayedPicture* played) {
    return WithExportPlatform([&] {
        BatchJob job;
        if (first != nullptr) job = *first;
        while (first != nullptr || ReceiveBatchJob(socket, &job)) {
            // Standard error holds what this job says, for the batch to read
            // (the first job's was emptied when it was taken).
            if (first == nullptr && ::ftruncate(STDERR_FILENO, 0) == 0)
                ::lseek(STDERR_FILENO, 0, SEEK_SET);
            CommandLine line = BatchJobLine(batch, job);
            ExportFormat format;
            const bool page = FormatFromPath(job.output, &format) && format == ExportFormat::Html;
            if (page) line.thumbnail.clear();
            ExportReport report;
            BatchResult result;
            result.status = first != nullptr && played != nullptr
                                ? ExportPlayedPicture(line, *played)
                                : ExportFile(line, &report);
            first = nullptr;
            if (result.status == 0 && page && !job.thumbnail.empty()) {
                // A page draws nothing: its thumbnail is the picture after
                // the last line.
                line.output = job.thumbnail;
                line.at = -1;
                result.status = ExportFile(line);
            }
            result.lengthMicros = report.lengthMicros;
            if (!SendBatchResult(socket, result)) break;
        }
        // Every output is whole and closed: the worker ends without taking
        // the window system down, which the batch would wait for.
        std::fflush(nullptr);
        ::_exit(0);
        return 0;
    });
}

// The loader casts the symbols to these types.
static_assert(std::is_same_v<decltype(&VidroPlayInWindow), VidroWindowEntry>);
static_assert(std::is_same_v<decltype(&VidroExport), VidroExportEntry>);
static_assert(std::is_same_v<decltype(&VidroExportWorker), VidroExportWorkerEntry>);
static_assert(std::is_same_v<decltype(&VidroExportPicture), VidroExportPictureEntry>);
