/*
 * Finds the smallest rectangle holding every pixel that differs between two images, and copies a
 * rectangle from one image to the same place in another. Pixels are compared and copied as raw
 * 4-byte values, so callers must pass 32-bit images of the same size.
 */
#include "export/frame_diff.h"

#include <cstdint>
#include <cstring>

namespace {

const uint32_t* Row(const QImage& image, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

}  // namespace

QRect ChangedRect(const QImage& a, const QImage& b) {
    const int width = a.width();
    const int height = a.height();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    int top = 0;
    while (top < height && std::memcmp(Row(a, top), Row(b, top), rowBytes) == 0)
        ++top;
    if (top == height) return QRect();
    int bottom = height - 1;
    while (bottom > top && std::memcmp(Row(a, bottom), Row(b, bottom), rowBytes) == 0)
        --bottom;
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* pa = Row(a, y);
        const uint32_t* pb = Row(b, y);
        // Most rows change nowhere outside the columns found so far: the
        // pixels are looked at one by one only where they do.
        if (left > 0 && std::memcmp(pa, pb, static_cast<size_t>(left) * 4) != 0) {
            // The memcmp found a difference before left, so this scan needs no bound of its own.
            int x = 0;
            while (pa[x] == pb[x])
                ++x;
            left = x;
        }
        const int after = right + 1;
        if (after < width &&
            std::memcmp(pa + after, pb + after, static_cast<size_t>(width - after) * 4) != 0) {
            int z = width - 1;
            while (pa[z] == pb[z])
                --z;
            right = z;
        }
    }
    // Both corners are inclusive: a single changed pixel at 3, 5 gives a rectangle 1 wide and 1
    // high.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void CopyRect(QImage& target, const QImage& source, const QRect& rect) {
    const size_t bytes = static_cast<size_t>(rect.width()) * 4;
    // The null rectangle of two equal images has top 0 and bottom -1, so nothing is copied.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memcpy(target.scanLine(y) + rect.left() * 4, source.constScanLine(y) + rect.left() * 4,
                    bytes);
    }
}
