// Export for the web: the glyph atlas of a file (the export's font at its
// cell size, the glyphs the file draws) and the self-contained page that
// plays the file with the web player (web/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_command.h"
#include "export/output_file.h"

// The glyph codes that playing the file draws, as the font takes them (a
// byte, or lead << 8 | trail), found by playing it twice over, as an
// endless repeat plays on, plus every single byte; ascending.
std::vector<uint16_t> GlyphsOfFile(const std::vector<uint8_t>& file);

// The alpha masks of codes in the export's font, one after another (a cell
// wide for a byte, two for a pair; rows top to bottom), as the export draws
// them: 255 the text colour, 0 the background. Needs the Qt platform layer.
std::vector<uint8_t> RenderGlyphMasks(const CommandLine& options,
                                      const std::vector<uint16_t>& codes);

// The atlas (deflated) of codes in the export's font: "VGA1", cell width and
// height, antialiasing, count, the codes, then each glyph's alpha mask.
// Needs the Qt platform layer in place.
std::vector<uint8_t> RenderGlyphAtlas(const CommandLine& options,
                                      const std::vector<uint16_t>& codes);

// Whether this build holds the web player.
bool HaveWebPlayer();

// The page: the player element, its core, the atlas and the file, in one
// HTML document that needs no network. title names the file in the page.
std::string WebPage(const std::string& title, const std::vector<uint8_t>& file,
                    const std::vector<uint8_t>& atlas, const CommandLine& options);

// The page or the atlas of o.file (a file or ARCHIVE::MEMBER) into out
// (begun); false with *error set; *glyphs, when asked, counts the atlas's
// glyphs. --export-all can write a page for each member with it.
bool ExportWeb(const CommandLine& o, bool page, OutputFile& out, std::string* error,
               size_t* glyphs = nullptr);

// The bytes of what a FILE word names: a file, or ARCHIVE::MEMBER read from
// its archive (checked); *title is the name the page shows.
bool ReadAnimation(const std::string& word, std::vector<uint8_t>* bytes, std::string* title,
                   std::string* error);

// Reads the whole input, of at most kMaxMemberBytes; false with the reason
// in *error.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
