// The image surface writes its pixels straight into the image and keeps the texts it prints as
// pixel runs. These tests hold it to the plain way of drawing the same things: lines through
// gdi::drawLine and gdi::fillRect (patterned lines filtered from the solid path on a scratch
// image), texts through gdi::drawText, pixel for pixel.
#include "platform/surface.h"

#include "platform/gdi.h"
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using platform::ImageSurface;
using platform::OleColor;
namespace gdi = platform::gdi;

namespace {

// Colours here are in OLE order: kRed reads back from the image as the QRgb value 0xFF0000, as the
// halo test checks.
constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kRed = 0x0000FF;

// --- The plain drawing the surface is held to ---

int pixelOf(double twips, int perPixel) {
    // Rounds to the nearest pixel, halves to even. At the 15 twips a pixel these tests use, 7.5
    // twips (0.5) gives 0 and 22.5 twips (1.5) gives 2, which is what the "halves to even" segment
    // exercises.
    return static_cast<int>(std::rint(twips / perPixel));
}

// Pixel run lengths of each dashed or dotted style, alternating on and off and starting on. Any
// other style gets no runs.
std::vector<int> patternRuns(int style) {
    switch (style) {
    case platform::vbDash:
        return {18, 6};
    case platform::vbDot:
        return {3, 3};
    case platform::vbDashDot:
        return {9, 6, 3, 6};
    case platform::vbDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// Whether a pixel `step` pixels along the line is inked. For example, dash-dot {9, 6, 3, 6} has a
// period of 24. Step 40 leaves 16, then 7 after the first run, then 1 after the second, which
// falls in run 2, an even one, so on. Callers pass the runs of a dashed or dotted style.
bool patternOn(const std::vector<int>& runs, int step) {
    int period = 0;
    for (int run : runs)
        period += run;
    int pos = step % period;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (pos < runs[i]) return i % 2 == 0;
        pos -= runs[i];
    }
    return false;
}

// The reference pen the surface is compared against. It keeps a reference to the image, so the
// image must outlive it.
class PlainPen {
public:
    PlainPen(QImage& image, int width, int style, OleColor color)
        : m_image(image), m_width(width), m_style(style), m_color(color) {
        // A pen wider than a pixel draws solid whatever its style, and inside-solid is drawn as
        // solid.
        if (m_width > 1 || m_style == platform::vbInsideSolid) m_style = platform::vbSolid;
    }

    // Takes pixel coordinates that may still be fractional; plainLine has already divided the
    // twips.
    void line(double x1, double y1, double x2, double y2) {
        if (m_style == platform::vbInvisible) return;
        // Ends within 16384 pixels are used as given. When any end lies farther out, the segment
        // is cut to the image grown by the pen width plus 2 on every side, and nothing is drawn
        // when it misses that area.
        constexpr double kFar = 16384;
        if (std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)}) > kFar) {
            if (!platform::clipSegment(x1, y1, x2, y2, -m_width - 2.0, -m_width - 2.0,
                           m_image.width() + m_width + 2.0, m_image.height() + m_width + 2.0))
                return;
        }
        const int ix1 = static_cast<int>(std::rint(x1));
        const int iy1 = static_cast<int>(std::rint(y1));
        const int ix2 = static_cast<int>(std::rint(x2));
        const int iy2 = static_cast<int>(std::rint(y2));
        // Exactly one path draws: wide pens, then thin solid lines, then thin patterned ones.
        // Invisible lines have already returned.
        if (m_width > 1)
            wide(ix1, iy1, ix2, iy2);
        else if (m_style == platform::vbSolid)
            solid(ix1, iy1, ix2, iy2);
        else
            patterned(ix1, iy1, ix2, iy2);
    }

private:
    // Horizontal and vertical lines become one-pixel-thick rectangles holding the first end but
    // not the last. From x 10 to 3 the rectangle spans 4 to 11, so pixels 4 to 10 are filled. A
    // single point and slanted lines go to gdi::drawLine.
    void solid(int x1, int y1, int x2, int y2) {
        if (y1 == y2 && x1 != x2)
            gdi::fillRect(m_image, {x1 < x2 ? x1 : x2 + 1, y1, x1 < x2 ? x2 : x1 + 1, y1 + 1},
                          m_color);
        else if (x1 == x2 && y1 != y2)
            gdi::fillRect(m_image, {x1, y1 < y2 ? y1 : y2 + 1, x1 + 1, y1 < y2 ? y2 : y1 + 1},
                          m_color);
        else
            gdi::drawLine(m_image, x1, y1, x2, y2, m_color);
    }

    // Draws the line again at each offset from lo to hi across its shorter axis, then stamps a
    // square of the pen width on both ends. Width 3 gives offsets -1 to 1; width 2 gives 0 and 1.
    void wide(int x1, int y1, int x2, int y2) {
        const int lo = -(m_width - 1) / 2;
        const int hi = m_width / 2;
        const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
        for (int o = lo; o <= hi; ++o) {
            if (flat)
                gdi::drawLine(m_image, x1, y1 + o, x2, y2 + o, m_color);
            else
                gdi::drawLine(m_image, x1 + o, y1, x2 + o, y2, m_color);
        }
        gdi::fillRect(m_image, {x1 + lo, y1 + lo, x1 + hi + 1, y1 + hi + 1}, m_color);
        gdi::fillRect(m_image, {x2 + lo, y2 + lo, x2 + hi + 1, y2 + hi + 1}, m_color);
    }

    // The pattern is counted from the line's first end along its longer axis. A reversed line
    // therefore starts its dash at the other end from the forward one.
    void patterned(int x1, int y1, int x2, int y2) {
        const std::vector<int> runs = patternRuns(m_style);
        // The solid path on a scratch image covering the line, then its pixels by pattern.
        const int ox = std::min(x1, x2);
        const int oy = std::min(y1, y2);
        // The scratch image is the line's bounding box, black, so the solid path's pixels are the
        // only white ones.
        QImage scratch = gdi::makeSurface(std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1, 0x000000);
        gdi::drawLine(scratch, x1 - ox, y1 - oy, x2 - ox, y2 - oy, 0xFFFFFF);
        const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
        for (int y = 0; y < scratch.height(); ++y) {
            for (int x = 0; x < scratch.width(); ++x) {
                if (gdi::pixel(scratch, x, y) != 0xFFFFFF) continue;
                // A pixel's distance from the first end, counted along x for flat lines and along
                // y for steep ones.
                const int step = flat ? std::abs(x + ox - x1) : std::abs(y + oy - y1);
                if (patternOn(runs, step)) gdi::setPixel(m_image, x + ox, y + oy, m_color);
            }
        }
    }

    QImage& m_image;
    int m_width;
    int m_style;
    OleColor m_color;
};

// Converts twips to pixels without rounding; PlainPen::line rounds after any clipping.
void plainLine(QImage& image, double x1, double y1, double x2, double y2, int width, int style,
               OleColor color) {
    PlainPen(image, width, style, color)
        .line(x1 / TwipsX, y1 / TwipsY, x2 / TwipsX, y2 / TwipsY);
}

// A box is first snapped to whole pixels with its corners ordered, so swapped corners draw the
// same box.
void plainBox(QImage& image, double x1, double y1, double x2, double y2, int width, int style,
              OleColor color, bool filled) {
    const int left = std::min(pixelOf(x1, TwipsX), pixelOf(x2, TwipsX));
    const int right = std::max(pixelOf(x1, TwipsX), pixelOf(x2, TwipsX));
    const int top = std::min(pixelOf(y1, TwipsY), pixelOf(y2, TwipsY));
    const int bottom = std::max(pixelOf(y1, TwipsY), pixelOf(y2, TwipsY));
    if (filled) {
        // Filled boxes include their right and bottom pixel rows, hence the +1.
        gdi::fillRect(image, {left, top, right + 1, bottom + 1}, color);
        return;
    }
    // A thin solid outline goes through gdi::drawFrame. Every other pen walks the four edges
    // clockwise from the top left.
    if (width == 1 && style == platform::vbSolid) {
        gdi::drawFrame(image, left, top, right - left, bottom - top, color);
        return;
    }
    PlainPen pen(image, width, style, color);
    pen.line(left, top, right, top);
    pen.line(right, top, right, bottom);
    pen.line(right, bottom, left, bottom);
    pen.line(left, bottom, left, top);
    // The closing left edge runs upward and ends on the top-left pixel, which the solid path
    // leaves out, so it is set here for thin visible pens.
    if (width == 1 && style != platform::vbInvisible) gdi::setPixel(image, left, top, color);
}

// Where two pictures differ first, or "" when they are the same.
std::string firstDifference(const QImage& got, const QImage& want) {
    // Reports the first differing pixel in row order with both colours in hex; a size mismatch is
    // reported before any pixel is read.
    if (got.size() != want.size()) return "size differs";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (gdi::pixel(got, x, y) != gdi::pixel(want, x, y)) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << "): " << std::hex << gdi::pixel(got, x, y)
                    << " instead of " << gdi::pixel(want, x, y);
                return out.str();
            }
    return {};
}

// Counts pixels that are not white, so 0 means nothing was drawn on a fresh white picture.
int inked(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (gdi::pixel(image, x, y) != static_cast<int32_t>(kWhite)) ++n;
    return n;
}

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// A named segment or box in twips; the name only labels failures.
struct Segment {
    const char* name;
    double x1;
    double y1;
    double x2;
    double y2;
};

// In twips on a 40 x 30-pixel picture (600 x 450 twips).
const Segment kSegments[] = {
    {"flat", 15, 30, 555, 120},
    {"flat reversed", 555, 120, 15, 30},
    {"steep", 30, 15, 120, 435},
    {"steep reversed", 120, 435, 30, 15},
    {"steep leftwards", 450, 15, 300, 420},
    {"diagonal", 0, 0, 435, 435},
    {"horizontal", 15, 150, 570, 150},
    {"horizontal reversed", 570, 165, 15, 165},
    {"vertical", 150, 15, 150, 420},
    {"vertical reversed", 165, 420, 165, 15},
    {"single point", 150, 150, 150, 150},
    {"shorter than a pixel", 150, 150, 157, 152},
    {"one pixel", 150, 150, 165, 150},
    {"halves to even", 7.5, 22.5, 352.5, 97.5},
    {"long patterned run", 0, 15, 585, 435},
    {"through the corner", -150, -75, 700, 500},
    {"out beyond the right", 300, 225, 900, 420},
    {"along the top row", -30, 0, 700, 0},
    {"along the last column", 585, -30, 585, 600},
    {"entirely outside", -300, -300, -15, 900},
    {"far away ends", -1e7, 100, 1e7, 300},
    {"far away steep", 200, -1e9, 260, 1e9},
};

// Every pen style, including invisible and inside-solid, is tried against every segment.
const int kStyles[] = {platform::vbSolid,     platform::vbDash,       platform::vbDot,
                       platform::vbDashDot,   platform::vbDashDotDot, platform::vbInvisible,
                       platform::vbInsideSolid};

// Every combination of the 22 segments, 3 widths and 7 styles, 462 pictures in all, each on a
// fresh surface so no pen or position carries over from the case before.
TEST(SurfacePixelsTest, LinesMatchThePlainDrawingForEveryPen) {
    for (const Segment& seg : kSegments) {
        for (int width : {1, 2, 3}) {
            for (int style : kStyles) {
                ImageSurface s(kWidth, kHeight);
                ASSERT_TRUE(s.setDrawWidth(width));
                ASSERT_TRUE(s.setDrawStyle(style));
                s.Line(seg.x1, seg.y1, seg.x2, seg.y2, kRed);
                QImage want = gdi::makeSurface(kWidth, kHeight, kWhite);
                plainLine(want, seg.x1, seg.y1, seg.x2, seg.y2, width, style, kRed);
                EXPECT_EQ(firstDifference(s.image(), want), "")
                    << seg.name << ", width " << width << ", style " << style;
            }
        }
    }
}

// The table above must draw: a comparison of two blank pictures would show nothing.
TEST(SurfacePixelsTest, LineTableDrawsInsideExceptWhereNothingShows) {
    // "single point" and "shorter than a pixel" round both ends to pixel (10, 10), and "entirely
    // outside" lies in pixel columns -20 to -1, so these three draw nothing.
    const std::set<std::string> blank{"single point", "shorter than a pixel", "entirely outside"};
    for (const Segment& seg : kSegments) {
        QImage want = gdi::makeSurface(kWidth, kHeight, kWhite);
        plainLine(want, seg.x1, seg.y1, seg.x2, seg.y2, 1, platform::vbSolid, kRed);
        // Checks both ways: the named three stay blank, and every other segment inks at least one
        // pixel.
        EXPECT_EQ(inked(want) == 0, blank.count(seg.name) == 1) << seg.name;
    }
}

// A series as the charts draw it: hundreds of joined short segments on one picture.
TEST(SurfacePixelsTest, JoinedSeriesMatchesThePlainDrawing) {
    // A fixed linear congruential generator makes a repeatable random walk. Each step moves y by
    // -150 to 150 twips, and the values are clamped to -200 to 6200, just past the top and bottom
    // of a 400-pixel picture.
    std::vector<double> ys;
    uint32_t seed = 12345;
    double y = 3000;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        y += static_cast<double>((seed >> 16) % 301) - 150;
        ys.push_back(std::clamp(y, -200.0, 6200.0));
    }
    for (int width : {1, 2}) {
        for (int style : {platform::vbSolid, platform::vbDot, platform::vbDash}) {
            ImageSurface s(600, 400);
            ASSERT_TRUE(s.setDrawWidth(width));
            ASSERT_TRUE(s.setDrawStyle(style));
            QImage want = gdi::makeSurface(600, 400, kWhite);
            for (size_t i = 0; i + 1 < ys.size(); ++i) {
                // Steps of 21.7 twips fall between pixels, so segment ends round differently from
                // one segment to the next. The last x, 650 + 21.7 × 399 ≈ 9308 twips, runs past
                // the 600-pixel right edge.
                const double x1 = 650 + 21.7 * static_cast<double>(i);
                const double x2 = x1 + 21.7;
                s.Line(x1, ys[i], x2, ys[i + 1], 0xFF7F00);
                plainLine(want, x1, ys[i], x2, ys[i + 1], width, style, 0xFF7F00);
            }
            // More than 400 inked pixels shows the series drew, so the equal comparison below
            // means something.
            EXPECT_GT(inked(want), 400);
            EXPECT_EQ(firstDifference(s.image(), want), "") << "width " << width << ", style " << style;
        }
    }
}

// Lines drawn in one call are the lines drawn one by one: the same pixels, the same print
// position, and a line with a position that is no number left out on its own.
TEST(SurfacePixelsTest, LinesInOneCallAreTheLinesOneByOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The chains are joined lines, one with a zero-length line and one crossing both edges, one
    // with NaN coordinates in two lines, and a single line.
    const std::vector<QLineF> chains[] = {
        {{15, 30, 120, 200}, {120, 200, 300, 45}, {300, 45, 580, 440}},
        {{0, 0, 600, 450}, {600, 450, 600, 450}, {-90, 200, 700, 210}},
        {{15, 30, 120, 200}, {120, 200, nan, 45}, {300, 45, 580, 440}, {30, 300, 40, nan}},
        {{150, 150, 450, 150}},
    };
    for (size_t k = 0; k < std::size(chains); ++k) {
        for (int width : {1, 2}) {
            for (int style : {platform::vbSolid, platform::vbDot}) {
                ImageSurface together(kWidth, kHeight);
                ImageSurface apart(kWidth, kHeight);
                // The recording surface gets the same pen, so its calls can be compared with the
                // lines drawn one by one.
                platform::RecordingSurface recorded(kWidth, kHeight);
                for (platform::Surface* s : {static_cast<platform::Surface*>(&together),
                                             static_cast<platform::Surface*>(&apart),
                                             static_cast<platform::Surface*>(&recorded)}) {
                    ASSERT_TRUE(s->setDrawWidth(width));
                    ASSERT_TRUE(s->setDrawStyle(style));
                }
                together.Lines(chains[k], kRed);
                recorded.Lines(chains[k], kRed);
                for (const QLineF& l : chains[k])
                    apart.Line(l.x1(), l.y1(), l.x2(), l.y2(), kRed);
                const std::string name = "chain " + std::to_string(k) + ", width " +
                                         std::to_string(width) + ", style " + std::to_string(style);
                EXPECT_GT(inked(apart.image()), 0) << name;
                EXPECT_EQ(firstDifference(together.image(), apart.image()), "") << name;
                // After the chain, both surfaces must end at the same print position, the end of
                // the last line drawn.
                EXPECT_EQ(together.CurrentX, apart.CurrentX) << name;
                EXPECT_EQ(together.CurrentY, apart.CurrentY) << name;
                EXPECT_EQ(recorded.CurrentX, apart.CurrentX) << name;
                // A recording keeps each drawn line as its own call.
                const auto ops = recorded.ops(platform::SurfaceOp::Kind::Line);
                // Only lines with all four coordinates finite count. The recording must hold
                // exactly that many Line calls, so NaN lines are dropped rather than drawn.
                size_t finiteLines = 0;
                for (const QLineF& l : chains[k])
                    if (std::isfinite(l.x1()) && std::isfinite(l.y1()) && std::isfinite(l.x2()) &&
                        std::isfinite(l.y2()))
                        ++finiteLines;
                ASSERT_EQ(ops.size(), finiteLines) << name;
                // In chain 2 the last line has a NaN end, so the print position is expected to
                // stay at 580, the end of the line before it.
                EXPECT_EQ(ops.back().x2, apart.CurrentX) << name;
            }
        }
    }
}

// Outlines and fills of six boxes over all widths and styles, then single points of each width.
TEST(SurfacePixelsTest, BoxesAndPointsMatchThePlainDrawing) {
    const Segment boxes[] = {
        {"box", 30, 45, 450, 300},
        {"corners swapped", 450, 300, 30, 45},
        {"flat", 30, 150, 450, 150},
        {"thin", 150, 30, 150, 300},
        {"one pixel", 150, 150, 150, 150},
        {"over the edges", -60, -60, 700, 500},
    };
    for (const Segment& b : boxes) {
        for (int width : {1, 2, 3}) {
            for (int style : kStyles) {
                for (bool filled : {false, true}) {
                    ImageSurface s(kWidth, kHeight);
                    ASSERT_TRUE(s.setDrawWidth(width));
                    ASSERT_TRUE(s.setDrawStyle(style));
                    if (filled)
                        s.FilledBox(b.x1, b.y1, b.x2, b.y2, kRed);
                    else
                        s.Box(b.x1, b.y1, b.x2, b.y2, kRed);
                    QImage want = gdi::makeSurface(kWidth, kHeight, kWhite);
                    plainBox(want, b.x1, b.y1, b.x2, b.y2, width, style, kRed, filled);
                    EXPECT_EQ(firstDifference(s.image(), want), "")
                        << b.name << ", width " << width << ", style " << style
                        << (filled ? ", filled" : "");
                }
            }
        }
    }
    // A point of width w is a w-by-w square from lo to hi around its pixel. Width 4 covers -1 to
    // 2, and the point at -15, 30 twips falls on pixel (-1, 2), partly off the picture.
    for (int width : {1, 2, 3, 4}) {
        for (const auto& [x, y] : {std::pair{150.0, 150.0}, {0.0, 0.0}, {585.0, 435.0}, {-15.0, 30.0}}) {
            ImageSurface s(kWidth, kHeight);
            ASSERT_TRUE(s.setDrawWidth(width));
            s.PSet(x, y, kRed);
            const int ix = pixelOf(x, TwipsX);
            const int iy = pixelOf(y, TwipsY);
            const int lo = -(width - 1) / 2;
            const int hi = width / 2;
            QImage want = gdi::makeSurface(kWidth, kHeight, kWhite);
            gdi::fillRect(want, {ix + lo, iy + lo, ix + hi + 1, iy + hi + 1}, kRed);
            EXPECT_EQ(firstDifference(s.image(), want), "") << "point " << x << "," << y << " width " << width;
        }
    }
}

// Printed texts are the texts gdi::drawText draws at the print position, in the surface's font
// and colour: the first time and again from what the surface keeps, at other places, in other
// colours, after the font changed and came back.
TEST(SurfacePixelsTest, PrintedTextMatchesThePlainDrawing) {
    struct Font {
        QString name;
        double points;
        bool bold;
    };
    const Font fonts[] = {
        {QStringLiteral("宋体"), 9, false},
        {QStringLiteral("宋体"), 12, true},
        {QStringLiteral("System"), 10, true},
        {QStringLiteral("Tahoma"), 8, false},
        {QStringLiteral("宋体"), 36, false},
        {QStringLiteral("宋体"), 9, false}, // back to the first font
    };
    const QString texts[] = {
        QStringLiteral("2150.35"),
        QStringLiteral("伦敦金 72小时行情走势图"),
        QStringLiteral("(人民币)"),
        QStringLiteral("03月05日 星期二 $2156.32 "),
        QStringLiteral("jgy|_Q"),
        QStringLiteral("a\nb"),
    };
    struct Place {
        int x; // pixels
        int y;
        OleColor color;
    };
    const Place places[] = {
        {3, 4, kRed},
        {-7, -5, 0x00BF00},                 // cut at the left and the top
        {150, 82, 0x80000011},              // a system colour, cut at the right and bottom
        {60, 40, 0x000000},
    };
    constexpr int w = 160;
    constexpr int h = 90;
    int drawnTexts = 0;
    // One surface serves every print, so later prints come from what it keeps from earlier ones,
    // across font changes.
    ImageSurface s(w, h);
    for (const QString& text : texts) {
        for (const Font& f : fonts) {
            s.setFontName(f.name);
            ASSERT_TRUE(s.setFontSize(f.points));
            s.setFontBold(f.bold);
            for (const Place& p : places) {
                // Clearing to white before each print makes the expected picture a blank one with
                // only the text.
                s.BackColor = kWhite;
                s.Cls();
                s.CurrentX = p.x * TwipsX;
                s.CurrentY = p.y * TwipsY;
                s.ForeColor = p.color;
                s.Print(text);
                QImage want = gdi::makeSurface(w, h, kWhite);
                // The clip rectangle reaches far past the picture so the text is never cut by it,
                // and single-line drawing keeps "a\nb" on one line.
                gdi::drawText(want, text, {p.x, p.y, p.x + (1 << 20), p.y + (1 << 20)},
                              gdi::DT_NOCLIP | gdi::DT_NOPREFIX | gdi::DT_SINGLELINE,
                              platform::surfaceFont(f.name, f.points, f.bold), p.color);
                if (inked(want) > 0) ++drawnTexts;
                EXPECT_EQ(firstDifference(s.image(), want), "")
                    << text.toStdString() << " in " << f.name.toStdString() << " " << f.points
                    << (f.bold ? " bold" : "") << " at " << p.x << "," << p.y;
            }
        }
    }
    // At least three quarters of the 144 prints must show ink, so the comparisons are not mostly
    // between blank pictures.
    EXPECT_GE(drawnTexts, static_cast<int>(std::size(texts) * std::size(fonts) * 3));
}

// Printing leaves the background as it was around and between the glyphs.
TEST(SurfacePixelsTest, PrintKeepsTheBackgroundUnderTheText) {
    // At 15 twips a pixel, the 900 × 300 box fills pixels 0 to 60 and 0 to 20. The line at 150
    // twips is row 10, running to column 119 without its end pixel, and the print position is
    // pixel (2, 4).
    ImageSurface s(120, 40);
    s.FilledBox(0, 0, 900, 300, 0x00FFFF);
    s.Line(0, 150, 1800, 150, 0xFF0000);
    s.ForeColor = kRed;
    s.CurrentX = 30;
    s.CurrentY = 60;
    s.Print(QStringLiteral("价格:2150.35"));
    QImage want = gdi::makeSurface(120, 40, kWhite);
    gdi::fillRect(want, {0, 0, 61, 21}, 0x00FFFF);
    gdi::fillRect(want, {0, 10, 120, 11}, 0xFF0000);
    gdi::drawText(want, QStringLiteral("价格:2150.35"), {2, 4, 2 + (1 << 20), 4 + (1 << 20)},
                  gdi::DT_NOCLIP | gdi::DT_NOPREFIX | gdi::DT_SINGLELINE, s.font(), kRed);
    EXPECT_EQ(firstDifference(s.image(), want), "");
}

// A text on a halo: every pixel within one of its ink takes the halo's colour where the text
// leaves it, the drawing further off stays as it was, and the text itself is as Print draws it.
// The same with a text the surface draws afresh each time (too long to keep as pixel runs).
TEST(SurfacePixelsTest, HaloCoversOnlyAPixelRoundTheInk) {
    // A grey background, white halo and red text can each be told apart in the image.
    constexpr OleColor kBack = 0x404040;
    for (const QString& text : {QStringLiteral("03月05日 星期二 $1234.50"), QString(300, u'8')}) {
        ImageSurface plain(160, 30);
        plain.BackColor = kBack;
        plain.Cls();
        plain.ForeColor = kRed;
        plain.CurrentX = 45;
        plain.CurrentY = 75;
        plain.Print(text);
        ImageSurface haloed(160, 30);
        haloed.BackColor = kBack;
        haloed.Cls();
        haloed.ForeColor = kRed;
        haloed.CurrentX = 45;
        haloed.CurrentY = 75;
        haloed.TextHalo(text, kWhite);
        // TextHalo must leave the print position where it was, so the Print that follows draws
        // over the halo in the same place.
        EXPECT_EQ(std::make_pair(haloed.CurrentX, haloed.CurrentY), std::make_pair(45.0, 75.0));
        haloed.Print(text);
        const QImage& a = plain.image();
        const QImage& b = haloed.image();
        // Ink is read from the picture printed without a halo; pixels off the picture are never
        // ink.
        const auto inkAt = [&a](int x, int y) {
            return a.rect().contains(x, y) && (a.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        };
        int halo = 0;
        // Inside the edge pixels, whose neighbours past the edge may be ink too.
        for (int y = 1; y + 1 < a.height(); ++y)
            for (int x = 1; x + 1 < a.width(); ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || inkAt(x + dx, y + dy);
                // Ink stays red, any other pixel with ink among its eight neighbours turns white,
                // and everything further off keeps the background.
                const QRgb want = inkAt(x, y) ? 0xFF0000 : near ? 0xFFFFFF : 0x404040;
                ASSERT_EQ(b.pixel(x, y) & 0xFFFFFF, want) << text.size() << " at " << x << ',' << y;
                halo += near && !inkAt(x, y);
            }
        // More than 100 halo pixels shows the halo was actually drawn for both texts.
        EXPECT_GT(halo, 100);
    }
}

} // namespace
