#include "cli/gui_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch_worker.h"
#include "cli/gui_entry.h"
#include "export/export_format.h"
#include "export/still_export.h"

namespace {

// The folder of the running program, from the kernel rather than argv[0].
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? std::string(".")
                            : std::string(path, static_cast<size_t>(slash - path));
}

// Where the module may be: beside the program (the build tree), then where
// the install rules put it; never in the current directory or a search path.
std::vector<std::string> Candidates() {
    const std::string folder = ProgramFolder();
    return {folder + "/" + kGuiModuleName, folder + "/../lib/vidro/" + kGuiModuleName};
}

void* Symbol(const char* name) {
    const std::string folder = ProgramFolder();
    std::string errors;
    for (const std::string& path : Candidates()) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            errors = ::dlerror();
            break;
        }
        if (void* symbol = ::dlsym(module, name)) return symbol;
        errors = ::dlerror();
        break;
    }
    if (errors.empty())
        errors = "no " + std::string(kGuiModuleName) + " beside the program or in " + folder +
                 "/../lib/vidro";
    std::fprintf(stderr, "vidro: cannot load the window and export module: %s\n", errors.c_str());
    return nullptr;
}

}  // namespace

std::string GuiModulePath() {
    for (const std::string& path : Candidates()) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        char real[PATH_MAX];
        return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
    }
    return {};
}

int RunWindow(int argc, char** argv, const CommandLine& line) {
    auto* entry = reinterpret_cast<VidroWindowEntry>(Symbol(kWindowEntryName));
    return entry != nullptr ? entry(argc, argv, line) : 1;
}

int RunExportModule(const CommandLine& line) {
    auto* entry = reinterpret_cast<VidroExportEntry>(Symbol(kExportEntryName));
    return entry != nullptr ? entry(line) : 1;
}

int RunExportMode(const CommandLine& line) {
    ExportFormat format;
    if (!FormatFromPath(line.output, &format) || format != ExportFormat::Png)
        return RunExportModule(line);
    // A PNG: the input is played once, here, whatever it is (standard input
    // too); the module draws the picture only when the cache cannot.
    PlayedPicture picture;
    int status = 0;
    if (!PlayPicture(line, &picture, &status)) return status;
    if (ExportPictureFromCache(line, GuiModulePath(), picture, &status)) return status;
    auto* entry = reinterpret_cast<VidroExportPictureEntry>(Symbol(kExportPictureEntryName));
    if (entry != nullptr) return entry(line, picture);
    AbandonOutput(picture.out);
    return 1;
}

int RunExportWorker(const CommandLine& line, int socket) {
    const std::string renderer = GuiModulePath();
    BatchJob job;
    while (ReceiveBatchJob(socket, &job)) {
        // Standard error holds what this job says, for the batch to read.
        if (::ftruncate(STDERR_FILENO, 0) == 0) ::lseek(STDERR_FILENO, 0, SEEK_SET);
        const CommandLine one = BatchJobLine(line, job);
        ExportFormat format;
        const bool png = one.thumbnail.empty() && FormatFromPath(one.output, &format) &&
                         format == ExportFormat::Png;
        PlayedPicture picture;
        BatchResult result;
        const bool played = png && PlayPicture(one, &picture, &result.status);
        if (!png || (played && !ExportPictureFromCache(one, renderer, picture, &result.status))) {
            // The window system draws this one, and the module's worker
            // takes the rest of the batch.
            auto* entry = reinterpret_cast<VidroExportWorkerEntry>(Symbol(kExportWorkerEntryName));
            if (entry != nullptr) return entry(line, socket, &job, played ? &picture : nullptr);
            if (played) AbandonOutput(picture.out);
            result.status = 1;
            SendBatchResult(socket, result);
            return 1;
        }
        if (!SendBatchResult(socket, result)) break;
    }
    return 0;
}
