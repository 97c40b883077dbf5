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
        int x = 0;
        while (x < left && pa[x] == pb[x])
            ++x;
        if (x < left) left = x;
        int z = width - 1;
        while (z > right && pa[z] == pb[z])
            --z;
        if (z > right) right = z;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void CopyRect(QImage& target, const QImage& source, const QRect& rect) {
    const size_t bytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memcpy(target.scanLine(y) + rect.left() * 4, source.constScanLine(y) + rect.left() * 4,
                    bytes);
    }
}
