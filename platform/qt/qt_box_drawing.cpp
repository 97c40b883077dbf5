// Box-drawing characters drawn as whole-pixel rectangles instead of from the
// font: a font draws its lines short of the cell's edges or off its middle,
// so lines of neighbouring cells would not meet.
#include <QImage>
#include <algorithm>

#include "platform/qt/qt_internal.h"
#include "text/box_drawing.h"

namespace {

int Thickness(Arm arm, int light) {
    return arm == Arm::kHeavy ? std::max(light + 1, 2 * light) : arm == Arm::kLight ? light : 0;
}

void Fill(QImage& mask, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, mask.width());
    y1 = std::min(y1, mask.height());
    for (int y = y0; y < y1; ++y) {
        uchar* line = mask.scanLine(y);
        std::fill(line + std::max(x0, 0), line + std::max(x1, x0), uchar{255});
    }
}

}  // namespace

void DrawBoxMask(QImage& mask, const BoxArms& arms) {
    const int width = mask.width();
    const int height = mask.height();
    // One light line is a sixteenth of the cell's height, at least a pixel.
    const int light = std::max(1, (height + 8) / 16);
    const int up = Thickness(arms.up, light), down = Thickness(arms.down, light);
    const int left = Thickness(arms.left, light), right = Thickness(arms.right, light);
    // The middle: where the vertical and the horizontal line run. Every cell
    // of a size puts them at the same place, so they line up across cells.
    const int vertical = std::max(up, down);
    const int horizontal = std::max(left, right);
    const int vx0 = (width - vertical) / 2, vx1 = vx0 + vertical;
    const int hy0 = (height - horizontal) / 2, hy1 = hy0 + horizontal;
    // Each arm runs from its edge through the middle, so that arms of
    // different weights join without a notch.
    if (up > 0) Fill(mask, (width - up) / 2, 0, (width - up) / 2 + up, std::max(hy1, height / 2));
    if (down > 0) {
        Fill(mask, (width - down) / 2, std::min(hy0, height / 2), (width - down) / 2 + down,
             height);
    }
    if (left > 0) {
        Fill(mask, 0, (height - left) / 2, std::max(vx1, width / 2), (height - left) / 2 + left);
    }
    if (right > 0) {
        Fill(mask, std::min(vx0, width / 2), (height - right) / 2, width,
             (height - right) / 2 + right);
    }
}
