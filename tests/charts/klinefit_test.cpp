// The candlestick chart's texts as they are painted, at the chart sizes the main window gives from
// 1280x800 down to its smallest 640x480, at display scales 1 and 1.5, for every instrument of the
// simulated market, daily and 15-minute bars, in dollars and in RMB, with the crosshair held at
// the plot's corners and middle and at and around every price label's height: every head read-out, average label and read-out box shown is
// whole (at least as wide as its text in the font it is drawn in), inside the control, clear of
// every other text (a price label it meets is covered whole or not at all), and no line of the
// picture runs through it. The close and MA5 always show.
// Pictures for a reviewer: <build dir>/gallery/charts/klinefit-<size>.png (dollar gold, daily
// bars, crosshair at the top right).
#include "charts/kline.h"

#include "charts/klinebars.h"
#include "charts/klinemodel.h"
#include "platform/colors.h"
#include "platform/forms.h"
#include "platform/surface.h"
#include "simservice/simmarket.h"
#include "tests/charts/simdaily.h"
#include "state/quotetables.h"
#include "tests/charts/labelcheck.h"

#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using platform::RecordingSurface;
using platform::SurfaceOp;

namespace {

// The chart's size in the main window of each size, in the window's own (logical) pixels: the
// right column, the toolbar, the tab strip, the ticker, the advert strip and the option bar (one
// row down to 800 pixels, two at the smallest window) take the rest. At a display scale of 1.5
// a screen gives the window two thirds of its pixels, never less than the smallest window.
struct WindowSize {
    const char* name;
    int width;
    int height;
    int barRows;
};
constexpr WindowSize kWindows[] = {
    {"1280x800", 1280, 800, 1},          {"1024x768", 1024, 768, 1},
    {"800x600", 800, 600, 1},            {"640x480", 640, 480, 2},
    {"1280x800 at 1.5", 853, 533, 1},    {"1024x768 at 1.5", 682, 512, 2},
};
constexpr int kBesideChart = 241;   // the right column and its one-pixel gap
constexpr int kAroundChart = 136;   // toolbar, tab strip, ticker and advert strip
constexpr int kBarRow = 24;
QSize chartSize(const WindowSize& w) {
    return {w.width - kBesideChart, w.height - kAroundChart - (4 + w.barRows * kBarRow)};
}

const QDate kToday(2026, 12, 11);

// Daily rows of instrument i, from the simulated market.
QString simHistory(const SimMarket& market, int i) { return simDailyRows(market, i, kToday, 120); }
IntradayInput simIntraday(const SimMarket& market, int i) {
    IntradayInput in;
    QDate d = kToday;
    for (size_t day = 0; day < 3; d = d.addDays(-1)) {
        if (!SimMarket::isTradingDate(d))
            continue;
        QStringList items;
        for (const double v : market.series(i, d))
            items << SimMarket::priceText(v);
        in.series[day] = items.join(u',');
        in.dates[day] = d.toString(QStringLiteral("yyyy-M-d"));
        ++day;
    }
    in.price = static_cast<float>(market.series(i, kToday).back());
    return in;
}

QRect pixelsOf(const QRectF& twips) {
    return QRect(QPoint(qRound(twips.left() / 15), qRound(twips.top() / 15)),
                 QPoint(qRound(twips.right() / 15) - 1, qRound(twips.bottom() / 15) - 1));
}
QRectF boxOf(const ChartLabel& l) { return {l.Left, l.Top, l.Width, l.Height}; }
QRectF inkOf(const ChartLabel& l) {
    return {l.Left, l.Top, platform::textWidthTwips(l.Font, l.Caption), std::max(l.Height, platform::lineHeightTwips(l.Font))};
}

// Every pixel of a label's box is its text or the chart's back (a plate under it, or the empty
// room above the plot): a line of the picture through it shows in another colour.
::testing::AssertionResult nothingThrough(const QImage& image, const ChartLabel& l, platform::OleColor back) {
    const QRect r = pixelsOf(boxOf(l)).intersected(image.rect());
    const QRgb fore = platform::toQColor(l.ForeColor).rgb() | 0xFF000000;
    const QRgb ground = platform::toQColor(back).rgb() | 0xFF000000;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xFF000000;
            if (p != fore && p != ground)
                return ::testing::AssertionFailure()
                       << '"' << l.Caption.toStdString() << "\" has a pixel of another colour at (" << x << ", "
                       << y << "): " << std::hex << p;
        }
    return ::testing::AssertionSuccess();
}

// A read-out box over another text covers all of its width, or none of it: no part of the text
// shows beside the box to read as part of the read-out.
::testing::AssertionResult coversWhole(const ChartLabel& box, const QString& text, const QRectF& ink) {
    const QRectF b = boxOf(box);
    if (!b.intersects(ink) || (ink.left() >= b.left() - 1e-6 && ink.right() <= b.right() + 1e-6))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the read-out \"" << box.Caption.toStdString() << "\" at " << b.left()
                                         << " .. " << b.right() << " cuts \"" << text.toStdString() << "\" at "
                                         << ink.left() << " .. " << ink.right();
}

class KlineFit : public ::testing::Test {
protected:
    void SetUp() override { RmbRate = static_cast<float>(market.rmbFactor(kToday, 700)); }
    void TearDown() override { RmbRate = 0; }

    // Draws the same bars on a chart that paints and on one that records where its texts go.
    struct Twin {
        Kline painted;
        RecordingSurface* recording = new RecordingSurface(0, 0);
        Kline recorded{std::unique_ptr<platform::Surface>(recording)};
        void each(const std::function<void(Kline&)>& f) {
            f(painted);
            f(recorded);
        }
    };

    SimMarket market{1};
};

} // namespace

TEST_F(KlineFit, HeadAveragesAndReadOutsWholeAtEverySize) {
    const int gold = SimMarket::indexOf(QStringLiteral("mgold"));
    for (const WindowSize& window : kWindows) {
        const QSize size = chartSize(window);
        const double W = size.width() * 15.0;
        const double H = size.height() * 15.0;
        for (size_t i = 0; i < SimMarket::instruments().size(); ++i) {
            const SimMarket::Instrument& ins = SimMarket::instruments()[i];
            const QString daily = simHistory(market, static_cast<int>(i));
            const IntradayInput intraday = simIntraday(market, static_cast<int>(i));
            for (const int period : {0, 4}) {
                for (const bool rmb : {false, true}) {
                    SCOPED_TRACE(testing::Message() << window.name << ", " << ins.code.toStdString()
                                                    << (period == 0 ? ", daily" : ", 15 minutes")
                                                    << (rmb ? ", in RMB" : ", in dollars"));
                    Twin t;
                    int16_t count = 90;
                    const QString bars = period == 0 ? dailyBars(daily, count) : intradayBars(period, intraday);
                    const QStringList last = bars.split(u'|')[LastRealBar(bars.split(u'|'))].split(u',');
                    t.each([&](Kline& k) {
                        k.resize(size);
                        k.KRmb = rmb;
                        k.setNowcaption(QStringList{QStringLiteral("0"), last[3], last[4], last[2],
                                                    QStringLiteral("-12.50"), QStringLiteral("-")}
                                            .join(u','));
                        if (period == 0)
                            k.DrawKline(bars, ins.name, kOptionCaptions()[period]);
                        else
                            k.DrawKline(bars, ins.name, kOptionCaptions()[period], 0.001f);
                        k.dblClick(); // crosshair mode: every read-out box shows
                    });
                    Kline& k = t.painted;
                    ASSERT_TRUE(k.dataReady());
                    const std::vector<SurfaceOp> surfaceTexts = t.recording->ops(SurfaceOp::Kind::Text);

                    EXPECT_TRUE(k.Label5.Visible && k.cShou.Visible && k.Label1s[0].Visible)
                        << "the name, the close or MA5 is left out";
                    std::vector<const ChartLabel*> head = {&k.Label5, &k.Label6, &k.cKai, &k.cMax, &k.cMin, &k.cShou, &k.cZD};
                    for (int h = 5; h < 10; ++h)
                        head.push_back(&k.Label1s[h]);
                    std::vector<const ChartLabel*> shown;
                    for (const ChartLabel* l : head)
                        if (l->Visible) {
                            shown.push_back(l);
                            EXPECT_LE(inkOf(*l).bottom(), kKMarginTop) << l->Caption.toStdString() << " reaches the plot";
                        }
                    for (int a = 0; a < 5; ++a)
                        if (k.Label1s[a].Visible)
                            shown.push_back(&k.Label1s[a]);
                    for (size_t a = 0; a < shown.size(); ++a) {
                        EXPECT_TRUE(wholeLabel(*shown[a], W));
                        EXPECT_GE(shown[a]->Top, 0);
                        EXPECT_LE(shown[a]->Top + shown[a]->Height, H);
                        for (size_t b = a + 1; b < shown.size(); ++b)
                            EXPECT_FALSE(inkOf(*shown[a]).intersects(inkOf(*shown[b])))
                                << shown[a]->Caption.toStdString() << " and " << shown[b]->Caption.toStdString();
                    }

                    // The crosshair at the plot's corners and middle, its three read-outs each time.
                    const double xs[] = {kKMarginLeft + 20, W / 2, W - kKMarginRight - 20};
                    const double ys[] = {kKMarginTop + 20, H / 2, H - kKMarginBottom - 20};
                    for (const double x : xs)
                        for (const double y : ys) {
                            SCOPED_TRACE(testing::Message() << "crosshair at " << x << ", " << y);
                            t.each([&](Kline& c) { c.mouseMoveTw(0, 0, x, y); });
                            const QImage image = k.frame();
                            for (const ChartLabel* l : shown)
                                EXPECT_TRUE(nothingThrough(image, *l, k.BackColor()));
                            for (const ChartLabel* box : {&k.Labelx, &k.Labely, &k.Labelb}) {
                                ASSERT_TRUE(box->Visible);
                                EXPECT_TRUE(wholeLabel(*box, W));
                                EXPECT_LE(box->Top + box->Height, H + 1e-6) << box->Caption.toStdString();
                                for (const ChartLabel* l : shown)
                                    EXPECT_TRUE(coversWhole(*box, l->Caption, inkOf(*l)));
                                for (const SurfaceOp& op : surfaceTexts)
                                    if (op.text != u"|") { // a month's tick mark, no figure
                                        EXPECT_TRUE(coversWhole(*box, op.text, inkBox(op)));
                                    }
                            }
                        }
                    // The crosshair held at and around each price label's height: every label is
                    // left whole or covered whole, since the half of a label peeking out above or
                    // below the read-out would read as part of it.
                    if (period == 0 && !rmb) {
                        std::vector<QRect> labels;
                        for (const SurfaceOp& op : surfaceTexts)
                            if (op.text != u"|" && inkBox(op).right() <= kKMarginLeft && inkBox(op).height() > 0)
                                labels.push_back(pixelsOf(inkBox(op)));
                        const QImage bare = [&] {
                            t.each([](Kline& c) { c.dblClick(); });
                            QImage image = k.frame();
                            t.each([](Kline& c) { c.dblClick(); });
                            return image;
                        }();
                        const QRgb ink = platform::toQColor(k.Yangcol).rgb() | 0xFF000000;
                        const auto inked = [&](const QImage& image, const QRect& r) {
                            int n = 0;
                            for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
                                for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x)
                                    n += (image.pixel(x, y) | 0xFF000000) == ink;
                            return n;
                        };
                        for (const QRect& level : labels)
                            for (const double f : {-0.7, -0.35, 0.35, 0.7}) {
                                const double y = (level.center().y() + 0.5) * 15 + f * k.Labelx.Height;
                                t.each([&](Kline& c) { c.mouseMoveTw(0, 0, W / 2, y); });
                                const QImage image = k.frame();
                                for (const QRect& other : labels) {
                                    const int whole = inked(bare, other);
                                    const int left = inked(image, other);
                                    EXPECT_TRUE(left == whole || left == 0)
                                        << "crosshair at " << y << ", read-out \"" << k.Labelx.Caption.toStdString()
                                        << "\": a price label at " << other.top() << " shows " << left << " of "
                                        << whole << " ink pixels";
                                }
                            }
                    }
                    if (static_cast<int>(i) == gold && period == 0 && !rmb) {
                        t.each([&](Kline& c) { c.mouseMoveTw(0, 0, W - kKMarginRight - 20, kKMarginTop + 20); });
                        const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/charts");
                        ASSERT_TRUE(QDir().mkpath(dir));
                        EXPECT_TRUE(k.frame().save(
                            dir + QStringLiteral("/klinefit-%1.png").arg(QString::fromLatin1(window.name).replace(u' ', u'-'))));
                    }
                    t.each([](Kline& c) { c.dblClick(); });
                }
            }
        }
    }
}

// The date strip's month captions ("|" and the month's number) at every window size, for daily
// bars of every count the "＋"/"－" buttons give and for weekly bars, on every clock of some weeks
// around a year's end, so that the first bar falls on a month's last days and the boundaries of
// a narrow chart's months lie close: no caption meets another (two numbers would read as one),
// the first bar's month is always captioned, and a month is left out only where its caption would
// have come within a pixel of the one before it.
TEST_F(KlineFit, DateStripCaptionsNeverMeet) {
    const int gold = SimMarket::indexOf(QStringLiteral("mgold"));
    ASSERT_GE(gold, 0);
    int leftOut = 0;
    for (const int seed : {1, 7}) {
        const SimMarket seeded(seed);
        for (QDate today(2026, 11, 23); today <= QDate(2027, 1, 8); today = today.addDays(1)) {
            if (!SimMarket::isTradingDate(today))
                continue;
            const QString daily = simDailyRows(seeded, gold, today, 360);
            std::vector<std::pair<QString, QString>> barSets; // what, bars
            for (const int16_t wanted : {35, 90, 200, 355}) {
                int16_t count = wanted;
                barSets.emplace_back(QStringLiteral("%1 daily bars").arg(wanted), dailyBars(daily, count));
            }
            barSets.emplace_back(QStringLiteral("weekly bars"),
                                 weeklyBars(daily, static_cast<float>(seeded.series(gold, today).back())));
            for (const WindowSize& window : kWindows) {
                const QSize size = chartSize(window);
                const double H = size.height() * 15.0;
                for (const auto& [what, bars] : barSets) {
                    SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << today.toString(Qt::ISODate).toStdString()
                                                    << ", " << window.name << ", " << what.toStdString());
                    auto* surface = new RecordingSurface(0, 0);
                    Kline k{std::unique_ptr<platform::Surface>(surface)};
                    k.resize(size);
                    k.DrawKline(bars, SimMarket::instruments()[gold].name, QStringLiteral("日线图"));
                    ASSERT_TRUE(k.dataReady());
                    std::vector<SurfaceOp> strip;
                    for (const SurfaceOp& op : surface->ops(SurfaceOp::Kind::Text))
                        if (op.y1 >= H - kKMarginBottom)
                            strip.push_back(op);
                    std::sort(strip.begin(), strip.end(), [](const SurfaceOp& a, const SurfaceOp& b) { return a.x1 < b.x1; });
                    for (size_t a = 1; a < strip.size(); ++a)
                        EXPECT_GT(inkBox(strip[a]).left(), inkBox(strip[a - 1]).right())
                            << '"' << strip[a - 1].text.toStdString() << "\" and \"" << strip[a].text.toStdString()
                            << "\" meet at " << strip[a].x1;
                    // Each month's tick, printed or left out only where it would meet the caption
                    // printed before it.
                    const std::vector<std::pair<int, int>> ticks = monthTicks(k.bars());
                    ASSERT_FALSE(ticks.empty());
                    double printedEnd = -1e9;
                    for (size_t t = 0; t < ticks.size(); ++t) {
                        const auto [i, month] = ticks[t];
                        const double mark = kKMarginLeft + i * k.layout().slotWidth - 45;
                        const auto at = std::find_if(strip.begin(), strip.end(), [&](const SurfaceOp& op) {
                            return op.text == u"|" && std::abs(op.x1 - mark) < 1e-6;
                        });
                        if (at == strip.end() || at + 1 == strip.end()) {
                            EXPECT_NE(t, 0u) << "the first bar's month is left out";
                            EXPECT_LT(mark, printedEnd + 15) << "month " << month << " left out with room for it";
                            ++leftOut;
                            continue;
                        }
                        EXPECT_EQ((at + 1)->text.trimmed(), QString::number(month));
                        printedEnd = inkBox(*(at + 1)).right();
                    }
                }
            }
        }
    }
    EXPECT_GT(leftOut, 0) << "no clock brought two captions close";
}

// The data window holds every caption and value whole: a bar of 15-minute prices gives the
// longest date text and the widest prices.
TEST_F(KlineFit, DataWindowHoldsEveryTextWhole) {
    for (size_t i = 0; i < SimMarket::instruments().size(); ++i) {
        SCOPED_TRACE(SimMarket::instruments()[i].code.toStdString());
        const QStringList bars = intradayBars(4, simIntraday(market, static_cast<int>(i))).split(u'|');
        Klineforms().showValues(dataWindowValues(bars[LastRealBar(bars)].split(u',')));
        for (const QLabel* l : Klineforms().klfLabels) {
            if (l->isHidden())
                continue;
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            EXPECT_TRUE(QRect(QPoint(0, 0), Klineforms().size()).contains(l->geometry()))
                << l->text().toStdString() << " leaves the window";
        }
    }
    platform::unload<KlineForms>();
}
