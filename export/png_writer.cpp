#include "export/png_writer.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "export/output_file.h"

namespace {

// The picture as the PNG holds it: rows of packed palette indices, or of RGB
// bytes when the palette would not do, each row led by its filter type (0,
// none).
struct PngPicture {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    bool indexed = false;
    std::vector<png_color> palette;
    size_t rowBytes = 0;  // without the filter byte
    std::vector<unsigned char> rows;
};

uint8_t Red(uint32_t pixel) {
    return static_cast<uint8_t>(pixel >> 16);
}
uint8_t Green(uint32_t pixel) {
    return static_cast<uint8_t>(pixel >> 8);
}
uint8_t Blue(uint32_t pixel) {
    return static_cast<uint8_t>(pixel);
}

// Colours to palette indices: an open-addressed table four times the size
// of the largest palette, so that a lookup takes a probe or two.
class ColourIndex {
public:
    ColourIndex() { std::fill(std::begin(keys_), std::end(keys_), kEmpty); }
    // The colour's index, a new one if it is new; -1 when 256 are taken.
    // Text alternates between two colours, so the last two are tried first.
    int Find(uint32_t colour, std::vector<png_color>& palette) {
        if (colour == recent_[0]) return recentIndex_[0];
        if (colour == recent_[1]) {
            std::swap(recent_[0], recent_[1]);
            std::swap(recentIndex_[0], recentIndex_[1]);
            return recentIndex_[0];
        }
        unsigned slot = (colour * 0x9E3779B1u) >> (32 - kBits);
        while (keys_[slot] != colour) {
            if (keys_[slot] == kEmpty) {
                if (palette.size() == 256) return -1;
                keys_[slot] = colour;
                values_[slot] = static_cast<unsigned char>(palette.size());
                palette.push_back(png_color{Red(colour), Green(colour), Blue(colour)});
                break;
            }
            slot = (slot + 1) & (kSize - 1);
        }
        recent_[1] = recent_[0];
        recentIndex_[1] = recentIndex_[0];
        recent_[0] = colour;
        recentIndex_[0] = values_[slot];
        return values_[slot];
    }

private:
    static constexpr int kBits = 10;
    static constexpr unsigned kSize = 1u << kBits;
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
    uint32_t keys_[kSize];
    unsigned char values_[kSize] = {};
    uint32_t recent_[2] = {kEmpty, kEmpty};
    int recentIndex_[2] = {};
};

// The palette index of every pixel, in the order of first appearance, and
// how many pixels each colour has; false when there are more than 256. A
// row the same as the one above (blank lines, the rows of a cell that its
// glyphs leave empty) is copied with its runs.
bool IndexColours(const uint32_t* pixels, size_t stride, PngPicture& png,
                  std::vector<unsigned char>& indices, size_t (&uses)[256]) {
    ColourIndex index;
    const size_t width = static_cast<size_t>(png.width);
    indices.resize(width * png.height);
    struct Run {
        unsigned char index;
        size_t length;
    };
    std::vector<Run> runs;  // of the row above
    for (int y = 0; y < png.height; ++y) {
        const uint32_t* row = pixels + stride * static_cast<size_t>(y);
        unsigned char* out = indices.data() + width * y;
        if (y > 0 && std::memcmp(row, row - stride, width * sizeof *row) == 0) {
            std::memcpy(out, out - width, width);
            for (const Run& run : runs)
                uses[run.index] += run.length;
            continue;
        }
        runs.clear();
        uint32_t last = row[0] & 0xFFFFFF;
        int found = index.Find(last, png.palette);
        if (found < 0) return false;
        size_t runStart = 0;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t colour = row[x] & 0xFFFFFF;
            if (colour != last) {
                runs.push_back({static_cast<unsigned char>(found), x - runStart});
                runStart = x;
                last = colour;
                found = index.Find(colour, png.palette);
                if (found < 0) return false;
            }
            out[x] = static_cast<unsigned char>(found);
        }
        runs.push_back({static_cast<unsigned char>(found), width - runStart});
        for (const Run& run : runs)
            uses[run.index] += run.length;
    }
    return true;
}

// Packs the indices of a row, kBits a pixel, the first pixel in the high
// bits.
template <int kBits>
void PackRow(const unsigned char* in, int width, const unsigned char* remap, unsigned char* out) {
    constexpr int kPerByte = 8 / kBits;
    const int whole = width / kPerByte;
    for (int i = 0; i < whole; ++i, in += kPerByte) {
        unsigned byte = 0;
        for (int k = 0; k < kPerByte; ++k)
            byte = byte << kBits | remap[in[k]];
        out[i] = static_cast<unsigned char>(byte);
    }
    const int rest = width - whole * kPerByte;
    if (rest == 0) return;
    unsigned byte = 0;
    for (int k = 0; k < rest; ++k)
        byte = byte << kBits | remap[in[k]];
    out[whole] = static_cast<unsigned char>(byte << (kBits * (kPerByte - rest)));
}

void Prepare(const uint32_t* pixels, size_t stride, PngPicture& png) {
    std::vector<unsigned char> indices;
    size_t uses[256] = {};
    if (IndexColours(pixels, stride, png, indices, uses)) {
        // The most used colour first: index 0 is then the background of most
        // rows, the same byte as the filter type that leads each row, which
        // makes the runs that deflate finds longer (about 1 % smaller).
        const size_t colours = png.palette.size();
        std::vector<unsigned> order(colours);
        for (unsigned i = 0; i < colours; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](unsigned a, unsigned b) { return uses[a] > uses[b]; });
        std::vector<png_color> palette(colours);
        unsigned char remap[256] = {};
        for (unsigned i = 0; i < colours; ++i) {
            palette[i] = png.palette[order[i]];
            remap[order[i]] = static_cast<unsigned char>(i);
        }
        png.palette = std::move(palette);
        png.indexed = true;
        png.bitDepth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
        png.rowBytes = (static_cast<size_t>(png.width) * png.bitDepth + 7) / 8;
        png.rows.assign((png.rowBytes + 1) * png.height, 0);
        auto pack = png.bitDepth == 1   ? PackRow<1>
                    : png.bitDepth == 2 ? PackRow<2>
                    : png.bitDepth == 4 ? PackRow<4>
                                        : PackRow<8>;
        for (int y = 0; y < png.height; ++y) {
            pack(indices.data() + static_cast<size_t>(y) * png.width, png.width, remap,
                 png.rows.data() + (png.rowBytes + 1) * y + 1);
        }
        return;
    }
    png.palette.clear();
    png.rowBytes = static_cast<size_t>(png.width) * 3;
    png.rows.assign((png.rowBytes + 1) * png.height, 0);
    for (int y = 0; y < png.height; ++y) {
        const uint32_t* row = pixels + stride * static_cast<size_t>(y);
        unsigned char* out = png.rows.data() + (png.rowBytes + 1) * y + 1;
        for (int x = 0; x < png.width; ++x) {
            out[3 * x] = Red(row[x]);
            out[3 * x + 1] = Green(row[x]);
            out[3 * x + 2] = Blue(row[x]);
        }
    }
}

// The image data as one zlib stream, made by libdeflate. On the corpus's
// pictures its level 7 makes those of a few bits a pixel 1-4 % smaller than
// zlib's usual level 6, in at most zlib's time; its level 6 makes those of a
// byte a pixel (RGB, or 17 to 256 colours: three to six times the data) as
// small as zlib does, in 60 % of the time. Higher levels would take a PNG
// past ansilove's CPU on the smallest files (bench/README.md).
bool Compress(const PngPicture& png, std::vector<unsigned char>& data) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(png.indexed ? 7 : 6);
    if (compressor == nullptr) return false;
    data.resize(libdeflate_zlib_compress_bound(compressor, png.rows.size()));
    const size_t size = libdeflate_zlib_compress(compressor, png.rows.data(), png.rows.size(),
                                                 data.data(), data.size());
    libdeflate_free_compressor(compressor);
    data.resize(size);
    return size != 0;
}

struct Writing {
    OutputFile* out;
    char message[200];
};

void Write(png_structp png, png_bytep data, size_t size) {
    auto* w = static_cast<Writing*>(png_get_io_ptr(png));
    if (!WriteOutput(*w->out, data, size)) png_error(png, "write failed");
}

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* w = static_cast<Writing*>(png_get_error_ptr(png));
    std::strncpy(w->message, message, sizeof w->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Only C objects here: libpng reports errors by longjmp. libpng writes the
// header and the palette; the image data goes in as it is, in chunks of at
// most 1 MB.
bool Encode(const PngPicture& picture, const std::vector<unsigned char>& data, Writing& w) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &w, Write, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), picture.bitDepth,
                 picture.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.indexed) {
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    }
    png_write_info(png, info);
    constexpr size_t kChunk = size_t{1} << 20;
    for (size_t at = 0; at < data.size(); at += kChunk) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data.data() + at,
                        std::min(kChunk, data.size() - at));
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(OutputFile& out, const uint32_t* pixels, int width, int height, size_t stride) {
    if (width <= 0 || height <= 0) {
        if (out.error.empty()) out.error = "cannot write '" + out.path + "': an empty picture";
        return false;
    }
    PngPicture png;
    png.width = width;
    png.height = height;
    Prepare(pixels, stride, png);
    std::vector<unsigned char> data;
    Writing w{&out, {}};
    if (!Compress(png, data)) {
        std::strncpy(w.message, "cannot compress the picture", sizeof w.message - 1);
    } else if (Encode(png, data, w)) {
        return true;
    }
    if (out.error.empty()) out.error = "cannot write '" + out.path + "': " + w.message;
    return false;
}
