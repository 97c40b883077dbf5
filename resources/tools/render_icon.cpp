// Writes ICON_1 as a PNG of the given size for the desktop's icon theme:
//   render_icon OUT.png SIZE
// The 32 x 32 image is scaled by whole pixels so that it stays sharp.
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "resources/resources.h"

namespace {

int PaletteIndex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // 'T': transparent
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icon OUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 32 || size % 32 != 0) {
        std::fprintf(stderr, "render_icon: SIZE must be a multiple of 32\n");
        return 2;
    }
    const int scale = size / 32;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int index = PaletteIndex(kIcon1.rows[y][x]);
            if (index < 0) continue;
            const DWORD rgb = kIcon1.palette[index];
            const QColor colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    image.setPixelColor(x * scale + dx, y * scale + dy, colour);
                }
            }
        }
    }
    if (!image.save(argv[1], "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
