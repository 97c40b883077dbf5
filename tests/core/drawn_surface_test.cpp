// The drawn surface against a plain model of what a window shows: random
// runs of mixed single and double-byte text drawn at any pixel (also off the
// grid and past its edges), clipped to random rectangles, and scrolls of
// random rectangles by any distance, at cell sizes with and without a power
// of two. The model decodes a run byte by byte and scrolls by copying the
// whole grid; the surface keeps its rows in any order, so it is read only
// through DrawnRow, DescribeDrawnRow and SameDrawnCells.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/drawn_surface.h"

namespace {

constexpr bool IsLead(uint8_t ch) {
    return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC);
}

// The model: a surface whose rows stay in order, changed cell by cell.
struct Model {
    DrawnSurface s;
};

int FloorDiv(int value, int by) {
    const int q = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? q - 1 : q;
}

int CeilDiv(int value, int by) {
    return -FloorDiv(-value, by);
}

void Put(Model& m, int row, int col, int firstCol, int lastCol, DrawnCell cell) {
    if (col >= firstCol && col < lastCol && col >= 0 && col < kDrawnCols) m.s.kept[row][col] = cell;
}

// A run decoded as TextOut decodes it, stored where its cells are allowed.
void ModelText(Model& m, int x, int y, const std::string& bytes, COLORREF text, COLORREF back,
               int firstCol, int lastCol) {
    const int row = FloorDiv(y, m.s.cellHeight);
    if (row < 0 || row >= kDrawnRows) return;
    const int col = FloorDiv(x, m.s.cellWidth);
    const int count = static_cast<int>(bytes.size());
    for (int i = 0; i < count;) {
        const auto ch = static_cast<uint8_t>(bytes[i]);
        if (IsLead(ch) && i + 1 < count) {
            const auto trail = static_cast<uint8_t>(bytes[i + 1]);
            Put(m, row, col + i, firstCol, lastCol, {ch, trail, kDrawnLeft, 0, text, back});
            Put(m, row, col + i + 1, firstCol, lastCol, {trail, ch, kDrawnRight, 0, text, back});
            i += 2;
        } else {
            Put(m, row, col + i, firstCol, lastCol, {ch, 0, kDrawnSingle, 0, text, back});
            i += 1;
        }
    }
}

void ModelClipped(Model& m, int x, int y, const RECT& clip, const std::string& bytes, COLORREF text,
                  COLORREF back) {
    const int w = m.s.cellWidth;
    const int h = m.s.cellHeight;
    const int row = FloorDiv(y, h);
    // Only cells wholly inside the clip change.
    if (clip.top > row * h || clip.bottom < (row + 1) * h) return;
    ModelText(m, x, y, bytes, text, back, CeilDiv(clip.left, w), FloorDiv(clip.right, w));
}

// Every cell that the rectangle covers in part moves by whole rows.
void ModelScroll(Model& m, int dy, const RECT& rect) {
    const int w = m.s.cellWidth;
    const int h = m.s.cellHeight;
    const int rows = FloorDiv(dy, h);
    const DrawnSurface before = m.s;
    for (int r = std::max(FloorDiv(rect.top, h), 0);
         r < std::min(CeilDiv(rect.bottom, h), kDrawnRows); ++r) {
        if (r + rows < 0 || r + rows >= kDrawnRows) continue;
        for (int c = std::max(FloorDiv(rect.left, w), 0);
             c < std::min(CeilDiv(rect.right, w), kDrawnCols); ++c)
            m.s.kept[r + rows][c] = before.kept[r][c];
    }
}

std::string Rows(const DrawnSurface& s) {
    std::string out;
    for (int r = 0; r < kDrawnRows; ++r)
        out += std::to_string(r) + ": " + DescribeDrawnRow(s, r) + "\n";
    return out;
}

TEST(DrawnSurface, DrawsAndScrollsAsThePlainModel) {
    // Leads, trails, ASCII, and bytes of neither kind (0x80, half-width kana).
    const std::string alphabet = "ab \x82\x83\x88\x9f\xe0\xfc\x40\xa0\xdf\x80\xfd";
    const struct { int16_t w, h; } kSizes[] = {{8, 16}, {7, 13}};
    for (const auto& size : kSizes) {
        std::mt19937 random(static_cast<unsigned>(size.w * 100 + size.h));
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        DrawnSurface surface;
        ClearDrawnSurface(surface, size.w, size.h);
        // Given the same drawing, through its own calls or directly.
        DrawnModel planes;
        ClearDrawnModel(planes, size.w, size.h);
        Model model;
        ClearDrawnSurface(model.s, size.w, size.h);
        const int w = size.w;
        const int h = size.h;
        // The digests: the same for the same cells however they are kept,
        // and changed by a step exactly when a cell changed.
        DrawnSurface previous = model.s;
        uint64_t previousDigest = DrawnCellsDigest(model.s);
        for (int step = 0; step < 6000; ++step) {
            const COLORREF text = RGB(pick(0, 255), 0, pick(0, 3));
            const COLORREF back = RGB(0, pick(0, 3), pick(0, 255));
            // Mostly on the grid, sometimes between cells or off its edges.
            const int x = pick(0, 3) == 0 ? pick(-3 * w, 84 * w) : pick(-2, 81) * w;
            const int y = pick(0, 3) == 0 ? pick(-h, 27 * h) : pick(-1, 26) * h;
            std::string bytes;
            // Runs of one byte, of a few, and past 64 cells.
            const int length = pick(0, 4) == 0 ? 1 : pick(0, 5) == 0 ? pick(60, 150) : pick(0, 20);
            const bool pairs = pick(0, 1) == 0;
            for (int i = 0; i < length; ++i) {
                const int k = pairs && i % 2 == 0 ? pick(3, 8) : pick(0, int(alphabet.size()) - 1);
                bytes += alphabet[static_cast<size_t>(k)];
            }
            RECT rect;
            SetRect(&rect, pick(-w, 83 * w), pick(-h, 27 * h), 0, 0);
            rect.right = rect.left + pick(0, 84 * w);
            rect.bottom = rect.top + pick(0, 28 * h);
            std::string what;
            SetPlatformBackend(&DrawnModelBackend());
            HDC onPlanes = GetDC(DrawnModelWindow(&planes));
            SetBkColor(onPlanes, back);
            SetTextColor(onPlanes, text);
            switch (pick(0, 5)) {
                case 0:
                case 1:
                    DrawnTextOut(surface, x, y, bytes.data(), length, text, back);
                    ModelText(model, x, y, bytes, text, back, 0, kDrawnCols);
                    if (x % w == 0 && y % h == 0) {
                        DrawModelText(planes, FloorDiv(y, h), FloorDiv(x, w), bytes.data(), length,
                                      DrawnColours(text, back));
                    } else {
                        TextOut(onPlanes, x, y, bytes.data(), length);
                    }
                    what = "text";
                    break;
                case 2:
                    DrawnTextOutClipped(surface, x, y, rect, bytes.data(), length, text, back);
                    ModelClipped(model, x, y, rect, bytes, text, back);
                    ExtTextOut(onPlanes, x, y, ETO_CLIPPED, &rect, bytes.data(), length, nullptr);
                    what = "clipped text";
                    break;
                case 3: {
                    // Through the drawing calls, as a window draws.
                    const bool clipped = pick(0, 1) == 0;
                    auto draw = [&](HDC context) {
                        if (clipped) {
                            ExtTextOut(context, x, y, ETO_CLIPPED, &rect, bytes.data(), length,
                                       nullptr);
                        } else {
                            TextOut(context, x, y, bytes.data(), length);
                        }
                    };
                    draw(onPlanes);
                    SetPlatformBackend(&DrawnSurfaceBackend());
                    HDC context = GetDC(DrawnWindow(&surface));
                    SetTextColor(context, text);
                    EXPECT_EQ(SetBkColor(context, back), RGB(255, 255, 255));
                    EXPECT_EQ(SetTextColor(context, text), text);
                    draw(context);
                    if (clipped) {
                        ModelClipped(model, x, y, rect, bytes, text, back);
                    } else {
                        ModelText(model, x, y, bytes, text, back, 0, kDrawnCols);
                    }
                    ReleaseDC(DrawnWindow(&surface), context);
                    SetPlatformBackend(&DrawnModelBackend());
                    what = "drawing calls";
                    break;
                }
                default: {
                    // The scroll of a line end (the screen's rows and one
                    // below, 80 columns), or any rectangle.
                    const int dy = pick(0, 3) == 0 ? pick(-4 * h, 4 * h) : (pick(0, 1) * 2 - 1) * h;
                    if (pick(0, 1) == 0) SetRect(&rect, 0, pick(0, 3) * h, 80 * w, 26 * h);
                    DrawnScrollWindow(surface, dy, rect);
                    ModelScroll(model, dy, rect);
                    ScrollWindow(DrawnModelWindow(&planes), 0, dy, &rect, nullptr);
                    what = "scroll by " + std::to_string(dy);
                    break;
                }
            }
            ReleaseDC(DrawnModelWindow(&planes), onPlanes);
            SetPlatformBackend(nullptr);
            DrawnSurface fromPlanes;
            CopyDrawnModel(planes, fromPlanes);
            ASSERT_TRUE(SameDrawnCells(fromPlanes, model.s))
                << "planes: cell " << w << " x " << h << ", step " << step << ", " << what << " at "
                << x << "," << y << " rect " << rect.left << "," << rect.top << "-" << rect.right
                << "," << rect.bottom << " bytes " << length << "\n"
                << Rows(fromPlanes) << "model:\n"
                << Rows(model.s);
            ASSERT_TRUE(SameDrawnCells(surface, model.s))
                << "cell " << w << " x " << h << ", step " << step << ", " << what << " at " << x
                << "," << y << " rect " << rect.left << "," << rect.top << "-" << rect.right << ","
                << rect.bottom << " bytes " << length << "\n"
                << Rows(surface) << "model:\n"
                << Rows(model.s);
            const uint64_t digest = DrawnCellsDigest(model.s);
            ASSERT_EQ(DrawnCellsDigest(surface), digest) << "step " << step << ", " << what;
            ASSERT_EQ(DrawnModelDigest(planes), digest) << "step " << step << ", " << what;
            ASSERT_EQ(digest != previousDigest, !SameDrawnCells(previous, model.s))
                << "step " << step << ", " << what;
            previous = model.s;
            previousDigest = digest;
        }
        // A copy (a keyframe's) shows the same rows in the same order.
        const DrawnSurface copy = surface;
        EXPECT_EQ(Rows(copy), Rows(model.s));
        EXPECT_TRUE(SameDrawnCells(copy, model.s));
    }
}

// One field of one cell changed, in each of the digest's lanes and at the
// grid's corners: every picture has its own digest, a model's the same.
TEST(DrawnSurface, EveryFieldOfEveryLaneChangesTheDigest) {
    DrawnSurface base;
    ClearDrawnSurface(base, 8, 16);
    std::vector<uint64_t> seen = {DrawnCellsDigest(base)};
    const struct {
        int row, col;
    } kPlaces[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {12, 40}, {25, 80}, {25, 81}};
    for (const auto& place : kPlaces) {
        for (int field = 0; field < 5; ++field) {
            DrawnSurface changed = base;
            DrawnCell& cell = changed.kept[place.row][place.col];
            switch (field) {
                case 0:
                    cell.ch = 'x';
                    break;
                case 1:
                    cell.other = 0x82;
                    break;
                case 2:
                    cell.piece = kDrawnRight;
                    break;
                case 3:
                    cell.text = RGB(255, 255, 254);
                    break;
                default:
                    cell.back = RGB(0, 0, 1);
                    break;
            }
            const uint64_t digest = DrawnCellsDigest(changed);
            DrawnModel model;
            ModelOfDrawnSurface(changed, model);
            EXPECT_EQ(DrawnModelDigest(model), digest);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), digest), 0)
                << "row " << place.row << " column " << place.col << " field " << field;
            seen.push_back(digest);
        }
    }
}

}  // namespace
