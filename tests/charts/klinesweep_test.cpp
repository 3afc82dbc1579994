// The candlestick chart swept across every period of the simulated market's instruments (two-
// and four-decimal prices among them), at the sizes of a 1280 pixel screen, a 720x540 window and
// the smallest window, on one control as a user drives it: one period after another, then the
// next instrument, with the crosshair pressed in the middle before each change, on a Friday, the
// first Monday of a year and a leap day. Each drawing is
// read from what the surface recorded: the price axis shows one count of decimals, no two
// neighbouring labels read alike and its steps read evenly; the averages are drawn where the
// closes put them (not steps of a rounded price) and their labels show the instrument's decimals;
// the crosshair pressed past the newest candle, just above and just below the plot, and the
// crosshair mode's read-outs and data window after the change, each show a figure of the chart
// they stand on (one of its bars' dates, a price inside its axis) or are not shown. Writes, for a
// reviewer: <build dir>/gallery/charts/klinesweep_<code>_<period>.png, the 5-minute and daily
// charts of the dollar gold (mgold) and the dollar-yuan accounts at 720x540, the crosshair pressed past
// the newest candle.
#include "charts/kline.h"

#include "charts/klinebars.h"
#include "charts/klinemodel.h"
#include "charts/labelfit.h"
#include "platform/forms.h"
#include "platform/surface.h"
#include "platform/vbtext.h"
#include "simservice/simmarket.h"
#include "state/quotetables.h"
#include "tests/charts/labelcheck.h"
#include "tests/charts/simdaily.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using platform::RecordingSurface;
using platform::SurfaceOp;

namespace {

constexpr ChartSize kSizes[] = {{"1280", 1010, 560}, {"720x540", 480, 330}, {"smallest", 390, 300}};

// A Friday, the first Monday of a year, a leap day.
const QDate kDays[] = {QDate(2026, 12, 11), QDate(2027, 1, 4), QDate(2028, 2, 29)};

// One trading day's 720 two-minute prices; today's end at slot `upTo` (zeros after it).
QString seriesText(const SimMarket& market, int i, QDate d, int upTo = 720) {
    const std::vector<double>& s = market.series(i, d);
    QStringList items;
    for (int k = 0; k < 720; ++k)
        items << (k < upTo ? SimMarket::priceText(s[static_cast<size_t>(k)]) : QStringLiteral("0"));
    return items.join(u',');
}

// The bar text of period p (0 daily, 1 weekly, 2..5 the minute periods) as the host builds it.
QString barsOf(const SimMarket& market, int i, int16_t period, QDate today) {
    if (period < 2) {
        const QString rows = simDailyRows(market, i, today, 120);
        if (period == 1)
            return weeklyBars(rows, rows.section(u',', 2, 2).toFloat());
        int16_t count = 89;
        return dailyBars(rows, count);
    }
    IntradayInput in;
    QDate d = today;
    for (size_t k = 0; k < 3; d = d.addDays(-1)) {
        if (!SimMarket::isTradingDate(d))
            continue;
        in.series[k] = seriesText(market, i, d, k == 0 ? 333 : 720);
        in.dates[k] = platform::shortDateText(d);
        ++k;
    }
    in.price = static_cast<float>(market.series(i, today)[332]);
    return intradayBars(period, in);
}

// The decimals the instrument is quoted to, as the chart shows its figures.
int chartDecimals(const SimMarket::Instrument& ins) {
    return std::clamp(ins.decimals, kKMinDecimals, kKMaxDecimals);
}

double closeOf(const QString& record) { return record.section(u',', 2, 2).toDouble(); }

bool isBarDate(const QStringList& bars, const QString& text) {
    return std::any_of(bars.begin(), bars.end(),
                       [&text](const QString& b) { return !b.isEmpty() && b.section(u',', 0, 0) == text; });
}

// A read-out that is shown holds a figure of the chart drawn: the date of one of its bars, a price
// inside its axis (the RMB one times the factor).
void expectReadoutsOfThisChart(const Kline& k, const char* where) {
    SCOPED_TRACE(where);
    const KLayout& l = k.layout();
    const auto insideAxis = [&l](const QString& text, double factor) {
        bool ok = false;
        const double v = text.toDouble(&ok) / factor;
        const double slack = (l.priceMax - l.priceMin) * 1e-3;
        return ok && v >= l.priceMin - slack && v <= l.priceMax + slack;
    };
    if (k.Labelb.Visible) {
        EXPECT_TRUE(isBarDate(k.bars(), k.Labelb.Caption))
            << "date read-out \"" << k.Labelb.Caption.toStdString() << "\" is no bar of this chart";
    }
    if (k.Labelx.Visible) {
        EXPECT_TRUE(insideAxis(k.Labelx.Caption, 1))
            << "price read-out \"" << k.Labelx.Caption.toStdString() << "\" outside the axis "
            << l.priceMin << " .. " << l.priceMax;
    }
    if (k.Labely.Visible) {
        EXPECT_TRUE(insideAxis(k.Labely.Caption, k.NowRmb))
            << "RMB read-out \"" << k.Labely.Caption.toStdString() << "\" outside the axis";
    }
    if (platform::isLoaded<KlineForms>() && !Klineforms().isHidden()) {
        const QString date = Klineforms().klfLabels[15]->text();
        EXPECT_TRUE(date.isEmpty() || isBarDate(k.bars(), date))
            << "data window date \"" << date.toStdString() << "\" is no bar of this chart";
    }
}

// The price axis as recorded: the texts left of the plot, top to bottom.
QStringList axisTexts(const RecordingSurface& s, double H) {
    std::vector<std::pair<double, QString>> labels;
    for (const SurfaceOp& op : s.ops(SurfaceOp::Kind::Text)) {
        bool number = false;
        (void)op.text.toDouble(&number);
        if (number && op.x1 < kKMarginLeft && op.y1 < H - kKMarginBottom)
            labels.emplace_back(op.y1, op.text);
    }
    std::sort(labels.begin(), labels.end());
    QStringList texts;
    for (const auto& [y, text] : labels)
        texts << text;
    return texts;
}

// Every segment of each average's line stands where the exact average of the closes puts it,
// within a pixel and half a unit of the instrument's last decimal: an average rounded to cents on
// a chart a few cents high is drawn as steps.
void expectAveragesFollowTheCloses(const Kline& k, const RecordingSurface& s, int decimals) {
    const double slack = 15 + 0.5 * std::pow(10.0, -decimals) * k.layout().twipsPerPrice;
    const KLayout& l = k.layout();
    const QStringList& bars = k.bars();
    const auto average = [&bars](int j, int N) {
        double sum = 0;
        for (int i = j; i > j - N; --i)
            sum += closeOf(bars[i]);
        return sum / N;
    };
    for (size_t a = 0; a < kMaPeriods.size(); ++a) {
        const int N = kMaPeriods[a];
        for (const SurfaceOp& op : s.ops(SurfaceOp::Kind::Line)) {
            if (op.color != kMaColours[a] || op.x1 == op.x2)
                continue;
            const int j = static_cast<int>(std::lround((op.x1 - kKMarginLeft - l.gapWidth - l.bodyWidth / 2) / l.slotWidth));
            ASSERT_GE(j, N - 1);
            EXPECT_NEAR(op.y1, l.yOf(average(j, N)), slack)
                << "MA" << N << " at bar " << j << " of " << bars.size();
        }
    }
}

class KlineSweep : public ::testing::Test {
protected:
    void SetUp() override { RmbRate = static_cast<float>(market.rmbFactor(kDays[0], 700)); }
    void TearDown() override {
        RmbRate = 0;
        platform::unload<KlineForms>();
    }
    SimMarket market{5};
};

} // namespace

TEST_F(KlineSweep, ReadOutsAxisAndAveragesBelongToTheChartShown) {
    const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/charts");
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QDate& today : kDays) {
        for (const ChartSize& size : kSizes) {
            auto* surface = new RecordingSurface(0, 0);
            Kline k{std::unique_ptr<platform::Surface>(surface)};
            k.resize(size.width, size.height);
            k.show();
            const double W = size.width * 15.0;
            const double H = size.height * 15.0;
            for (size_t i = 0; i < SimMarket::instruments().size(); ++i) {
                const SimMarket::Instrument& ins = SimMarket::instruments()[i];
                for (int16_t period = 0; period <= 5; ++period) {
                    SCOPED_TRACE(testing::Message() << today.toString(Qt::ISODate).toStdString() << ", " << size.name
                                                    << ", " << ins.code.toStdString() << ", "
                                                    << kOptionCaptions().value(period).toStdString());
                    // The crosshair of the chart before, pressed in its middle and released.
                    if (k.dataReady()) {
                        k.mouseDownTw(1, 0, W / 2, H / 2);
                        k.mouseUpTw(1, 0, W / 2, H / 2);
                    }
                    surface->clearOps();
                    const QString bars = barsOf(market, static_cast<int>(i), period, today);
                    const std::optional<float> pad = klinePadding(period);
                    k.DrawKline(bars, ins.name, kOptionCaptions().value(period), pad.value_or(0.03f));
                    ASSERT_TRUE(k.dataReady());
                    const KLayout& l = k.layout();

                    const QStringList axis = axisTexts(*surface, H);
                    ASSERT_GE(axis.size(), 2);
                    for (qsizetype a = 1; a < axis.size(); ++a) {
                        EXPECT_NE(axis[a], axis[a - 1]) << "neighbouring axis labels alike: "
                                                        << axis.join(u' ').toStdString();
                        EXPECT_EQ(shownDecimals(axis[a]), shownDecimals(axis[0]))
                            << "one column, two counts of decimals: " << axis.join(u' ').toStdString();
                    }
                    EXPECT_TRUE(charts::stepsEven(axis)) << axis.join(u' ').toStdString();

                    expectAveragesFollowTheCloses(k, *surface, chartDecimals(ins));
                    for (size_t a = 0; a < 5; ++a) {
                        const QString number = k.Label1s[a].Caption.section(u':', 1);
                        if (number.isEmpty())
                            continue; // too few bars for this average
                        EXPECT_EQ(shownDecimals(number), chartDecimals(ins)) << k.Label1s[a].Caption.toStdString();
                    }

                    const int last = LastRealBar(k.bars());
                    const double past = std::min(kKMarginLeft + (k.bars().size() + 0.5) * l.slotWidth,
                                                 W - kKMarginRight - 15);
                    const double middle = kKMarginTop + l.plotHeight / 2;
                    struct Press {
                        const char* where;
                        double x, y;
                    } presses[] = {
                        {"past the newest candle", past, middle},
                        {"just above the plot", W / 2, kKMarginTop - 15},
                        {"on the plot's top line", W / 2, kKMarginTop},
                        {"just below the plot", W / 2, H - kKMarginBottom + 15},
                        {"past the newest candle, just above the plot", past, kKMarginTop - 15},
                    };
                    for (const Press& p : presses) {
                        k.mouseDownTw(1, 0, p.x, p.y);
                        expectReadoutsOfThisChart(k, p.where);
                        k.mouseUpTw(1, 0, p.x, p.y);
                    }
                    // Past the newest candle the date read-out shows the newest candle's date and
                    // time (the minute periods' bars run on into the day's untraded slots).
                    k.mouseDownTw(1, 0, past, middle);
                    EXPECT_TRUE(k.Labelb.Visible && k.Labelx.Visible);
                    EXPECT_EQ(k.curBar(), last);
                    EXPECT_EQ(k.Labelb.Caption, k.bars()[last].section(u',', 0, 0));
                    for (double x = kKMarginLeft + (last + 1.5) * l.slotWidth; x < W - kKMarginRight;
                         x += std::max(l.slotWidth, (W - kKMarginRight - kKMarginLeft) / 40)) {
                        k.mouseMoveTw(1, 0, x, middle);
                        EXPECT_EQ(k.Labelb.Caption, k.bars()[last].section(u',', 0, 0)) << "at x " << x;
                    }
                    if (today == kDays[0] && size.width == 480 && (period == 0 || period == 5) &&
                        (ins.code == QStringLiteral("usdcny") || ins.code == QStringLiteral("mgold"))) {
                        // The same chart painted, pressed at the same place.
                        Kline painted;
                        painted.resize(size.width, size.height);
                        painted.DrawKline(bars, ins.name, kOptionCaptions().value(period), pad.value_or(0.03f));
                        painted.setNowcaption(QStringLiteral("%1,%2,%3,%4,0,-").arg(k.bars()[last].section(u',', 1, 1),
                                                                                   k.bars()[last].section(u',', 3, 3),
                                                                                   k.bars()[last].section(u',', 4, 4),
                                                                                   k.bars()[last].section(u',', 2, 2)));
                        painted.mouseDownTw(1, 0, past, middle);
                        EXPECT_TRUE(painted.frame().save(dir + QStringLiteral("/klinesweep_%1_%2.png")
                                                                   .arg(ins.code, period == 0 ? QStringLiteral("daily")
                                                                                              : QStringLiteral("5min"))));
                    }
                    k.mouseUpTw(1, 0, past, middle);
                    if (HasFailure())
                        return;
                }
            }
            // The crosshair mode held over a chart while the period and the instrument change under it.
            k.mouseDownTw(1, 0, W / 2, H / 2);
            k.mouseUpTw(1, 0, W / 2, H / 2);
            k.dblClick();
            k.mouseMoveTw(0, 0, W - kKMarginRight - 30, H / 3);
            for (size_t i = 0; i < SimMarket::instruments().size(); i += 3) {
                for (int16_t period : {0, 3, 5, 1}) {
                    SCOPED_TRACE(testing::Message() << size.name << ", crosshair mode, "
                                                    << SimMarket::instruments()[i].code.toStdString() << ", period " << period);
                    k.DrawKline(barsOf(market, static_cast<int>(i), period, today), SimMarket::instruments()[i].name,
                                kOptionCaptions().value(period));
                    expectReadoutsOfThisChart(k, "after the change");
                    EXPECT_TRUE(k.Labelb.Visible);
                    k.mouseMoveTw(0, 0, W / 2, kKMarginTop - 15);
                    expectReadoutsOfThisChart(k, "moved above the plot");
                    k.mouseMoveTw(0, 0, W - kKMarginRight - 30, H / 3);
                }
            }
            k.dblClick();
        }
    }
}
