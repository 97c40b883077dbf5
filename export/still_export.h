// The parts of the export that need no window system: checking the input
// and the output, playing onto a record of cells, the closing summary, and
// the PNG put together from the glyph cache (export/glyph_cache.h) when the
// cache holds every glyph the picture shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "export/export_format.h"
#include "export/glyph_cache.h"
#include "export/output_file.h"
#include "export/progress.h"
#include "platform/drawn_surface.h"
#include "playback/clocked_play.h"
#include "playback/text_stream.h"

struct StreamCloser {
    void operator()(TextStream* stream) const { CloseTextStream(stream); }
};
using Stream = std::unique_ptr<TextStream, StreamCloser>;

// "vidro: message" on standard error; returns 1.
int ExportFailed(const std::string& message);

// The checks that need no drawing: the format, the input and the output.
// Returns the input stream, or nullptr after saying what is wrong, with
// *status the exit status.
Stream OpenExportInput(const CommandLine& o, ExportFormat* format, uint64_t* size, int* status);

// "vidro: wrote demo.gif: 812 frames, 0:45.2 long, 581 KB, in 2.9 s" on
// standard output, unless --quiet. The output is written already: a summary
// that cannot be said leaves it, and the status is 1 (else 0).
int ExportSummary(const CommandLine& o, const std::string& what, double seconds);
std::string CountText(long n, const char* what);  // "1 frame", "2 frames"
double SecondsSince(std::chrono::steady_clock::time_point start);

// Plays up to position onto drawn instead of a window, so that the lines
// before the first picture cost what the headless modes pay.
void PlayDrawnTo(ClockedPlay& play, const TimelinePosition& position, DrawnSurface& drawn,
                 Progress& progress);
// Where a PNG's picture is: after --at's line, else after the last line.
TimelinePosition PicturePosition(const CommandLine& o);

// The glyph codes the 80 x 25 cells of drawn show, ascending, each once.
std::vector<uint16_t> ShownGlyphs(const DrawnSurface& drawn);
// Whether cache is for this export's font (version, face, cell size,
// antialiasing, renderer) and still holds (StampsHold).
bool GlyphCacheFits(const GlyphCacheFile& cache, const CommandLine& o, const std::string& renderer);
// The picture of drawn's 80 x 25 cells, as the window draws it: each cell
// its piece of its glyph's mask, blended from its background to its text
// colour. False when the cache lacks one of the glyphs.
bool ComposePicture(const DrawnSurface& drawn, const GlyphCacheFile& cache,
                    std::vector<uint32_t>* pixels);

// Whether the cache may be used at all: not when the environment changes
// which fonts the window system finds.
bool GlyphCacheAllowed();

// A PNG's picture played onto a record of cells, not yet drawn, and the
// output it goes to, begun (BeginOutput) and not yet written.
struct PlayedPicture {
    std::unique_ptr<DrawnSurface> drawn;
    long line = 0;  // the line it shows
    std::chrono::steady_clock::time_point started;
    OutputFile out;
};

// Opens the export's input (any input: a file, an archive's member,
// standard input, a FIFO), begins the output, then plays the input once up
// to the picture's line (PicturePosition) without the window system. False
// after saying what is wrong, with *status the exit status.
bool PlayPicture(const CommandLine& o, PlayedPicture* picture, int* status);

// Writes the PNG of picture from the glyph cache, without the window
// system. True when it ran to the end, with *status the exit status; false
// when the cache cannot draw the picture (no cache, a glyph missing,
// another font), before anything is written: the caller then draws the
// picture with the window system (which fills the cache). renderer is the
// module that would draw it.
bool ExportPictureFromCache(const CommandLine& o, const std::string& renderer,
                            PlayedPicture& picture, int* status);

// Commits the picture's output, or abandons it and says why; the exit
// status, after "vidro: wrote x.png: the picture after line N, ..." (see
// ExportSummary).
int FinishPicture(const CommandLine& o, PlayedPicture& picture, bool written);
