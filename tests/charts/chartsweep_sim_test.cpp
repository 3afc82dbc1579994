// The line charts swept across the simulated market's moments, seeds, instruments, ranges and
// sizes, checked on the painted picture: every value label and caption lies whole in its room
// with nothing drawn through it, the value labels line up in their margin, no two neighbouring
// value labels read alike, nothing is drawn through a text of the host's inside the plot (a
// legend's entries, an information line), and the crosshair's read-out boxes hold their text
// inside the chart without covering part of another text, also where they are held at and
// around a value label's height, at the plot's left edge (the time read-out beside the lowest
// value label) and near its top (the series read-outs, which stay inside the plot and clear of
// the titles, information lines and legends). The first minutes of a trading day (a range a few
// hundredths wide), the day's end, a week-end and the turn of a year, at the pane sizes of 1280,
// 1024, 800x600, 720x540 and 640x480 screens, at display scales 1 and 1.5, in one to four
// panes and the twin charts; the hour captions under a pane step evenly; the series runs through
// no one-line legend or information line over the plot where a corner of it had room for the
// text. Writes, for a reviewer:
//   <build dir>/gallery/chartsweep/oneday_0603_seed42_<size>.png (the one-day chart of the
//     renminbi gold account at 06:03, 2026-12-15, seed 42)
//   <build dir>/gallery/chartsweep/timereadout_<size>.png (the 72-hour chart's hour axis with the
//     crosshair held above the caption "8", at the plot's left edge and at its right end; twice
//     the size)
//   <build dir>/gallery/chartsweep/valuereadout_<size>.png (the one-day chart's left margin with
//     the crosshair held just below and just above a value label's height; twice the size)
//   <build dir>/gallery/chartsweep/topreadout_<size>.png (the top of the 72-hour chart with its
//     legend and information lines, the crosshair held just below the plot's top at its left
//     edge and near its right edge)
#include "charts/chartfeed.h"
#include "charts/panetexts.h"

#include "platform/gdi.h"
#include "platform/vbtext.h"
#include "tests/charts/labelcheck.h"
#include "tests/charts/simfeedfixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace charts;

namespace {

// Pane sizes in pixels: the chart tab with one, two and four panes at 1280x800 and 1024x768, and
// at 800x600 and 640x480; at display scale 1.5 a 1280 pixel screen gives the panes of a window
// 853 logical pixels wide.
constexpr ChartSize kSizes[] = {
    {"1280", 1010, 560},          {"1280_two", 1010, 280},     {"1280_four", 505, 280},
    {"1024", 760, 520},           {"1024_four", 380, 260},     {"800x600", 560, 380},
    {"800x600_four", 280, 190},   {"720x540", 479, 380},       {"720x540_four", 240, 190},
    {"640x480", 420, 300},        {"640x480_two", 420, 150},   {"640x480_four", 210, 150},
    {"1280_scale1.5", 660, 360},  {"1280_scale1.5_four", 330, 180},
    // The 640x480 window's panes as the chart tab lays them out: the wide top one of three, and a
    // quarter (the lower two of three, any of four).
    {"640x480_three", 399, 162},  {"640x480_quarter", 199, 160},
};

constexpr ChartSize kTwinSizes[] = {{"twin", 232, 160}, {"twin_small", 180, 120}};

struct Range {
    const char* name;
    std::function<void(ChartFeed&, int16_t&, Chart*)> draw;
};

const std::vector<Range>& allRanges() {
    static const std::vector<Range> ranges = [] {
        std::vector<Range> r{
            {"live", [](ChartFeed& f, int16_t& k, Chart* ch) { f.Refreshmin(k, ch); }},
            {"72h", [](ChartFeed& f, int16_t& k, Chart* ch) { f.RefreshGraph(k, ch); }},
        };
        for (int16_t days = 1; days <= 10; ++days)
            r.push_back({"days", [days](ChartFeed& f, int16_t& k, Chart* ch) {
                             f.RefreshTheDay(days, k, ch);
                         }});
        for (int16_t days : {30, 60, 90, 180, 360})
            r.push_back({"month", [days](ChartFeed& f, int16_t& k, Chart* ch) {
                             int16_t d = days;
                             f.RefreshMonth(d, k, ch);
                         }});
        return r;
    }();
    return ranges;
}

// The ranges whose scale follows the last minutes: live, 72 hours and one day.
std::vector<Range> tightRanges() {
    const std::vector<Range>& all = allRanges();
    return {all[0], all[1], all[2]};
}

// The sizes swept at every minute: one and four panes, the smallest window in three and four
// panes, display scale 1.5.
const std::vector<ChartSize>& minuteSizes() {
    static const std::vector<ChartSize> sizes{kSizes[0], kSizes[3],  kSizes[4],  kSizes[5],
                                              kSizes[11], kSizes[13], kSizes[14], kSizes[15]};
    return sizes;
}

// A moment of the service: its clock, its seed, and whether every range and size is swept there
// or only the ranges the last minutes set, at fewer sizes.
struct Moment {
    uint32_t seed;
    int y, mo, d, h, mi;
    bool everyRange;
};

std::vector<Moment> moments() {
    std::vector<Moment> out;
    for (int minute = 0; minute <= 15; ++minute) // a Tuesday's first quarter hour
        out.push_back({42, 2026, 12, 15, 6, minute, minute == 3});
    out.push_back({42, 2026, 12, 15, 11, 17, false});  // through the day
    out.push_back({42, 2026, 12, 16, 5, 52, false});   // near its end
    out.push_back({7, 2026, 12, 18, 6, 1, false});     // a Friday's start
    out.push_back({7, 2026, 12, 18, 23, 40, true});    // a Friday night
    out.push_back({7, 2026, 12, 19, 14, 5, false});    // a Saturday
    out.push_back({1, 2026, 12, 31, 23, 58, false});   // the year's last minutes
    out.push_back({1, 2027, 1, 1, 6, 4, true});        // the next year's first day
    out.push_back({99, 2027, 1, 4, 6, 2, false});      // the first Monday
    return out;
}

// An image surface that notes every text a drawing prints with its axes (before its series), with
// the font and colour it was printed in, and keeps the picture as the drawing left it, before the
// host's titles and legends (the first box, halo or text after the series); the host's texts,
// printed after the series, are noted apart.
struct PrintedText {
    double x;
    double y;
    QString text;
    QFont font;
    QString fontName;
    double fontSize;
    bool bold;
    platform::OleColor color;
};
class PaintedSurface : public platform::ImageSurface {
public:
    PaintedSurface() : ImageSurface(0, 0) {}
    std::vector<PrintedText> texts;
    std::vector<PrintedText> hostTexts;
    QImage drawing;
    int halos = 0; // texts printed on a halo since the drawing: a legend of several entries

protected:
    void paintClear() override {
        texts.clear();
        hostTexts.clear();
        halos = 0;
        series = false;
        drawing = QImage();
        ImageSurface::paintClear();
    }
    void paintLines(std::span<const QLineF> lines, platform::OleColor color) override {
        series = true;
        ImageSurface::paintLines(lines, color);
    }
    void paintText(double x, double y, const QString& text) override {
        keepDrawing();
        (series ? hostTexts : texts)
            .push_back({x, y, text, font(), FontName(), FontSize(), FontBold(), ForeColor});
        ImageSurface::paintText(x, y, text);
    }
    void paintBox(double x1, double y1, double x2, double y2, platform::OleColor color,
                  bool filled) override {
        keepDrawing();
        ImageSurface::paintBox(x1, y1, x2, y2, color, filled);
    }
    void paintHalo(double x, double y, const QString& text, platform::OleColor color) override {
        keepDrawing();
        ++halos;
        ImageSurface::paintHalo(x, y, text, color);
    }

private:
    void keepDrawing() {
        if (series && drawing.isNull()) drawing = image().copy();
    }
    bool series = false;
};

// The pixels a text covers when printed alone at (x, y) twips, in the chart's pixel grid. The
// charts print the same captions and labels again and again: the ink is kept by text, font and
// place within a two-pixel cell (an even shift keeps the rounding of a half pixel, to even).
std::vector<QPoint> inkOf(const PrintedText& t) {
    const int ox = 2 * static_cast<int>(std::floor(t.x / 30)) - 2;
    const int oy = 2 * static_cast<int>(std::floor(t.y / 30)) - 2;
    const double fx = t.x - ox * 15.0;
    const double fy = t.y - oy * 15.0;
    static QHash<QString, std::vector<QPoint>> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(t.text, t.fontName)
                            .arg(t.fontSize)
                            .arg(t.bold)
                            .arg(fx, 0, 'g', 17)
                            .arg(fy, 0, 'g', 17);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFontMetrics fm(t.font);
        platform::ImageSurface alone(fm.horizontalAdvance(t.text) + 8, fm.height() + 8);
        alone.setFontName(t.fontName);
        alone.setFontSize(t.fontSize);
        alone.setFontBold(t.bold);
        alone.Cls();
        alone.CurrentX = fx;
        alone.CurrentY = fy;
        alone.ForeColor = 0;
        alone.Print(t.text);
        std::vector<QPoint> ink;
        const QImage& img = alone.image();
        for (int py = 0; py < img.height(); ++py)
            for (int px = 0; px < img.width(); ++px)
                if ((img.pixel(px, py) & 0xFFFFFF) != 0xFFFFFF) ink.emplace_back(px, py);
        it = cache.insert(key, ink);
    }
    std::vector<QPoint> ink = *it;
    for (QPoint& p : ink)
        p += QPoint(ox, oy);
    return ink;
}

QRgb rgbOf(platform::OleColor c) {
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The text's ink lies inside `room` (pixels), each ink pixel shows the text's colour on the
// picture, and around the ink nothing but the background: no line runs through it and no other
// text touches it.
::testing::AssertionResult paintedWhole(const QImage& picture, const PrintedText& t,
                                        const QRect& room) {
    const std::vector<QPoint> ink = inkOf(t);
    if (ink.empty()) return ::testing::AssertionSuccess();
    QRect bounds;
    for (const QPoint& p : ink)
        bounds |= QRect(p, QSize(1, 1));
    const auto fail = [&](const char* what) {
        return ::testing::AssertionFailure()
               << '"' << t.text.toStdString() << "\" " << what << ", ink " << bounds.left() << ','
               << bounds.top() << ' ' << bounds.width() << 'x' << bounds.height() << ", room "
               << room.left() << ',' << room.top() << ' ' << room.width() << 'x' << room.height();
    };
    if (!room.contains(bounds)) return fail("leaves its room");
    const QRect around = bounds.adjusted(-1, -1, 1, 1);
    std::vector<char> inked(static_cast<size_t>(around.width() * around.height()), 0);
    for (const QPoint& p : ink) {
        inked[static_cast<size_t>((p.y() - around.top()) * around.width() + p.x() - around.left())] = 1;
        if ((picture.pixel(p) & 0xFFFFFF) != (rgbOf(t.color) & 0xFFFFFF))
            return fail("is drawn over");
    }
    const QRect inside = around & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!inked[static_cast<size_t>((y - around.top()) * around.width() + x - around.left())] &&
                (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return fail("is touched by another drawing");
    return ::testing::AssertionSuccess();
}

// The pixels within one of a text's ink (the ink included).
std::vector<QPoint> haloOf(const PrintedText& t) {
    std::vector<QPoint> ink = inkOf(t);
    QSet<quint64> seen;
    std::vector<QPoint> out;
    for (const QPoint& p : ink)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                const quint64 key = (quint64(quint32(q.x())) << 32) | quint32(q.y());
                if (!seen.contains(key)) {
                    seen.insert(key);
                    out.push_back(q);
                }
            }
    return out;
}

// Nothing is drawn through the text: within its ink's bounds, a pixel of its ink and the ink
// itself show only the text's colour and white (an outline beside the text may come nearer).
::testing::AssertionResult nothingThrough(const QImage& picture, const PrintedText& t) {
    QRect bounds;
    for (const QPoint& p : inkOf(t))
        bounds |= QRect(p, QSize(1, 1));
    bounds &= picture.rect();
    int foreign = 0;
    for (const QPoint& q : haloOf(t)) {
        if (!bounds.contains(q)) continue;
        const QRgb p = picture.pixel(q) & 0xFFFFFF;
        foreign += p != 0xFFFFFF && p != (rgbOf(t.color) & 0xFFFFFF);
    }
    if (foreign == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << '"' << t.text.toStdString() << "\" has " << foreign << " pixels of lines through it";
}

// A legend of several entries leaves the chart in view inside its outline: there the finished
// picture differs from the drawing under it only within a pixel of an entry's ink, on a colour
// swatch or on the outline. Returns how many pixels of the drawing's lines (neither white nor
// the grid's grey) show inside it, so a caller can tell that a line ran through.
::testing::AssertionResult chartInViewUnderLegend(const Chart& chart, const QImage& drawing,
                                                  const QImage& finished,
                                                  const std::vector<PrintedText>& hostTexts,
                                                  int* linePixels) {
    // The grey outline, 40 twips above the white one's bottom.
    const QRect outline(QPoint(static_cast<int>(std::rint(chart.LegendX() / 15.0)),
                               static_cast<int>(std::rint(chart.LegendY() / 15.0))),
                        QPoint(static_cast<int>(std::rint(chart.LegendRight() / 15.0)),
                               static_cast<int>(std::rint((chart.LegendBottom() - 40) / 15.0))));
    const QRect inside = outline.adjusted(1, 1, -1, -1) & finished.rect();
    QSet<quint64> allowed;
    const auto allow = [&allowed](const QPoint& q) {
        allowed.insert((quint64(quint32(q.x())) << 32) | quint32(q.y()));
    };
    for (const PrintedText& t : hostTexts) {
        if (!outline.contains(QPoint(static_cast<int>(t.x / 15), static_cast<int>(t.y / 15))))
            continue;
        for (const QPoint& q : haloOf(t))
            allow(q);
        const charts::TwipRect swatch =
            charts::legendSwatch(chart.LegendX(), static_cast<int32_t>(std::rint(t.y)));
        for (int y = static_cast<int>(std::floor(swatch.y1 / 15)) - 1; y <= swatch.y2 / 15 + 1; ++y)
            for (int x = static_cast<int>(std::floor(swatch.x1 / 15)) - 1; x <= swatch.x2 / 15 + 1;
                 ++x)
                allow({x, y});
    }
    *linePixels = 0;
    int hidden = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb was = drawing.pixel(x, y) & 0xFFFFFF;
            const bool free = !allowed.contains((quint64(quint32(x)) << 32) | quint32(y));
            if (free && was != 0xFFFFFF && was != 0xC0C0C0) ++*linePixels;
            if (free && (finished.pixel(x, y) & 0xFFFFFF) != was) ++hidden;
        }
    if (hidden == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the legend hides " << hidden
                                         << " pixels of the chart away from its entries";
}

// A read-out's white text is all inside its navy box on the shown frame: as many white
// pixels inside the box as the text has ink.
::testing::AssertionResult inkInsideBox(const QImage& frame, const ChartLabel& l) {
    const QFontMetrics fm(l.Font);
    QImage alone(fm.horizontalAdvance(l.Caption) + 20, fm.height() + 4, QImage::Format_RGB32);
    alone.fill(Qt::black);
    platform::gdi::drawText(alone, l.Caption, {0, 0, alone.width(), alone.height()},
                            platform::gdi::DT_SINGLELINE | platform::gdi::DT_VCENTER |
                                platform::gdi::DT_NOPREFIX | platform::gdi::DT_CENTER,
                            l.Font, 0xFFFFFF);
    int wanted = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            wanted += (alone.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    const int left = static_cast<int>(std::rint(l.Left / 15));
    const int top = static_cast<int>(std::rint(l.Top / 15));
    const int right = std::max(static_cast<int>(std::rint((l.Left + l.Width) / 15)),
                               left + static_cast<int>(std::ceil(l.Width / 15 - 1e-9)));
    const int bottom = static_cast<int>(std::rint((l.Top + l.Height) / 15));
    int shown = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, frame.width()); ++x) {
            const bool ink = (frame.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            // Ink on the box's edge runs into the white page beside it: "0" reads as "(".
            if (ink && (x == left || x == right - 1))
                return ::testing::AssertionFailure()
                       << '"' << l.Caption.toStdString() << "\" has ink on its box's edge "
                       << x << ',' << y << " of " << left << ".." << right << ", "
                       << top << ".." << bottom << " Left " << l.Left << " Width " << l.Width;
            shown += ink;
        }
    if (shown >= wanted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << l.Caption.toStdString() << "\" shows "
                                         << shown << " of " << wanted << " ink pixels";
}

bool isNumber(const QString& text) {
    bool ok = false;
    (void)text.toDouble(&ok);
    return ok;
}

class ChartSweep : public SimFeedTest, public ::testing::WithParamInterface<Moment> {
protected:
    ChartSweep() {
        const Moment& m = GetParam();
        simSeed = m.seed;
        pcTime = at(m.y, m.mo, m.d, m.h, m.mi);
    }

    void SetUp() override {
        SimMarketTest::SetUp();
        if (HasFatalFailure()) return;
        for (auto [chart, surface] : {std::pair{&c.Chart1, &paint1}, std::pair{&c.YYChart, &paintYY},
                                      std::pair{&c.MZChart, &paintMZ}}) {
            auto s = std::make_unique<PaintedSurface>();
            *surface = s.get();
            *chart = new Chart(std::move(s), &window);
        }
        c.YYChart->setGeometry(0, 0, 232, 160);
        c.MZChart->setGeometry(0, 0, 232, 160);
        makeFeed();
        IsVip = true;
        takeSamples();
    }

    // The painted checks of one drawing; its crosshair read-outs at the plot's edges and over
    // every caption.
    void expectPaintedWhole(Chart& chart, const PaintedSurface& surface) {
        const ChartMargins& m = chart.margins();
        const double W = chart.width() * 15.0;
        const double H = chart.height() * 15.0;
        const QImage picture = surface.drawing.isNull() ? chart.LoadImg() : surface.drawing;
        ASSERT_FALSE(picture.isNull());
        const int leftPx = static_cast<int>(std::floor(m.Left / 15.0));
        const int rightPx = static_cast<int>(std::ceil((W - m.Right) / 15.0));
        const int plotBottomPx = static_cast<int>(std::floor((H - m.Bottom) / 15.0));
        std::vector<const PrintedText*> levels;
        std::vector<const PrintedText*> numbers; // the value labels of both margins
        std::vector<QRectF> captions;
        std::vector<std::pair<double, int>> hours;
        for (const PrintedText& t : surface.texts) {
            const double height = platform::lineHeightTwips(t.font);
            const double middle = t.y + height / 2;
            const bool besidePlot = middle >= m.Top - 1 && middle <= H - m.Bottom + 1;
            if (isNumber(t.text) && besidePlot) numbers.push_back(&t);
            if (isNumber(t.text) && besidePlot && t.x < m.Left) {
                levels.push_back(&t);
                EXPECT_TRUE(paintedWhole(picture, t, QRect(0, 0, leftPx, picture.height())));
            } else if (isNumber(t.text) && besidePlot && t.x >= W - m.Right) {
                EXPECT_TRUE(paintedWhole(picture, t,
                                         QRect(rightPx, 0, picture.width() - rightPx,
                                               picture.height())));
            } else if (middle > H - m.Bottom + 1) { // a bottom caption
                captions.emplace_back(t.x, t.y, platform::textWidthTwips(t.font, t.text), height);
                bool hour = false;
                const int h = t.text.toInt(&hour);
                if (hour) hours.emplace_back(t.x, h);
                EXPECT_TRUE(paintedWhole(picture, t,
                                         QRect(0, plotBottomPx + 1, picture.width(),
                                               picture.height() - plotBottomPx - 1)));
            }
        }
        // The hour captions step by one count of hours ("6 8 10 14 18" reads as a gap in time).
        std::sort(hours.begin(), hours.end());
        for (size_t i = 2; i < hours.size(); ++i)
            EXPECT_EQ(((hours[i].second - hours[i - 1].second) % 24 + 24) % 24,
                      ((hours[1].second - hours[0].second) % 24 + 24) % 24)
                << "uneven hour captions at " << hours[i].second;
        std::sort(levels.begin(), levels.end(),
                  [](const PrintedText* a, const PrintedText* b) { return a->y < b->y; });
        for (size_t i = 1; i < levels.size(); ++i)
            EXPECT_NE(levels[i]->text, levels[i - 1]->text) << "neighbouring value labels";
        // The left labels line up, each centred in the margin (the lowest one too, which once
        // moved left towards the chart's edge, away from the first caption).
        for (const PrintedText* t : levels)
            EXPECT_NEAR(t->x + platform::textWidthTwips(t->font, t->text) / 2, m.Left / 2.0, 1)
                << '"' << t->text.toStdString() << "\" does not line up with the value labels";
        expectLabelsWholeOrCovered(chart, numbers, levels);

        // The host's texts inside the plot (a legend's entries, an information line) stand on
        // white: no grid or price line runs through them, at any size.
        const QImage finished = chart.LoadImg();
        std::vector<QRectF> texts; // every text on the picture, in twips
        for (const PrintedText& t : surface.texts)
            texts.emplace_back(t.x, t.y, platform::textWidthTwips(t.font, t.text),
                               platform::lineHeightTwips(t.font));
        for (const PrintedText& t : surface.hostTexts) {
            texts.emplace_back(t.x, t.y, platform::textWidthTwips(t.font, t.text),
                               platform::lineHeightTwips(t.font));
            if (t.x >= m.Left && t.y >= m.Top && t.y < H - m.Bottom) {
                EXPECT_TRUE(nothingThrough(finished, t));
            }
        }
        if (surface.halos > 0) {
            int linePixels = 0;
            EXPECT_TRUE(chartInViewUnderLegend(chart, surface.drawing, finished, surface.hostTexts,
                                               &linePixels));
        }
        expectClearOfTheSeries(chart, surface);

        // Held at the plot's left edge, where the time read-out meets the lowest value label, at
        // a third of the plot's height and in its bottom-left corner (where the value read-out
        // meets them both); near the plot's top at its left and right edges, where the series
        // read-outs have no room above the cursor (and beside the right edge stand left of it);
        // and at a third of its height above the first two and the last caption, where the time
        // read-out meets a caption beside it.
        const double third = m.Top + (H - m.Top - m.Bottom) / 3;
        const std::vector<QPointF> besideTheLowestLabel{{m.Left + 16.0, third},
                                                        {m.Left + 16.0, H - m.Bottom - 16.0}};
        std::vector<QPointF> holds = besideTheLowestLabel;
        holds.insert(holds.end(),
                     {{m.Left + 16.0, m.Top + 16.0}, {W - m.Right - 16.0, m.Top + 250.0}});
        for (size_t i = 0; i < captions.size(); ++i)
            if (i < 2 || i + 1 == captions.size())
                holds.emplace_back(captions[i].center().x(), third);
        for (const QPointF& held : holds) {
            const double x = held.x();
            if (!charts::insidePlot(x, held.y(), W, H, m)) continue;
            const auto X = static_cast<float>(x);
            const auto Y = static_cast<float>(held.y());
            chart.chartMouseDown(1, 0, X, Y);
            const QImage shown = chart.frame();
            for (const ChartLabel* l : {&chart.Labelb(), &chart.Labelx(), &chart.Labely(),
                                        &chart.Greenlb(), &chart.RedLb(), &chart.Bluelb()}) {
                if (!l->Visible) continue;
                SCOPED_TRACE(l->Caption.toStdString());
                EXPECT_TRUE(wholeLabel(*l, W));
                if (l->BackColor != 0xFFFFFF) {
                    EXPECT_TRUE(inkInsideBox(shown, *l));
                }
            }
            // The time read-out covers a caption whole or none of it: a caption's uncovered
            // tail beside the box would read as part of the read-out.
            const ChartLabel& b = chart.Labelb();
            if (b.Visible) {
                const QRectF box(b.Left, b.Top, b.Width, b.Height);
                for (QRectF cap : captions) {
                    cap = cap & QRectF(0, 0, W, H); // a blank advance past the edge prints nothing
                    const QRectF near = box.adjusted(-15, 0, 15, 0);
                    if (near.intersects(cap)) {
                        EXPECT_TRUE(box.left() <= cap.left() + 1 && cap.right() <= box.right() + 1 &&
                                    box.top() <= cap.top() + 1 && cap.bottom() <= box.bottom() + 1)
                            << b.Caption.toStdString() << " covers part of a caption at "
                            << cap.left() << ".." << cap.right() << ", box " << box.left() << ".."
                            << box.right() << ", cursor " << x;
                    }
                }
            }
            expectSeriesReadoutsClear(chart, texts, X, Y);
            if (std::find(besideTheLowestLabel.begin(), besideTheLowestLabel.end(), held) !=
                besideTheLowestLabel.end()) {
                for (const PrintedText* t : numbers)
                    EXPECT_TRUE(wholeOrCovered(shown, *t))
                        << "crosshair at " << X << ',' << Y << ", read-outs \""
                        << chart.Labelb().Caption.toStdString() << "\" and \""
                        << chart.Labelx().Caption.toStdString() << '"';
            }
            chart.chartMouseUp(1, 0, X, Y);
        }
    }

    // The series read-outs of a held crosshair stand inside the plot, a pixel clear of its frame as
    // the picture shows them, apart from each other and from every text on the chart: a read-out
    // over part of a text reads as one with the rest of it ("价格:903.86 1 涨幅").
    static void expectSeriesReadoutsClear(const Chart& chart, const std::vector<QRectF>& texts,
                                          float X, float Y) {
        const ChartMargins& m = chart.margins();
        const double W = chart.width() * 15.0;
        const double H = chart.height() * 15.0;
        std::vector<const ChartLabel*> readouts;
        if (chart.ChartType() == 1)
            readouts = {&chart.Greenlb(), &chart.RedLb(), &chart.Bluelb()};
        else if (chart.ChartType() == 2)
            readouts = {&chart.RedLb()};
        const auto px = [](double twips) { return static_cast<int>(std::rint(twips / 15)); };
        std::vector<QRectF> boxes;
        for (const ChartLabel* l : readouts) {
            SCOPED_TRACE(testing::Message()
                         << l->Caption.toStdString() << " held at " << X << ',' << Y);
            EXPECT_TRUE(l->Visible);
            if (!l->Visible) continue;
            const QRectF box(l->Left, l->Top, l->Width, l->Height);
            // The pixels the label takes (Chart::frame), inside the frame's lines.
            const int left = px(box.left());
            const int right = std::max(px(box.right()),
                                       left + static_cast<int>(std::ceil(box.width() / 15 - 1e-9)));
            EXPECT_TRUE(left > px(m.Left) && right - 1 < px(W - 10 - m.Right) &&
                        px(box.top()) > px(m.Top) && px(box.bottom()) - 1 < px(H - m.Bottom))
                << "outside the plot: " << left << ".." << right << " x " << px(box.top()) << ".."
                << px(box.bottom()) << ", the frame " << px(m.Left) << ".." << px(W - 10 - m.Right)
                << " x " << px(m.Top) << ".." << px(H - m.Bottom);
            for (const QRectF& t : texts)
                EXPECT_FALSE(box.intersects(t)) << "over a text at " << t.left() << ',' << t.top()
                                                << ' ' << t.width() << 'x' << t.height();
            for (const QRectF& other : boxes)
                EXPECT_FALSE(box.intersects(other)) << "over another read-out";
            boxes.push_back(box);
        }
    }

    // The crosshair held at and around value labels' heights, where the value read-outs meet
    // them: every value label is left whole or covered whole, since the half of a label peeking
    // out above or below a box reads as part of the read-out. Above, at and below the lowest and
    // the highest left label (where the box meets the caption row and the plot's top) and one
    // more label that moves with each drawing.
    void expectLabelsWholeOrCovered(Chart& chart, const std::vector<const PrintedText*>& numbers,
                                    const std::vector<const PrintedText*>& levels) {
        if (levels.empty()) return;
        const ChartMargins& m = chart.margins();
        const double W = chart.width() * 15.0;
        const double H = chart.height() * 15.0;
        const auto X = static_cast<float>(m.Left + (W - m.Left - m.Right) / 2);
        const double h = chart.Labelx().Height;
        std::vector<const PrintedText*> held{levels.front(), levels.back()};
        if (levels.size() > 2) held.push_back(levels[1 + m_drawings++ % (levels.size() - 2)]);
        for (const PrintedText* level : held) {
            const double middle = level->y + platform::lineHeightTwips(level->font) / 2;
            for (double k : {-0.7, -0.35, 0.35, 0.7}) {
                const double y = middle + k * h;
                if (!charts::insidePlotRows(y, H, m)) continue;
                chart.chartMouseDown(1, 0, X, static_cast<float>(y));
                const QImage shown = chart.frame();
                for (const PrintedText* t : numbers)
                    EXPECT_TRUE(wholeOrCovered(shown, *t))
                        << "crosshair at " << y << ", beside \"" << level->text.toStdString()
                        << "\", read-outs \"" << chart.Labelx().Caption.toStdString() << "\" and \""
                        << chart.Labely().Caption.toStdString() << '"';
                chart.chartMouseUp(1, 0, X, static_cast<float>(y));
            }
        }
    }

    // The one-line legend and the information lines over the plot: the series runs through none of
    // them where one of the plot's corners at the box's insets (for a line, the other corner of its
    // row) had room for it. A corner has no room where the series' pixels come within a few pixels
    // of it or it meets another text.
    static void expectClearOfTheSeries(const Chart& chart, const PaintedSurface& surface) {
        if (surface.drawing.isNull()) return;
        const ChartMargins& m = chart.margins();
        const double W = chart.width() * 15.0;
        const double H = chart.height() * 15.0;
        const PaneRoom room{W, H, m};
        const auto linePixels = [&surface](const TwipRect& r, int grow) {
            const QRect box = QRect(QPoint(static_cast<int>(std::floor(r.x1 / 15)) - grow,
                                           static_cast<int>(std::floor(r.y1 / 15)) - grow),
                                    QPoint(static_cast<int>(std::ceil(r.x2 / 15)) + grow,
                                           static_cast<int>(std::ceil(r.y2 / 15)) + grow))
                              & surface.drawing.rect();
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QRgb p = surface.drawing.pixel(x, y) & 0xFFFFFF;
                    // Neither the page, the grid, the separators nor the frame.
                    n += p != 0xFFFFFF && p != 0xC0C0C0 && p != 0xC0C000 && p != 0;
                }
            return n;
        };
        struct Shown {
            TwipRect box;
            QString text;
            bool legend; // the legend may take any corner, a text the other one of its row
        };
        std::vector<Shown> boxes;
        std::vector<TwipRect> stacked;
        const TwipRect legend{double(chart.LegendX()), double(chart.LegendY()), double(chart.LegendRight()),
                              chart.LegendBottom()};
        for (const PrintedText& t : surface.hostTexts) {
            if (t.x < m.Left || t.y < m.Top || t.y >= H - m.Bottom) continue;
            if (t.text.startsWith(QStringLiteral("最高:"))) {
                boxes.push_back({legend, t.text, true});
            } else if (t.x >= legend.x1 && t.x < legend.x2 && t.y >= legend.y1 && t.y < legend.y2) {
                // A legend of several days leaves the lines in view between its entries; its box
                // stands in the way of the others.
                if (stacked.empty()) stacked.push_back(legend);
            } else {
                // The information line's ink, its leading blanks left out.
                qsizetype blanks = 0;
                while (blanks < t.text.size() && t.text[blanks].isSpace()) ++blanks;
                const double blank = platform::textWidthTwips(t.font, t.text.left(blanks));
                boxes.push_back({{t.x + blank, t.y, t.x + platform::textWidthTwips(t.font, t.text),
                                  t.y + platform::lineHeightTwips(t.font)}, t.text, false});
            }
        }
        for (const auto& [box, what, isLegend] : boxes) {
            const int through = linePixels(box, 0);
            if (through == 0) continue;
            std::vector<TwipRect> others = stacked;
            for (const auto& other : boxes)
                if (!(other.box == box)) others.push_back(other.box);
            std::vector<TwipRect> corners = otherCorners(box, room);
            if (!isLegend) corners = {corners[1]};
            for (const TwipRect& corner : corners) {
                const bool beside = std::any_of(others.begin(), others.end(), [&](const TwipRect& o) {
                    return corner.x1 < o.x2 + 30 && o.x1 < corner.x2 + 30 && corner.y1 < o.y2 + 15
                           && o.y1 < corner.y2 + 15;
                });
                EXPECT_TRUE(beside || linePixels(corner, 3) > 0)
                    << "the series runs through \"" << what.toStdString() << "\" (" << through
                    << " pixels) while the corner at " << corner.x1 << ',' << corner.y1 << ' '
                    << corner.x2 - corner.x1 << 'x' << corner.y2 - corner.y1 << " is clear";
            }
        }
    }

    // A text shows all of its ink on the shown frame, or none of it.
    static ::testing::AssertionResult wholeOrCovered(const QImage& shown, const PrintedText& t) {
        const std::vector<QPoint> ink = inkOf(t);
        size_t visible = 0;
        for (const QPoint& p : ink)
            visible += shown.rect().contains(p) &&
                       (shown.pixel(p) & 0xFFFFFF) == (rgbOf(t.color) & 0xFFFFFF);
        if (visible == 0 || visible == ink.size()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << '"' << t.text.toStdString() << "\" shows " << visible
                                             << " of its " << ink.size() << " ink pixels";
    }

    size_t m_drawings = 0;
    PaintedSurface* paint1 = nullptr;
    PaintedSurface* paintYY = nullptr;
    PaintedSurface* paintMZ = nullptr;
};

} // namespace

TEST_P(ChartSweep, EveryLabelAndReadoutWholeOnThePicture) {
    const bool every = GetParam().everyRange;
    const std::vector<Range> ranges = every ? allRanges() : tightRanges();
    const std::vector<ChartSize> sizes =
        every ? std::vector<ChartSize>(std::begin(kSizes), std::end(kSizes)) : minuteSizes();
    for (int k = 0; k < marketSize(); ++k) {
        for (size_t r = 0; r < ranges.size(); ++r) {
            for (const ChartSize& size : sizes) {
                SCOPED_TRACE(testing::Message() << marketCode(k).toStdString() << ", range " << r
                                                << ' ' << ranges[r].name << ", " << size.name);
                c.Chart1->resize(size.width, size.height);
                auto prod = static_cast<int16_t>(k);
                ranges[r].draw(*feed, prod, c.Chart1);
                if (!c.Chart1->ChartDrawn()) continue; // a range the history does not reach
                expectPaintedWhole(*c.Chart1, *paint1);
                if (HasFailure()) return; // one drawing's faults say enough
            }
        }
        RightChart1Prod = RightChart2Prod = static_cast<int16_t>(k);
        for (int threeDay : {0, 1}) {
            for (const ChartSize& size : kTwinSizes) {
                SCOPED_TRACE(testing::Message() << marketCode(k).toStdString()
                                                << ", twins, three days " << threeDay << ", "
                                                << size.name);
                ThreeDayChart = static_cast<int16_t>(threeDay);
                c.YYChart->resize(size.width, size.height);
                c.MZChart->resize(size.width, size.height);
                feed->RefreshMzSy();
                for (auto [chart, surface] :
                     {std::pair{c.YYChart, paintYY}, std::pair{c.MZChart, paintMZ}}) {
                    if (chart->ChartDrawn()) expectPaintedWhole(*chart, *surface);
                }
                if (HasFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, ChartSweep, ::testing::ValuesIn(moments()),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             const Moment& m = info.param;
                             return QStringLiteral("seed%1_%2%3%4_%5%6")
                                 .arg(m.seed)
                                 .arg(m.y)
                                 .arg(m.mo, 2, 10, QChar(u'0'))
                                 .arg(m.d, 2, 10, QChar(u'0'))
                                 .arg(m.h, 2, 10, QChar(u'0'))
                                 .arg(m.mi, 2, 10, QChar(u'0'))
                                 .toStdString();
                         });

namespace {

// The renminbi gold account at 06:03 on 2026-12-15, seed 42: its one-day range is a few
// hundredths wide.
class ChartSweepPictures : public SimFeedTest {
protected:
    ChartSweepPictures() {
        simSeed = 42;
        pcTime = at(2026, 12, 15, 6, 3);
    }
    void SetUp() override {
        SimMarketTest::SetUp();
        if (HasFatalFailure()) return;
        makeFeed();
        IsVip = true;
        // One snapshot, so the clock stays at 06:03 as the service's market stands then.
        run.LoadData();
        AllDataLoaded = true;
        ASSERT_TRUE(QDir().mkpath(dir));
    }
    const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/chartsweep");
};

} // namespace

// Pictures for a reviewer; the sweep above checks what they show.
TEST_F(ChartSweepPictures, OneDayAtTheDaysStartAndTheTimeReadout) {
    const int gh = SimMarket::indexOf(QStringLiteral("gh"));
    ASSERT_GE(gh, 0);
    for (const ChartSize& size : {kSizes[0], kSizes[3]}) {
        Chart chart(&window);
        chart.resize(size.width, size.height);
        auto prod = static_cast<int16_t>(gh);
        feed->RefreshTheDay(1, prod, &chart);
        ASSERT_TRUE(chart.ChartDrawn());
        EXPECT_TRUE(chart.LoadImg().save(
            dir + QStringLiteral("/oneday_0603_seed42_%1.png").arg(size.name)));

        // The 72-hour chart held above the hour caption "8", near the left edge and at the right.
        feed->RefreshGraph(prod, &chart);
        ASSERT_TRUE(chart.ChartDrawn());
        const ChartMargins& m = chart.margins();
        const double W = size.width * 15.0;
        const float Y = static_cast<float>(m.Top + (size.height * 15.0 - m.Top - m.Bottom) / 2);
        QImage strip(size.width, 3 * 40, QImage::Format_RGB32);
        QPainter painter(&strip);
        int row = 0;
        for (double x : {m.Left + (W - m.Left - m.Right) / 12 + 20, m.Left + 20.0,
                         W - m.Right - 20}) {
            chart.chartMouseDown(1, 0, static_cast<float>(x), Y);
            const QImage frame = chart.frame();
            painter.drawImage(0, row * 40, frame, 0, size.height - 40, size.width, 40);
            chart.chartMouseUp(1, 0, static_cast<float>(x), Y);
            ++row;
        }
        painter.end();
        // Twice the size, so the digits can be told apart.
        EXPECT_TRUE(strip.scaled(strip.size() * 2).save(
            dir + QStringLiteral("/timereadout_%1.png").arg(size.name)));

        // The one-day chart held a third of a read-out's height below and above its second
        // value label: the box takes the label in whole.
        feed->RefreshTheDay(1, prod, &chart);
        ASSERT_TRUE(chart.ChartDrawn());
        ASSERT_GE(chart.LevelLabelBoxes().size(), 2u);
        const charts::TwipRect label = chart.LevelLabelBoxes()[1];
        QImage margin(200, 2 * 60, QImage::Format_RGB32);
        QPainter marginPainter(&margin);
        row = 0;
        for (double k : {0.35, -0.35}) {
            const auto y = static_cast<float>((label.y1 + label.y2) / 2 + k * chart.Labelx().Height);
            chart.chartMouseDown(1, 0, static_cast<float>(W / 2), y);
            marginPainter.drawImage(0, row * 60, chart.frame(), 0, static_cast<int>(y / 15) - 30,
                                    200, 60);
            chart.chartMouseUp(1, 0, static_cast<float>(W / 2), y);
            ++row;
        }
        marginPainter.end();
        EXPECT_TRUE(margin.scaled(margin.size() * 2).save(
            dir + QStringLiteral("/valuereadout_%1.png").arg(size.name)));

        // The 72-hour chart held just below the plot's top, beside its legend and its information
        // lines: the series read-outs stand below the cursor.
        feed->RefreshGraph(prod, &chart);
        ASSERT_TRUE(chart.ChartDrawn());
        const int band = static_cast<int>((m.Top + 1500) / 15);
        QImage top(size.width, 2 * band, QImage::Format_RGB32);
        QPainter topPainter(&top);
        row = 0;
        for (double x : {m.Left + 16.0, W - m.Right - 16}) {
            const auto y = static_cast<float>(m.Top + 16);
            chart.chartMouseDown(1, 0, static_cast<float>(x), y);
            topPainter.drawImage(0, row * band, chart.frame(), 0, 0, size.width, band);
            chart.chartMouseUp(1, 0, static_cast<float>(x), y);
            ++row;
        }
        topPainter.end();
        EXPECT_TRUE(top.save(dir + QStringLiteral("/topreadout_%1.png").arg(size.name)));
    }
}

// The crosshair's value read-out on the instrument with the widest prices (wider than the margin
// with its two decimals), held at every pixel row of the plot in turn while the chart is drawn again under it,
// as the refresh does every few seconds: at every height the box is as wide as its text and
// holds all of its ink, at 1280, 1024 and 800x600 on the ranges that follow the day and on a
// month. Writes <build dir>/gallery/chartsweep/valuereadout_scan_<size>.png: the read-out in the
// left margin at every tenth row of the scan of the one-day chart, twice the size.
class ReadoutScan : public SimFeedTest {
protected:
    ReadoutScan() { // a Friday night, the exchange's night session trading
        simSeed = 7;
        pcTime = at(2026, 12, 18, 23, 40);
    }
    void SetUp() override {
        SimMarketTest::SetUp();
        if (HasFatalFailure()) return;
        makeFeed();
        IsVip = true;
        takeSamples();
        ASSERT_TRUE(QDir().mkpath(dir));
    }
    const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/chartsweep");
};

TEST_F(ReadoutScan, ValueReadoutWholeAtEveryHeightOnTheWidestPrices) {
    int widest = 0;
    for (int k = 1; k < marketSize(); ++k)
        if (ProdPrice[k][0] > ProdPrice[widest][0]) widest = k;
    int wider = 0; // heights at which the read-out needs more than its margin
    const std::vector<Range>& all = allRanges();
    const std::vector<Range> ranges{all[0], all[1], all[2], all[12]};
    for (const ChartSize& size : {kSizes[0], kSizes[3], kSizes[5]}) {
        Chart chart(&window);
        chart.resize(size.width, size.height);
        QImage sheet;
        for (size_t r = 0; r < ranges.size(); ++r) {
            SCOPED_TRACE(testing::Message() << ranges[r].name << ' ' << r << ", " << size.name);
            auto prod = static_cast<int16_t>(widest);
            ranges[r].draw(*feed, prod, &chart);
            ASSERT_TRUE(chart.ChartDrawn());
            const ChartMargins& m = chart.margins();
            const double W = size.width * 15.0;
            const double H = size.height * 15.0;
            const auto X = static_cast<float>(m.Left + (W - m.Left - m.Right) / 2);
            const int first = static_cast<int>(m.Top / 15) + 1;
            const int last = static_cast<int>(std::ceil((H - m.Bottom) / 15)) - 1;
            // Locked, so the read-outs stay up through the drawings.
            chart.chartMouseDown(1, 0, X, static_cast<float>(first * 15 + 7.5));
            chart.chartDblClick();
            chart.chartMouseUp(1, 0, X, static_cast<float>(first * 15 + 7.5));
            // Each cell of the sheet the read-out's own rows: a taller crop would cut the value
            // labels above and below, which read as cut figures on the sheet.
            if (r == 2) sheet = QImage(4 * 100, ((last - first) / 10 / 4 + 1) * 18, QImage::Format_RGB32);
            QPainter painter;
            if (r == 2) {
                sheet.fill(Qt::white);
                painter.begin(&sheet);
            }
            for (int row = first; row <= last; ++row) {
                const auto Y = static_cast<float>(row * 15 + 7.5);
                chart.chartMouseMove(0, 0, X, Y);
                ranges[r].draw(*feed, prod, &chart);
                const QImage shown = chart.frame();
                for (const ChartLabel* l : {&chart.Labelx(), &chart.Labely()}) {
                    if (!l->Visible) continue;
                    EXPECT_TRUE(wholeLabel(*l, W)) << "held at row " << row;
                    EXPECT_TRUE(inkInsideBox(shown, *l)) << "held at row " << row;
                }
                wider += chart.Labelx().Width > m.Left;
                if (painter.isActive() && (row - first) % 10 == 0) {
                    const int k = (row - first) / 10;
                    const int top = static_cast<int>(std::rint(chart.Labelx().Top / 15));
                    painter.drawImage((k % 4) * 100, (k / 4) * 18, shown, 0, top - 1, 100, 16);
                }
                if (HasFailure()) return;
            }
            if (painter.isActive()) painter.end();
            chart.chartDblClick();
            chart.chartMouseUp(1, 0, X, 0);
        }
        EXPECT_TRUE(sheet.scaled(sheet.size() * 2).save(
            dir + QStringLiteral("/valuereadout_scan_%1.png").arg(size.name)));
    }
    EXPECT_GT(wider, 0) << "the widest prices fit the margin: the scan shows nothing";
}

// The dollar-yuan rate, quoted to four decimals, on the live, 72-hour and one-day charts and a
// month: the crosshair's value read-out held at every pixel row names the level at that row at
// the rate's four decimals (so it takes as many values as the axis resolves, not the four a
// two-decimal read-out took over 639 rows), the series read-outs, the legends and the head's price
// show four decimals too. Writes <build dir>/gallery/chartsweep/usdcny_readout_<range>_<size>.png
// with the crosshair held a third of the way down.
TEST_F(ReadoutScan, DollarYuanReadOutAtItsFourDecimalsAtEveryRow) {
    int cny = -1;
    for (int k = 0; k < marketSize(); ++k)
        if (ProdCode[k] == QStringLiteral("usdcny")) cny = k;
    ASSERT_GE(cny, 0);
    const QRegularExpression fourDecimals(QStringLiteral("^\\d+\\.\\d{4}$"));
    const QRegularExpression figures(QStringLiteral("\\d+\\.\\d+"));
    const std::vector<Range>& all = allRanges();
    const std::vector<Range> ranges{all[0], all[1], all[2], all[12]};
    const char* names[] = {"live", "72h", "1day", "30days"};
    for (const ChartSize& size : {kSizes[0], kSizes[5]}) {
        Chart chart(&window);
        chart.resize(size.width, size.height);
        for (size_t r = 0; r < ranges.size(); ++r) {
            SCOPED_TRACE(testing::Message() << names[r] << ", " << size.name);
            auto prod = static_cast<int16_t>(cny);
            ranges[r].draw(*feed, prod, &chart);
            ASSERT_TRUE(chart.ChartDrawn());
            ASSERT_EQ(chart.Decimals, 4);
            const ChartMargins& m = chart.margins();
            const double W = size.width * 15.0;
            const double H = size.height * 15.0;
            const auto X = static_cast<float>(m.Left + (W - m.Left - m.Right) * 0.6);
            const int first = static_cast<int>(m.Top / 15) + 1;
            int last = static_cast<int>(std::ceil((H - m.Bottom) / 15)) - 1;
            while (last * 15 + 7.5 >= H - m.Bottom) // a press below the plot moves nothing
                --last;
            std::set<QString> shown;
            std::set<QString> resolved; // the levels the rows stand for, at four decimals
            for (int row = first; row <= last; ++row) {
                const auto Y = static_cast<float>(row * 15 + 7.5);
                chart.chartMouseDown(1, 0, X, Y);
                const QString caption = chart.Labelx().Caption;
                EXPECT_TRUE(fourDecimals.match(caption).hasMatch()) << caption.toStdString();
                const double level = chart.MaxValue() - double(chart.ValuePerTwip()) * (Y - m.Top);
                EXPECT_NEAR(caption.toDouble(), level, 0.00005 + 1e-9) << "row " << row;
                shown.insert(caption);
                resolved.insert(QString::number(platform::Round(level, 4), 'f', 4));
                for (const ChartLabel* l : {&chart.Greenlb(), &chart.RedLb(), &chart.Bluelb()}) {
                    if (!l->Visible) continue;
                    const QString price = l->Caption.section(u':', 1).trimmed();
                    EXPECT_EQ(price.section(u'.', 1).size(), 4) << l->Caption.toStdString();
                }
                if (row == first + (last - first) / 3) {
                    EXPECT_TRUE(chart.frame().save(dir + QStringLiteral("/usdcny_readout_%1_%2.png")
                                                             .arg(QString::fromLatin1(names[r]), size.name)));
                }
                chart.chartMouseUp(1, 0, X, Y);
                if (HasFailure()) return;
            }
            EXPECT_EQ(shown.size(), resolved.size());
            EXPECT_GT(shown.size(), 4u);
        }
    }
    // The figures the feeders print: the head's price, the legends.
    FeedContext ctx;
    ctx.coleWidthTwips = 12000;
    ctx.windowWidthTwips = 19200;
    for (const auto& plan : {buildRefreshmin(static_cast<int16_t>(cny), ctx),
                             buildRefreshGraph(static_cast<int16_t>(cny), ctx),
                             buildRefreshTheDay(1, static_cast<int16_t>(cny), ctx)}) {
        ASSERT_TRUE(plan);
        QStringList texts = plan->legendTexts;
        texts << plan->lineLegend;
        for (const XieText& t : plan->texts)
            if (t.text.contains(QStringLiteral("当前"))) texts << t.text.section(QStringLiteral("涨幅"), 0, 0);
        for (const QString& text : texts) {
            auto it = figures.globalMatch(text);
            while (it.hasNext()) {
                const QString figure = it.next().captured();
                EXPECT_EQ(figure.section(u'.', 1).size(), 4) << text.toStdString();
            }
        }
    }
}

// The 72-hour chart at the window's smallest size, where the legend takes much of the plot's
// top-left corner and today's line runs through it whenever it is high in the three days' range:
// the line stays in view there between the entries, which stand whole on their halos. Writes
// <build dir>/gallery/chartsweep/72h_640x480_<code>.png for the renminbi gold account and for the
// instrument whose line runs furthest through the legend.
TEST_F(ChartSweepPictures, LegendLeavesTheLineThroughItsCornerInView) {
    const ChartSize size = kSizes[7];
    auto owned = std::make_unique<PaintedSurface>();
    PaintedSurface* surface = owned.get();
    Chart chart(std::move(owned), &window);
    chart.resize(size.width, size.height);
    int most = 0;
    int mostAt = -1;
    const int gh = SimMarket::indexOf(QStringLiteral("gh"));
    for (int k = 0; k < marketSize(); ++k) {
        SCOPED_TRACE(marketCode(k).toStdString());
        auto prod = static_cast<int16_t>(k);
        feed->RefreshGraph(prod, &chart);
        if (!chart.ChartDrawn() || surface->halos == 0) continue;
        const QImage finished = chart.LoadImg();
        int linePixels = 0;
        EXPECT_TRUE(chartInViewUnderLegend(chart, surface->drawing, finished, surface->hostTexts,
                                           &linePixels));
        for (const PrintedText& t : surface->hostTexts) {
            EXPECT_TRUE(nothingThrough(finished, t));
        }
        if (linePixels > most) {
            most = linePixels;
            mostAt = k;
        }
        if (k == gh) {
            EXPECT_TRUE(finished.save(dir + QStringLiteral("/72h_640x480_gh.png")));
        }
    }
    EXPECT_GT(most, 20) << "no instrument's line runs through the legend at this moment";
    if (mostAt >= 0) {
        auto prod = static_cast<int16_t>(mostAt);
        feed->RefreshGraph(prod, &chart);
        EXPECT_TRUE(chart.LoadImg().save(
            dir + QStringLiteral("/72h_640x480_%1.png").arg(marketCode(mostAt))));
    }
}
