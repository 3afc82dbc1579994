/*
 * Checks the gdi drawing helpers on QImage surfaces. Each test fills a surface with kPaper, draws
 * with kInk or system colours, and reads the result back through pixel() or the painted() set. The
 * expected pixel sets fix exact rules: a line leaves out its end pixel, fills and gradients leave
 * out their right and bottom edge, a frame covers one pixel more each way, and all drawing is
 * clipped to the surface. Region tests check polygon and round-rectangle regions pixel by pixel,
 * and the size test checks how boundedSurfaceSize caps a requested surface.
 */
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace platform;
using namespace platform::gdi;

namespace {

// Paper and ink must differ, because painted() finds drawing only as pixels that no longer have
// the paper colour; ink equal to kPaper would look like nothing was drawn.
constexpr OleColor kPaper = 0xFFFFFF;
constexpr OleColor kInk = 0x0000FF;

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the surface that no longer has the paper colour.
Pixels painted(const QImage& s) {
    Pixels out;
    // Every pixel is scanned, so the cost grows with width times height; the tests keep their
    // surfaces a few pixels across.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (pixel(s, x, y) != static_cast<int32_t>(kPaper))
                out.insert({x, y});
    return out;
}

// One line, drawn from (x1, y1) to (x2, y2), and the exact set of pixels it must paint; any extra
// or missing pixel fails the case.
struct LineCase {
    int x1, y1, x2, y2;
    Pixels expected;
};

// A surface keeps any size a screen can show; one asked for at a size that ran away (a widget at
// Qt's largest, 16777215 pixels) is cut to the largest surface, so no paint can take the memory.
TEST(GdiSurface, SizeIsKeptOnScreenAndBoundedBeyond) {
    // Qt's largest widget size, used as a request far beyond any screen.
    constexpr int kQtLargest = 16777215;
    const struct {
        int width, height;
        QSize expected;
    } cases[] = {
        {12, 7, {12, 7}},
        {2560, 1440, {2560, 1440}},
        {7680, 4320, {7680, 4320}}, // an 8K screen, whole
        {-4, 9, {0, 9}},
        {9, -4, {9, 0}},
        {kQtLargest, 267, {kLargestSurfaceSide, 267}},
        {267, kQtLargest, {267, kLargestSurfaceSide}},
        {kQtLargest, kQtLargest, {kLargestSurfaceSide, int(kLargestSurfacePixels / kLargestSurfaceSide)}},
        {0, kQtLargest, {0, kLargestSurfaceSide}},
        {12000, 12000, {12000, int(kLargestSurfacePixels / 12000)}},
    };
    // Each case checks the exact size, and that width times height stays within
    // kLargestSurfacePixels; the product is taken in qint64 so it cannot overflow int. For
    // example, 12000 by 12000 keeps its width and has its height cut to kLargestSurfacePixels /
    // 12000, and a negative side becomes 0.
    for (const auto& c : cases) {
        const QSize size = boundedSurfaceSize(c.width, c.height);
        EXPECT_EQ(size, c.expected) << c.width << " x " << c.height;
        EXPECT_LE(qint64{size.width()} * size.height(), kLargestSurfacePixels) << c.width << " x " << c.height;
    }
    // Drawn on as any surface, what lies beyond it clipped.
    QImage s = makeSurface(kQtLargest, 3, kPaper);
    // makeSurface applies the same bound, so the surface is kLargestSurfaceSide wide, not the
    // width that was asked for.
    ASSERT_EQ(s.size(), QSize(kLargestSurfaceSide, 3));
    EXPECT_EQ(pixel(s, kLargestSurfaceSide - 1, 2), static_cast<int32_t>(kPaper));
    // The rectangle is left, top, right, bottom, and it runs from two pixels inside the right edge
    // to far past it. Only the last two columns change, so column kLargestSurfaceSide - 3 keeps
    // the paper colour.
    fillRect(s, {kLargestSurfaceSide - 2, 0, kQtLargest, 3}, 0x0000FF);
    EXPECT_EQ(pixel(s, kLargestSurfaceSide - 1, 1), 0x0000FF);
    EXPECT_EQ(pixel(s, kLargestSurfaceSide - 3, 1), static_cast<int32_t>(kPaper));
}

// The end point is never painted. A line from 0,0 to 10,0 paints x 0 to 9, a zero-length line
// paints nothing, and a line that starts off the surface paints only its part on the surface.
TEST(GdiLine, LeavesOutItsEndPixel) {
    const LineCase cases[] = {
        {0, 0, 10, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {4, 1, 0, 1, {{4, 1}, {3, 1}, {2, 1}, {1, 1}}},
        {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
        {2, 3, 2, 0, {{2, 3}, {2, 2}, {2, 1}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {6, 5, 10, 1, {{6, 5}, {7, 4}, {8, 3}, {9, 2}}},
        {3, 3, 3, 3, {}},
        {5, 0, 6, 0, {{5, 0}}},      // a one-step line is a single pixel
        {5, 2, 4, 2, {{5, 2}}},      // also backwards
        {-3, 0, 2, 0, {{0, 0}, {1, 0}}}, // clipped at the surface edge
    };
    for (const auto& c : cases) {
        QImage s = makeSurface(12, 7, kPaper);
        drawLine(s, c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_EQ(painted(s), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

// From 0,0 to 8,2 the line must paint exactly 8 pixels, one in each of columns 0 to 7. It includes
// the start point and leaves out 8,2.
TEST(GdiLine, ShallowLineStepsOncePerColumn) {
    QImage s = makeSurface(12, 7, kPaper);
    drawLine(s, 0, 0, 8, 2, kInk);
    const Pixels p = painted(s);
    EXPECT_EQ(p.size(), 8u);
    for (int x = 0; x < 8; ++x) {
        int rows = 0;
        for (int y = 0; y < 7; ++y)
            rows += p.count({x, y}) ? 1 : 0;
        EXPECT_EQ(rows, 1) << "column " << x;
    }
    EXPECT_TRUE(p.count({0, 0}));
    EXPECT_FALSE(p.count({8, 2}));
}

// drawFrame(0, 0, 9, 4) paints the outline of columns 0 to 9 and rows 0 to 4, which is 10 by 5
// pixels, one more each way than 9 and 4.
TEST(GdiFrame, OutlineOfWByHCoversOneMorePixelEachWay) {
    QImage s = makeSurface(12, 7, kPaper);
    drawFrame(s, 0, 0, 9, 4, kInk);
    Pixels expected;
    for (int x = 0; x <= 9; ++x) {
        expected.insert({x, 0});
        expected.insert({x, 4});
    }
    for (int y = 0; y <= 4; ++y) {
        expected.insert({0, y});
        expected.insert({9, y});
    }
    EXPECT_EQ(painted(s), expected);
}

TEST(GdiFill, ExcludesRightAndBottomAndClips) {
    QImage s = makeSurface(6, 5, kPaper);
    // The rectangle is left, top, right, bottom: {1, 1, 4, 3} paints x 1 to 3 and y 1 to 2,
    // leaving out column 4 and row 3.
    fillRect(s, {1, 1, 4, 3}, kInk);
    EXPECT_EQ(painted(s), (Pixels{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));

    QImage t = makeSurface(4, 3, kPaper);
    // Parts left of and above the surface are cut off, so {-5, -5, 2, 1} leaves only x 0 and 1 on
    // row 0.
    fillRect(t, {-5, -5, 2, 1}, kInk);
    EXPECT_EQ(painted(t), (Pixels{{0, 0}, {1, 0}}));
    fillRect(t, {3, 2, 1, 1}, kInk); // inside out: nothing
    EXPECT_EQ(painted(t).size(), 2u);
}

TEST(GdiGradient, RowsRunFromStartToEndColour) {
    QImage s = makeSurface(8, 7, kPaper);
    // Going from 0 to 100 in the low byte over 4 steps, rows 1 to 5 take 0, 25, 50, 75 and 100:
    // one row for each step plus the start row, each rising by 100 / 4 = 25. Columns 1 to 4 are
    // painted and column 5 is not.
    drawGradient(s, 0x000000, 0x000064, 1, 1, 5, 4);
    const int reds[] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pixel(s, 1, 1 + i), reds[i]) << "row " << i;
        EXPECT_EQ(pixel(s, 4, 1 + i), reds[i]);
        EXPECT_EQ(pixel(s, 5, 1 + i), static_cast<int32_t>(kPaper)) << "right column is excluded";
        EXPECT_EQ(pixel(s, 0, 1 + i), static_cast<int32_t>(kPaper));
    }
    EXPECT_EQ(pixel(s, 1, 6), static_cast<int32_t>(kPaper));
    EXPECT_EQ(pixel(s, 1, 0), static_cast<int32_t>(kPaper));
}

TEST(GdiGradient, StepsRoundHalvesToEven) {
    QImage s = makeSurface(2, 3, kPaper);
    drawGradient(s, 0x000000, 0x000005, 0, 0, 1, 2); // 0, 2.5, 5
    EXPECT_EQ(pixel(s, 0, 1), 2);
    drawGradient(s, 0x000000, 0x000007, 0, 0, 1, 2); // 0, 3.5, 7
    // 3.5 rounds up to 4, its even neighbour, just as 2.5 above rounded down to 2.
    EXPECT_EQ(pixel(s, 0, 1), 4);
    EXPECT_EQ(pixel(s, 0, 2), 7);
}

TEST(GdiGradient, ToolbarStripHasExactEndColours) {
    const OleColor top = rgb(221, 236, 254);
    const OleColor bottom = rgb(129, 169, 226);
    QImage s = makeSurface(3, 30, kPaper);
    // 28 steps paint rows 0 to 28, so row 28 is exactly the bottom colour and row 29 keeps the
    // paper colour.
    drawGradient(s, top, bottom, 0, 0, 3, 28);
    EXPECT_EQ(pixel(s, 0, 0), static_cast<int32_t>(top));
    EXPECT_EQ(pixel(s, 2, 28), static_cast<int32_t>(bottom));
    EXPECT_EQ(pixel(s, 0, 29), static_cast<int32_t>(kPaper));
    // Row 14 of 28 is the exact middle: (221 + 129) / 2 = 175, (236 + 169) / 2 = 202.5 -> 202,
    // (254 + 226) / 2 = 240.
    EXPECT_EQ(pixel(s, 1, 14), static_cast<int32_t>(rgb(175, 202, 240)));
}

TEST(GdiGradient, NegativeStepsDrawNothingAndZeroStepsOneRow) {
    QImage s = makeSurface(4, 4, kPaper);
    // Negative steps leave the surface untouched; zero steps paint a single row in the start
    // colour.
    drawGradient(s, kInk, 0, 0, 0, 4, -1);
    EXPECT_TRUE(painted(s).empty());
    drawGradient(s, kInk, 0, 0, 2, 4, 0);
    EXPECT_EQ(painted(s), (Pixels{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));
    EXPECT_EQ(pixel(s, 0, 2), static_cast<int32_t>(kInk));
}

TEST(GdiGradientHorizontal, ColumnsRunFromStartToEndColour) {
    QImage s = makeSurface(7, 5, kPaper);
    // Five columns (1 to 5) over three rows (1 to 3) take colour, so 15 pixels change; row 4 is
    // left out as the bottom edge.
    drawGradientHorizontal(s, 0x000000, 0x000064, 1, 1, 5, 4);
    const int reds[] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pixel(s, 1 + i, 1), reds[i]);
        EXPECT_EQ(pixel(s, 1 + i, 3), reds[i]);
        EXPECT_EQ(pixel(s, 1 + i, 4), static_cast<int32_t>(kPaper)) << "bottom row is excluded";
    }
    EXPECT_EQ(painted(s).size(), 15u);
}

// For one edge kind, the system colour that each ring's light and dark sides must take.
struct EdgeCase {
    int edge;
    int outerLight, outerDark, innerLight, innerDark; // system colour indexes; -1: no inner ring
};

TEST(GdiEdge, RingsTakeTheClassicColours) {
    const EdgeCase cases[] = {
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, -1, -1},
        {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, -1, -1},
    };
    for (const auto& c : cases) {
        // The surface starts in kInk, so any pixel drawEdge leaves alone still reads as kInk.
        QImage s = makeSurface(8, 6, kInk);
        drawEdge(s, {0, 0, 8, 6}, c.edge, BF_RECT);
        const auto sys = [](int index) { return static_cast<int32_t>(GetSysColor(index)); };
        EXPECT_EQ(pixel(s, 0, 0), sys(c.outerLight)) << c.edge;
        EXPECT_EQ(pixel(s, 3, 0), sys(c.outerLight));
        EXPECT_EQ(pixel(s, 0, 4), sys(c.outerLight));
        EXPECT_EQ(pixel(s, 7, 0), sys(c.outerDark)) << "top-right corner belongs to the dark side";
        EXPECT_EQ(pixel(s, 0, 5), sys(c.outerDark)) << "bottom-left corner belongs to the dark side";
        EXPECT_EQ(pixel(s, 7, 5), sys(c.outerDark));
        // Edge kinds with two rings paint an inner ring one pixel in; on an 8 by 6 rectangle,
        // pixel 2,2 lies inside both rings.
        if (c.innerLight >= 0) {
            EXPECT_EQ(pixel(s, 1, 1), sys(c.innerLight));
            EXPECT_EQ(pixel(s, 6, 4), sys(c.innerDark));
            EXPECT_EQ(pixel(s, 2, 2), static_cast<int32_t>(kInk)) << "the middle is left as it was";
        } else {
            EXPECT_EQ(pixel(s, 1, 1), static_cast<int32_t>(kInk)) << "one kind alone is one ring";
        }
    }
}

TEST(GdiEdge, OnlyTheAskedSides) {
    QImage s = makeSurface(6, 6, kInk);
    // Only the top and left sides are asked for: the top row runs all the way to 5,0, while the
    // right column and the bottom row keep the ink.
    drawEdge(s, {0, 0, 6, 6}, BDR_RAISEDINNER, BF_TOP | BF_LEFT);
    EXPECT_EQ(pixel(s, 5, 0), static_cast<int32_t>(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(pixel(s, 5, 5), static_cast<int32_t>(kInk));
    EXPECT_EQ(pixel(s, 5, 3), static_cast<int32_t>(kInk));
}

TEST(GdiRegion, RectanglePolygonCoversExactlyItsPixels) {
    // The corners 7,0 and 7,5 lie on the right and bottom boundary, so the region holds columns 0
    // to 6 and rows 0 to 4, the same as QRegion(0, 0, 7, 5).
    const QRegion r = polygonRegion(QPolygon({QPoint(0, 0), QPoint(7, 0), QPoint(7, 5), QPoint(0, 5)}));
    EXPECT_EQ(r, QRegion(0, 0, 7, 5));
}

TEST(GdiRegion, DiagonalThroughAPixelCentreLeavesThePixelOut) {
    // A triangle whose long side runs through the centres of (0,0), (1,1), (2,2).
    const QRegion r = polygonRegion(QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(4, 4)}));
    // Pixels whose centre lies on the long side, such as 0,0 and 2,2, stay out. 1,0 and 3,2 lie
    // inside, and 4,0 falls on the right boundary.
    EXPECT_FALSE(r.contains(QPoint(0, 0)));
    EXPECT_FALSE(r.contains(QPoint(2, 2)));
    EXPECT_TRUE(r.contains(QPoint(1, 0)));
    EXPECT_TRUE(r.contains(QPoint(3, 2)));
    EXPECT_FALSE(r.contains(QPoint(4, 0)));
}

TEST(GdiRegion, RoundRectangleCutsOnlyTheCorners) {
    // A 40 by 30 rectangle with 18 by 18 rounding: the outermost corner pixels are cut, while edge
    // midpoints, points 9 pixels along each edge, and the middle stay in.
    const QRegion r = roundRectRegion({0, 0, 40, 30}, 18, 18);
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(2, 1), QPoint(37, 28)})
        EXPECT_FALSE(r.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(9, 0), QPoint(30, 0), QPoint(0, 9), QPoint(39, 20), QPoint(20, 29), QPoint(20, 15),
                           QPoint(3, 3), QPoint(36, 26)})
        EXPECT_TRUE(r.contains(p)) << p.x() << "," << p.y();
    // Mirror images at every corner.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(r.contains(QPoint(x, y)), r.contains(QPoint(39 - x, 29 - y))) << x << "," << y;
    // The rounding removes no full row or column, so the bounding rectangle is still the whole 40
    // by 30.
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 40, 30));
}

} // namespace
