// vidro --export-all OUTDIR SOURCE...: every animation of the sources (files,
// folders, archives) exported as --export would, by worker processes that
// each convert one file after another, several at a time (a worker that
// crashes fails only the file it had). The outputs mirror the folders and archives
// under OUTDIR; OUTDIR/index.json records what was made from what, so that a
// second run converts only what changed, and OUTDIR/index.html is a contact
// sheet of the last pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandLine;

// Runs the batch; the exit status: 0 all converted or up to date, 1 any
// failed (or the batch was refused), 2 bad usage.
int ExportAll(const CommandLine& line);

// One animation of a batch, as the index records it.
struct BatchEntry {
    std::string source;     // the word that names it (UTF-8 as shown)
    std::string member;     // its path in the folder or archive (UTF-8); empty for a file
    uint64_t bytes = 0;     // its size
    std::string digest;     // of its bytes, hex
    std::string options;    // the export options that shape the output
    long lines = 0;         // lines the reader yields
    double durationMs = 0;  // its run in the tick model
    std::string output;     // relative to OUTDIR
    std::string thumbnail;  // relative to OUTDIR
};

// The index as JSON, and read back (entries whose fields it cannot read are
// left out). The JSON is the format documented in the README.
std::string IndexJson(const std::vector<BatchEntry>& entries);
std::vector<BatchEntry> ParseIndexJson(const std::string& text);
// The contact sheet: one figure per entry, its thumbnail linking to its output.
std::string IndexHtml(const std::vector<BatchEntry>& entries);
// Output names made distinct: a name already taken (without regard to case,
// as some file systems compare) gets "~2", "~3", ... before its extension.
std::string DistinctName(const std::string& wanted, std::vector<std::string>& taken);
