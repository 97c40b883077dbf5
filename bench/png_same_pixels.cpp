// The PNG writers of vidro and of libgd (which ansilove calls) on the same
// pixels: each PNG named is decoded and written again by both, RUNS times,
// and the bytes and the CPU time of one writing are printed. libgd gets the
// picture as ansilove hands it over: a palette image when the colours fit
// (the file's own palette and indices when it has one, so that an ansilove
// PNG comes out as ansilove wrote it), else a true-colour image, written
// with gdImagePngPtr at its default level. vidro's writer gets the pixels.
// Not part of CI; bench/png_vs_ansilove.sh runs it.
// Usage: png_same_pixels RUNS FILE.png...
#include <fcntl.h>
#include <gd.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/output_file.h"
#include "export/png_writer.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
    // The file's palette and indices, when it has a palette.
    std::vector<uint32_t> palette;
    std::vector<unsigned char> indices;
};

bool Decode(const char* path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    const bool mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = mapped ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_BGRA;
    std::vector<unsigned char> colourMap(mapped ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
    if (mapped) {
        picture.indices.resize(count);
        if (!png_image_finish_read(&image, nullptr, picture.indices.data(), 0, colourMap.data())) {
            return false;
        }
        for (size_t i = 0; i + 2 < colourMap.size(); i += 3) {
            picture.palette.push_back(0xFF000000u | colourMap[i] << 16 | colourMap[i + 1] << 8 |
                                      colourMap[i + 2]);
        }
        picture.pixels.resize(count);
        for (size_t i = 0; i < count; ++i)
            picture.pixels[i] = picture.palette[picture.indices[i]];
        return true;
    }
    picture.pixels.resize(count);
    return png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
}

// The picture as a libgd image, as ansilove makes one.
gdImagePtr GdImage(const Picture& picture) {
    std::vector<uint32_t> palette = picture.palette;
    std::vector<unsigned char> indices = picture.indices;
    if (palette.empty()) {
        std::unordered_map<uint32_t, unsigned char> index;
        indices.resize(picture.pixels.size());
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            const uint32_t colour = picture.pixels[i] | 0xFF000000u;
            auto found = index.find(colour);
            if (found == index.end()) {
                if (palette.size() == 256) {
                    palette.clear();
                    break;
                }
                found = index.emplace(colour, static_cast<unsigned char>(palette.size())).first;
                palette.push_back(colour);
            }
            indices[i] = found->second;
        }
    }
    if (palette.empty()) {
        gdImagePtr image = gdImageCreateTrueColor(picture.width, picture.height);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                image->tpixels[y][x] = static_cast<int>(
                    picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFFFFFF);
            }
        }
        return image;
    }
    gdImagePtr image = gdImageCreate(picture.width, picture.height);
    for (uint32_t colour : palette) {
        gdImageColorAllocate(image, colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF);
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            image->pixels[y][x] = indices[static_cast<size_t>(y) * picture.width + x];
        }
    }
    return image;
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// vidro's PNG of the picture written once to a file; its size, or -1.
long WriteOurs(const Picture& picture, const std::string& path) {
    OutputFile out;
    out.sync = false;
    if (!BeginOutput(out, path) ||
        !WritePng(out, picture.pixels.data(), picture.width, picture.height,
                  static_cast<size_t>(picture.width)) ||
        !CommitOutput(out)) {
        std::fprintf(stderr, "%s\n", out.error.c_str());
        AbandonOutput(out);
        return -1;
    }
    Picture back;
    if (!Decode(path.c_str(), back) || back.pixels.size() != picture.pixels.size()) return -1;
    for (size_t i = 0; i < back.pixels.size(); ++i) {
        if ((back.pixels[i] ^ picture.pixels[i]) & 0xFFFFFF) {
            std::fprintf(stderr, "%s: vidro's PNG has other pixels\n", path.c_str());
            return -1;
        }
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// CPU milliseconds of one writing by vidro's writer, to /dev/null.
double TimeOurs(const Picture& picture, int runs) {
    const double start = CpuSeconds();
    for (int r = 0; r < runs; ++r) {
        OutputFile out;
        out.path = "/dev/null";
        out.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        WritePng(out, picture.pixels.data(), picture.width, picture.height,
                 static_cast<size_t>(picture.width));
        ::close(out.fd);
    }
    return (CpuSeconds() - start) * 1000 / runs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS FILE.png...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    char folder[] = "/tmp/png_same_pixels.XXXXXX";
    if (runs < 1 || ::mkdtemp(folder) == nullptr) return 2;
    const std::string ours = std::string(folder) + "/ours.png";
    int status = 0;
    std::printf("%-24s %7s %8s %8s %8s %8s\n", "picture", "colours", "gd bytes", "bytes", "gd ms",
                "ms");
    for (int i = 2; i < argc; ++i) {
        Picture picture;
        if (!Decode(argv[i], picture)) {
            std::fprintf(stderr, "cannot read '%s'\n", argv[i]);
            status = 1;
            continue;
        }
        std::unordered_map<uint32_t, int> colours;
        for (uint32_t pixel : picture.pixels)
            colours.emplace(pixel & 0xFFFFFF, 0);

        gdImagePtr image = GdImage(picture);
        int gdSize = 0;
        const double start = CpuSeconds();
        for (int r = 0; r < runs; ++r) {
            void* png = gdImagePngPtr(image, &gdSize);
            gdFree(png);
        }
        const double gdMs = (CpuSeconds() - start) * 1000 / runs;
        gdImageDestroy(image);

        const long size = WriteOurs(picture, ours);
        if (size < 0) status = 1;
        const double ms = TimeOurs(picture, runs);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("%-24s %7zu %8d %8ld %8.2f %8.2f\n", name.c_str(), colours.size(), gdSize, size,
                    gdMs, ms);
    }
    std::remove(ours.c_str());
    ::rmdir(folder);
    return status;
}
