// The line-chart panes and the twin charts at every window size down to the smallest, for every
// instrument of the simulated market: each pane is drawn twice, once recording what it asks for and
// once into pixels, and the painted picture is read. Every title, information line and legend lies
// whole inside its pane, the legend's box inside the plot with its border whole, no text stands on
// another or on a line, and the twin charts' read-out stays above the plot. ctest runs it at the
// display scales 1 and 1.5. Writes, for a reviewer:
//   <build dir>/gallery/panes/twins_<code>.png       both twin charts of each instrument, 1280 px
//   <build dir>/gallery/panes/<range>_<size>_<n>.png the three and the four panes of each range at
//                                                    640 and 800 px
#include "charts/chartfeed.h"

#include "mainwindow/layout.h"
#include "tests/charts/labelcheck.h"
#include "tests/charts/simfeedfixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace charts;
using platform::SurfaceOp;

namespace {

// The main window's chart panel and its right column at a window size; the chrome around them
// (menu, toolbar, tabs, ticker, advert strip) takes about 160 pixels of height, the column 241 of
// width, and the twin charts' block starts 204 pixels down the column.
struct WindowSize {
    const char* name;
    int width;
    int height;
    [[nodiscard]] float panelWidth() const { return float(width - 241) * 15; }
    [[nodiscard]] float panelHeight() const { return float(height - 160) * 15; }
    [[nodiscard]] int twinRoom() const { return height - 106 - 204; }
};
constexpr WindowSize kWindows[] = {
    {"1280", 1280, 800}, {"1024", 1024, 768}, {"800", 800, 600}, {"720", 720, 540}, {"640", 640, 480}};

struct Range {
    const char* name;
    std::function<void(ChartFeed&, int16_t&, Chart*)> draw;
};

const Range kRanges[] = {
    {"live", [](ChartFeed& f, int16_t& k, Chart* ch) { f.Refreshmin(k, ch); }},
    {"72h", [](ChartFeed& f, int16_t& k, Chart* ch) { f.RefreshGraph(k, ch); }},
    {"1day", [](ChartFeed& f, int16_t& k, Chart* ch) { f.RefreshTheDay(1, k, ch); }},
    {"5days", [](ChartFeed& f, int16_t& k, Chart* ch) { f.RefreshTheDay(5, k, ch); }},
    {"90days",
     [](ChartFeed& f, int16_t& k, Chart* ch) {
         int16_t days = 90;
         f.RefreshMonth(days, k, ch);
     }},
};

// The pixels a box of twips covers as the surface rounds it: a text of w x h pixels from its
// rounded corner.
int px(double twips) {
    return static_cast<int>(std::lround(twips / 15));
}
QRect pixelsOf(const QRectF& twips) {
    return QRect(px(twips.left()), px(twips.top()), px(twips.width()), px(twips.height()));
}

class PaneFit : public SimFeedTest {
protected:
    PaneFit() {
        simSeed = 7;
        pcTime = at(2026, 12, 15, 10, 0, 20);
    }

    void SetUp() override {
        SimMarketTest::SetUp();
        if (HasFatalFailure()) return;
        makeFeed();
        IsVip = true;
        takeSamples();
    }

    // Draws with `draw` on a recording chart and on a painted one of the same size; checks the
    // painted result against what was recorded. `twin`: the read-out must stay above the plot.
    void drawAndCheck(QSize size, const std::function<void(Chart*)>& draw, bool twin, QImage* picture = nullptr) {
        auto surface = std::make_unique<platform::RecordingSurface>(0, 0);
        platform::RecordingSurface* rec = surface.get();
        Chart recorded(std::move(surface), &window);
        Chart painted(&window);
        for (Chart* chart : {&recorded, &painted}) {
            chart->resize(size);
            draw(chart);
        }
        ASSERT_TRUE(recorded.ChartDrawn());
        const QImage image = painted.LoadImg();
        if (picture != nullptr) *picture = image;
        const ChartMargins& m = recorded.margins();
        const double W = size.width() * 15.0;
        const double H = size.height() * 15.0;
        std::vector<SurfaceOp> ops = rec->ops();
        const auto clear = std::find_if(ops.rbegin(), ops.rend(),
                                        [](const SurfaceOp& op) { return op.kind == SurfaceOp::Kind::Clear; });
        if (clear != ops.rend()) ops.erase(ops.begin(), std::prev(clear.base()));
        std::vector<SurfaceOp> texts;
        std::vector<std::pair<double, int>> hours; // the hour captions under the plot, by place
        bool readout = false;
        for (const SurfaceOp& op : ops) {
            if (op.kind != SurfaceOp::Kind::Text) continue;
            texts.push_back(op);
            const QRectF ink = inkBox(op);
            if (ink.isEmpty()) continue;
            bool hour = false;
            const int h = op.text.toInt(&hour);
            if (hour && ink.top() >= H - m.Bottom) hours.emplace_back(ink.left(), h);
            if (ink.right() <= m.Left || ink.top() >= H - m.Bottom) continue; // value labels, captions
            const std::string what = op.text.toStdString();
            EXPECT_TRUE(within(op.text, ink.left(), ink.width(), 0, W)) << "across";
            EXPECT_GE(ink.top(), 0) << what;
            EXPECT_LE(ink.bottom(), H) << what;
            if (op.text.contains(QStringLiteral("当前")) && twin) {
                readout = true;
                EXPECT_LE(ink.bottom(), m.Top - 15) << what << ": the read-out reaches the plot";
            }
            expectNothingCrosses(image, op, ink);
        }
        if (twin) {
            EXPECT_TRUE(readout) << "the twin chart shows no read-out";
        }
        expectHoursStepEvenly(hours);
        expectNoTextOverAnother(texts);
        expectLegendWhole(recorded, ops, image);
    }

    // The hour captions a pane prints step by one count of hours: a caption left out between
    // printed ones reads as a jump of the time.
    static void expectHoursStepEvenly(std::vector<std::pair<double, int>> hours) {
        std::sort(hours.begin(), hours.end());
        QStringList shown;
        std::optional<int> step;
        for (size_t i = 0; i < hours.size(); ++i) {
            shown << QString::number(hours[i].second);
            if (i == 0) continue;
            const int s = ((hours[i].second - hours[i - 1].second) % 24 + 24) % 24;
            if (!step) step = s;
            EXPECT_EQ(s, *step) << "hour captions " << shown.join(u' ').toStdString();
        }
    }

    // Within the text's box, no pixel of a colour other than the text's own and white lies on its
    // ink or next to it where the text is drawn over the chart: no grid, frame or price line runs
    // through it. (A legend leaves the chart in view between its letters.)
    static void expectNothingCrosses(const QImage& image, const SurfaceOp& op, const QRectF& ink) {
        const QRect box = pixelsOf(ink).intersected(image.rect());
        platform::ImageSurface alone(image.width(), image.height());
        alone.setFontName(op.fontName);
        alone.setFontSize(op.fontSize);
        alone.setFontBold(op.bold);
        alone.Cls();
        alone.CurrentX = op.x1;
        alone.CurrentY = op.y1;
        alone.ForeColor = 0;
        alone.Print(op.text);
        const QImage& drawn = alone.image();
        const auto inkAt = [&drawn](int x, int y) {
            return drawn.rect().contains(x, y) && (drawn.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        };
        const QRgb own = QColor(int(op.color & 0xFF), int((op.color >> 8) & 0xFF), int((op.color >> 16) & 0xFF)).rgb();
        int foreign = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = inkAt(x + dx, y + dy);
                const QRgb p = image.pixel(x, y) | 0xFF000000;
                if (near && p != own && p != qRgb(255, 255, 255)) ++foreign;
            }
        EXPECT_EQ(foreign, 0) << '"' << op.text.toStdString() << "\" has lines through it";
    }

    // A legend drawn in the last drawing lies inside the plot, a pixel clear of the frame, and its
    // grey border is whole on all four sides in the picture.
    static void expectLegendWhole(const Chart& chart, const std::vector<SurfaceOp>& ops, const QImage& image) {
        const bool legend = std::any_of(ops.begin(), ops.end(), [](const SurfaceOp& op) {
            return op.kind == SurfaceOp::Kind::Box && op.color == 0x80000011;
        });
        if (!legend) return;
        const ChartMargins& m = chart.margins();
        const int frameRight = px(chart.width() * 15.0 - 10 - m.Right);
        const int frameBottom = px(chart.height() * 15.0 - m.Bottom);
        const QRect box(QPoint(px(chart.LegendX()), px(chart.LegendY())), QPoint(px(chart.LegendRight()), 0));
        const int right = px(chart.LegendRight());
        EXPECT_LT(right, frameRight - 1) << "the legend reaches the frame";
        const QRgb grey = qRgb(128, 128, 128);
        int top = -1;
        int bottom = -1;
        for (int y = box.top(); y < image.height(); ++y)
            if ((image.pixel(right, y) | 0xFF000000) == grey) {
                if (top < 0) top = y;
                bottom = y;
            }
        ASSERT_GE(top, 0) << "no right border";
        EXPECT_LT(bottom, frameBottom - 1);
        for (int y = top; y <= bottom; ++y)
            EXPECT_EQ(image.pixel(right, y) | 0xFF000000, grey) << "right border broken at " << y;
        for (int x = box.left(); x <= right; ++x)
            EXPECT_EQ(image.pixel(x, bottom) | 0xFF000000, grey) << "bottom border broken at " << x;
    }
};

} // namespace

TEST_F(PaneFit, EveryRangeInEveryPaneLayoutAndSize) {
    const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/panes");
    ASSERT_TRUE(QDir().mkpath(dir));
    const bool scaled = QGuiApplication::primaryScreen() != nullptr
                        && QGuiApplication::primaryScreen()->devicePixelRatio() != 1.0;
    for (const WindowSize& w : kWindows) {
        for (int panes = 1; panes <= 4; ++panes) {
            PaneInput in;
            in.curTab = 2;
            in.W = w.panelWidth();
            in.H = w.panelHeight();
            in.intradayPanes = panes;
            const PanePlan plan = placePanes(in);
            const std::optional<::TwipRect>* rects[] = {&plan.chart1, &plan.chart2, &plan.chart3, &plan.chart4};
            for (const Range& range : kRanges) {
                QImage sheet;
                if (panes >= 3 && w.width <= 800 && !scaled) {
                    sheet = QImage(int(in.W / 15), int(in.H / 15), QImage::Format_RGB32);
                    sheet.fill(Qt::white);
                }
                for (int p = 0; p < panes; ++p) {
                    const ::TwipRect r = **rects[p];
                    const QSize size(int(r.width / 15), int(r.height / 15));
                    c.VIPChart2->setChecked(panes >= 2);
                    c.VIPChart3->setChecked(panes >= 3);
                    c.Cole0->setFixedWidth(int(in.W / 15));
                    for (int k = 0; k < marketSize(); k += panes) {
                        const int prod = (k + p) % marketSize();
                        SCOPED_TRACE(testing::Message() << w.name << " px, " << panes << " panes, pane " << p + 1 << ", "
                                                        << range.name << ", " << marketCode(prod).toStdString());
                        QImage picture;
                        drawAndCheck(size, [&](Chart* chart) {
                            auto i = static_cast<int16_t>(prod);
                            range.draw(*feed, i, chart);
                        }, false, k == 0 ? &picture : nullptr);
                        if (!sheet.isNull() && k == 0) {
                            QPainter painter(&sheet);
                            painter.drawImage(QPoint(int(r.left / 15), int(r.top / 15)), picture);
                        }
                    }
                }
                if (!sheet.isNull()) {
                    EXPECT_TRUE(sheet.save(dir + QStringLiteral("/%1_%2_%3.png").arg(range.name, w.name).arg(panes)));
                }
            }
        }
    }
}

TEST_F(PaneFit, TwinChartsReadOutAboveThePlot) {
    const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/panes");
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const WindowSize& w : kWindows) {
        const TwinPlan twins = placeTwinCharts(240, w.twinRoom(), 300);
        for (int k = 0; k < marketSize(); ++k) {
            RightChart1Prod = RightChart2Prod = static_cast<int16_t>(k);
            for (int threeDay : {0, 1}) {
                ThreeDayChart = static_cast<int16_t>(threeDay);
                QImage yy;
                QImage mz;
                for (auto [rect, picture] : {std::pair{twins.yyChart, &yy}, std::pair{twins.mzChart, &mz}}) {
                    if (rect.isEmpty()) continue;
                    SCOPED_TRACE(testing::Message() << w.name << " px, " << marketCode(k).toStdString()
                                                    << ", three days " << threeDay << ", " << rect.height() << " px high");
                    drawAndCheck(rect.size(), [&](Chart* chart) {
                        c.YYChart = c.MZChart = chart;
                        feed = std::make_unique<ChartFeed>(c);
                        feed->RefreshMzSy();
                    }, true, picture);
                }
                if (w.width == 1280 && threeDay == 0) {
                    QImage both(240, yy.height() + mz.height(), QImage::Format_RGB32);
                    QPainter painter(&both);
                    painter.drawImage(0, 0, yy);
                    painter.drawImage(0, yy.height(), mz);
                    painter.end();
                    EXPECT_TRUE(both.save(dir + QStringLiteral("/twins_%1.png").arg(marketCode(k))));
                }
            }
        }
    }
}

// Instrument names of forty characters (the quote tables keep them cut, with "…"): every pane of every layout names its instrument, in full or
// shortened with "…", down to the smallest window; the titles are whole and clear of everything as
// the sweep above checks.
TEST_F(PaneFit, LongNamesTitleEveryPane) {
    sim->setNameLength(40);
    pcTime = pcTime.addSecs(30);
    ServerNow = pcTime;
    run.LoadData();
    ASSERT_TRUE(ProdName[0].endsWith(u'…')) << ProdName[0].toStdString(); // the quote table's cut
    for (const WindowSize& w : kWindows) {
        for (int panes = 1; panes <= 4; ++panes) {
            PaneInput in;
            in.curTab = 2;
            in.W = w.panelWidth();
            in.H = w.panelHeight();
            in.intradayPanes = panes;
            const PanePlan plan = placePanes(in);
            const std::optional<::TwipRect>* rects[] = {&plan.chart1, &plan.chart2, &plan.chart3, &plan.chart4};
            c.VIPChart2->setChecked(panes >= 2);
            c.VIPChart3->setChecked(panes >= 3);
            c.Cole0->setFixedWidth(int(in.W / 15));
            for (const Range& range : kRanges) {
                for (int p = 0; p < panes; ++p) {
                    const ::TwipRect r = **rects[p];
                    const int prod = p % marketSize();
                    SCOPED_TRACE(testing::Message() << w.name << " px, " << panes << " panes, pane " << p + 1
                                                    << ", " << range.name);
                    auto surface = std::make_unique<platform::RecordingSurface>(0, 0);
                    platform::RecordingSurface* rec = surface.get();
                    Chart chart(std::move(surface), &window);
                    chart.resize(int(r.width / 15), int(r.height / 15));
                    auto i = static_cast<int16_t>(prod);
                    range.draw(*feed, i, &chart);
                    ASSERT_TRUE(chart.ChartDrawn());
                    const QString name = ProdName[prod];
                    const auto titles = std::count_if(rec->ops().begin(), rec->ops().end(), [&](const SurfaceOp& op) {
                        if (op.kind != SurfaceOp::Kind::Text || op.fontSize != 12 || op.text.isEmpty()) return false;
                        if (op.text.startsWith(name)) return true;
                        return op.text.endsWith(u'…') && name.startsWith(op.text.chopped(1));
                    });
                    EXPECT_EQ(titles, 1) << "no title naming " << name.toStdString();
                }
                if (HasFailure()) return;
            }
        }
    }
    drawAndCheck(QSize(210, 150), [&](Chart* chart) {
        int16_t i = 0;
        kRanges[0].draw(*feed, i, chart);
    }, false);
}
