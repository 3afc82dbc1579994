/*
 * Turns the quote tables into drawing plans for the price charts and applies them to the chart
 * widgets. Each build function reads one instrument's global series and a FeedContext snapshot of
 * pane and window state. It returns a FeedPlan, or nothing when the data is missing. applyFeedPlan
 * pushes a plan's scale, grid and lines into a Chart, then lays out its texts and legends so they
 * keep clear of each other. planUpdateImg maps the tab, chart kind and range box index to a list
 * of pane calls, and ChartFeed::UpdateImg runs them through the Refresh methods, which load
 * missing history first. The control handlers update the shared pane and instrument globals and
 * then call UpdateImg.
 */
#include "charts/chartfeed.h"

#include "charts/chartgeometry.h"
#include "charts/panetexts.h"

#include "common/figures.h"
#include "common/msgbox.h"
#include "common/tradingday.h"
#include "platform/boundary.h"
#include "state/livelink.h"
#include "market/quoterun.h"
#include "state/quotetables.h"
#include "market/scheduler.h"
#include "platform/plaintip.h"
#include "platform/screen.h"
#include "platform/surface.h"
#include "platform/vberror.h"
#include "platform/vbtext.h"
#include "state/configstate.h"
#include "state/session.h"
#include "state/usersettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace charts {

namespace {

const QString kSong = QStringLiteral("宋体");
constexpr platform::OleColor kWhite = 0xFFFFFF;

// Instrument indices run from 0 to kMaxProducts - 1; every builder checks this before indexing the
// Prod tables.
bool validProd(int16_t i) { return i >= 0 && i < kMaxProducts; }

// The chart's value-label decimals are read off twice the maximum.
float twiceMax(float max, float min) { return (max + min) + (max - min); }

// Pads the scale by a share of the high-low span: 10 % above and 8 % below. With max 10 and min 8
// the span is 2, so maxValue is 10.2 and minValue is 7.84. xsjz is (10 + 8) + (10 - 8) = 20, which
// is twice the maximum.
void proportionalScale(FeedPlan& plan) {
    const double span = double(plan.max) - double(plan.min);
    plan.xsjz = twiceMax(plan.max, plan.min);
    plan.maxValue = static_cast<float>(plan.max + span * 0.1);
    plan.minValue = static_cast<float>(plan.min - span * 0.08);
}

// Takes the highest and lowest item of a comma-separated list through ListMaxMin. Callers that
// join several series into one list get the extremes across all of them.
void setMaxMin(FeedPlan& plan, const QString& list) {
    plan.max = ListMaxMin(list, true);
    plan.min = ListMaxMin(list, false);
}

// Legend text of the single-line charts, with both figures at the plan's decimals.
QString maxMinLegend(const FeedPlan& plan) {
    return QStringLiteral("最高:") + FigureText(plan.max, plan.decimals) + QStringLiteral(" 最低:")
           + FigureText(plan.min, plan.decimals);
}

// A plan of instrument i: its figures at its decimals.
FeedPlan planOf(int16_t i) {
    // Only decimals is set here; each builder fills in the scale, grid, lines and texts.
    FeedPlan plan;
    plan.decimals = InstrumentDecimals(i);
    return plan;
}

// The day's change as the charts' information lines show it: signed, at the instrument's decimals.
QString changeText(int16_t i) {
    // Zero prints as a bare 0. Other values are formatted from their magnitude, with '+' or '-'
    // passed as the sign, so -0.5 at two decimals reads -0.50.
    const float v = ProdPrev[i];
    const int decimals = InstrumentDecimals(i);
    if (v == 0)
        return QStringLiteral("0");
    return v > 0 ? platform::formatFixed(v, decimals, u'+') : platform::formatFixed(-v, decimals, u'-');
}

// A pane too narrow for the whole title names the instrument alone, shortened where it must be.
XieText title(int16_t i, const QString& range) {
    return {220, 0, 255, 12, ProdName[i] + range, true, 1, {ProdName[i]}, true};
}

// An information line at alignment 2; `shorter` for a pane too narrow for it.
XieText infoLine(int32_t top, const QString& text, const QStringList& shorter) {
    return {top, 200, 0, 9, text, false, 2, shorter};
}

QString pricePart(int16_t i) {
    return QStringLiteral("当前：") + InstrumentFigure(i, ProdPrice[i][0]);
}

// The shorter form drops the change part and keeps only the current price for a pane too narrow
// for both.
XieText priceLine(int32_t top, int16_t i) {
    return infoLine(top, pricePart(i) + QStringLiteral(" 涨幅：") + InstrumentFigure(i, ProdPrev[i]),
                    {pricePart(i)});
}

// Falls back to the raw QuoteDate text when ToDate cannot parse it.
QString quoteDateChinese() {
    const QDateTime d = ToDate(QuoteDate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : QuoteDate;
}

// Information lines of the N-day and long-range charts.
void dayInfoLines(FeedPlan& plan, int16_t i, const FeedContext& c) {
    // Widths are in twips, taken from context(). A chart alone in its column and wider than 9000
    // twips gets the date line at 600 and the price line at 300. With pane 3 on, it gets only the
    // price line at 600, and only beyond 12000 twips. Narrower columns get neither line.
    if (!c.pane3On && c.coleWidthTwips > 9000) {
        plan.texts.push_back(infoLine(600, QStringLiteral("北京时间 ") + quoteDateChinese(), {}));
        plan.texts.push_back(priceLine(300, i));
    } else if (c.pane3On && c.coleWidthTwips > 12000) {
        plan.texts.push_back(priceLine(600, i));
    }
}

// Today's item at the current 6-minute slot becomes the live price, unless the market is shut.
QString withLivePoint(const QString& d0, int16_t i, const FeedContext& c) {
    // An empty series is returned empty so that the callers can still reject it.
    if (c.marketClosed || d0.isEmpty())
        return d0;
    // A slot outside the list, a negative one included, leaves every item as it was.
    QStringList items = d0.split(QLatin1Char(','));
    if (c.nowSlot240 >= 0 && c.nowSlot240 < items.size())
        items[c.nowSlot240] = platform::singleText(ProdPrice[i][0]);
    return items.join(QLatin1Char(','));
}

// The snapshot sample of instrument i written with the most decimals: the decimals it is quoted
// to, as a single price may end in a dropped zero.
float mostPreciseSample(int16_t i) {
    // Scans ticks 1 to TickCount and keeps the first one with the most decimals: among 3.42, 3.425
    // and 3.43 it returns 3.425.
    float sample = ProdTick[i][1];
    for (int k = 2; k <= TickCount; ++k)
        if (DecimalCount(ProdTick[i][k]) > DecimalCount(sample))
            sample = ProdTick[i][k];
    return sample;
}

QString timeOfStamp(const QString& stamp) {
    // A parsable stamp is formatted as hour:minute:second with no leading zero on the hour.
    // Otherwise the text after the first space is returned, or an empty string when there is no
    // space.
    const QDateTime t = ToDate(stamp);
    if (t.isValid())
        return t.time().toString(QStringLiteral("H:mm:ss"));
    return stamp.section(QLatin1Char(' '), 1);
}

} // namespace

// planUpdateImg reads the index into this list: 0 is live, 1 is 72 hours, 2 to 11 are one to ten
// days, and 12 to 16 are the long ranges, of which 15 and 16 are refused without VIP.
const QStringList& rangeCaptions() {
    static const QStringList captions{
        QStringLiteral("即时图"),          QStringLiteral("72小时 F3"),      QStringLiteral("1天 Alt+1"),
        QStringLiteral("2天 Alt+2"),       QStringLiteral("3天 Alt+3"),      QStringLiteral("4天 Alt+4"),
        QStringLiteral("5天 Alt+5"),       QStringLiteral("6天 Alt+6"),      QStringLiteral("7天 Alt+7"),
        QStringLiteral("8天 Alt+8"),       QStringLiteral("9天 Alt+9"),      QStringLiteral("10天 Alt+0"),
        QStringLiteral("30天 Alt+Q"),      QStringLiteral("60天 Alt+W"),     QStringLiteral("90天 Alt+E(VIP)"),
        QStringLiteral("180天 Alt+R(VIP)"), QStringLiteral("360天 Alt+T(VIP)")};
    return captions;
}

// Thirteen two-hourly labels from 6 through the same hour a day later. The hours run 6, 8 … 22,
// 24, and then 26, 28 and 30 wrap to 2, 4 and 6. 24 itself stays as written, because only hours
// above 24 wrap.
QStringList hourCaptions13() {
    constexpr int kDayStartHour = 6;
    QStringList captions;
    for (int k = 0; k <= 12; ++k) {
        const int h = kDayStartHour + 2 * k;
        captions << QString::number(h > 24 ? h - 24 : h);
    }
    return captions;
}

// Always returns 13 entries. Index 0 holds the first tick's time and index n the last tick's. In
// between, entry k gets tick 1 + round((tickCount - 1) / n * k); with 61 ticks and n = 6, k = 1
// takes tick 11 and k = 3 takes tick 31. Entries after n stay empty, and so do the inner ones when
// there are fewer than n + 1 ticks.
QStringList tickCaptions(int16_t tickCount, int n) {
    QStringList captions(13);
    captions[0] = timeOfStamp(TickTime[1]);
    captions[n] = timeOfStamp(TickTime[tickCount]);
    if (tickCount - 1 >= n) {
        for (int k = 1; k < n; ++k) {
            const int r = static_cast<int>(platform::Round(double(tickCount - 1) / n * k));
            captions[k] = timeOfStamp(TickTime[1 + r]);
        }
    }
    return captions;
}

QString klineCaption(int16_t i) {
    // An instrument quoted in ten-thousandths moves less than a cent: its change keeps its decimals.
    return QStringList{platform::singleText(ProdOpen[i]), platform::singleText(ProdHigh[i]),
                       platform::singleText(ProdLow[i]), platform::singleText(ProdPrice[i][0]),
                       changeText(i), QStringLiteral("-")}
        .join(QLatin1Char(','));
}

std::optional<FeedPlan> buildRefreshmin(int16_t i, const FeedContext& c) {
    // ProdTick and TickTime are read from index 1 through TickCount, so the count must lie between
    // 2 and kMaxTicks.
    if (!validProd(i) || TickCount < 2 || TickCount > kMaxTicks)
        return std::nullopt;
    QStringList prices;
    for (int k = 1; k <= TickCount; ++k)
        prices << platform::singleText(ProdTick[i][k]);
    FeedPlan plan = planOf(i);
    plan.lines = {prices.join(QLatin1Char(','))};
    setMaxMin(plan, plan.lines[0]);
    // Scale and labels keep the instrument's own decimals, never fewer than two: the margins are a
    // fraction of a tick of a price quoted in thousandths, and rounded to two decimals a silver
    // line at 3.42 would span nothing under six labels reading 3.42. For such a price its own
    // text sets the labels' decimals, which twice the maximum gets wrong (2 x 3.425 = 6.85).
    const float sample = mostPreciseSample(i);
    // The margins are 0.02 % of each extreme, rounded to the instrument's decimals. A maximum of
    // 3.425 at three decimals becomes 3.425685 and rounds to 3.426.
    const int decimals = plan.decimals;
    plan.xsjz = DecimalCount(sample) > 2 ? sample : twiceMax(plan.max, plan.min);
    plan.maxValue = static_cast<float>(platform::Round(plan.max + plan.max * 0.0002, decimals));
    plan.minValue = static_cast<float>(platform::Round(plan.min - plan.min * 0.0002, decimals));
    // Windows wider than 16500 twips get eleven time captions, others six. pRows follows as n - 1,
    // and pCols is n / 2 (5 or 3) beside pane 2, or n + 2 (13 or 8) otherwise.
    const int n = c.windowWidthTwips > 16500 ? 11 : 6;
    plan.captions = tickCaptions(TickCount, n);
    // rows counts the gaps between ticks, which is one fewer than the number of points.
    plan.rows = TickCount - 1;
    plan.pRows = n - 1;
    plan.pCols = c.pane2On ? n / 2 : n + 2;
    plan.showTime = false;
    plan.colors = {kFeedRed};
    plan.lineFs = 0;
    plan.dwtype = 2;
    plan.lineLegend = maxMinLegend(plan);
    plan.texts.push_back(title(i, QStringLiteral(" 即时行情走势图")));
    const QDateTime d = ToDate(QuoteDate);
    // The date falls back to the raw QuoteDate. The shorter forms first drop the date and then the
    // label.
    const QString date = d.isValid() ? d.toString(QStringLiteral("yyyy-M-d")) : QuoteDate;
    plan.texts.push_back(infoLine(600, QStringLiteral("北京时间 ") + date + QLatin1Char(' ') + QuoteTime,
                                  {QStringLiteral("北京时间 ") + QuoteTime, QuoteTime}));
    return plan;
}

std::optional<FeedPlan> buildRefreshGraph(int16_t i, const FeedContext& c) {
    if (!validProd(i))
        return std::nullopt;
    QString d[3];
    // With SimpleChart on, each of the three series passes through ListEvery3 and today's series
    // gets the live point. Otherwise the series are drawn as stored.
    for (int k = 0; k < 3; ++k)
        d[k] = c.simpleChart ? ListEvery3(ProdSeries[i][k]) : ProdSeries[i][k];
    if (c.simpleChart)
        d[0] = withLivePoint(d[0], i, c);
    if (d[0].isEmpty())
        return std::nullopt;
    FeedPlan plan = planOf(i);
    // The scale spans all three series. A zero at either extreme rejects the plan, and the chart
    // keeps its last picture.
    setMaxMin(plan, d[0] + QLatin1Char(',') + d[1] + QLatin1Char(',') + d[2]);
    if (plan.max == 0 || plan.min == 0)
        return std::nullopt;
    proportionalScale(plan);
    plan.captions = hourCaptions13();
    plan.pRows = 11;
    plan.pCols = c.pane2On ? 6 : 13;
    // Today's item count picks the grid: exactly 240 items selects the 240-slot mode, and any
    // other count the 720-row one. In the 720 branch is240 stays unset, and applyFeedPlan writes
    // only the flags that are set.
    if (d[0].split(QLatin1Char(',')).size() == 240) {
        plan.rows = 240;
        plan.is720 = false;
        plan.isTd = false;
        plan.is240 = true;
    } else {
        plan.is720 = true;
        plan.isTd = false;
        plan.rows = 720;
    }
    plan.showTime = true;
    plan.method = DrawMethod::DrawNum;
    plan.lines = {d[0], d[1], d[2]};
    plan.colors = {kFeedGreen, kFeedRed, kFeedBlue};
    plan.lineFs = c.boldChart ? 2 : 1;
    plan.dwtype = 1;
    plan.texts.push_back(title(i, QStringLiteral(" 72小时行情走势图")));
    plan.dayAxis = true;
    // Beyond 8000 twips of column width, a chart alone gets a date-and-time line at 600 and the
    // price line at 300. Beside pane 3, it gets the price line alone at 600.
    if (c.coleWidthTwips > 8000) {
        if (!c.pane3On) {
            // The time falls back to the raw QuoteTime when the date and time together don't
            // parse.
            const QDateTime t = ToDate(QuoteDate + QLatin1Char(' ') + QuoteTime);
            const QString time = t.isValid() ? t.time().toString(QStringLiteral("hh点mm分ss秒")) : QuoteTime;
            plan.texts.push_back(infoLine(600, QStringLiteral("北京时间 ") + quoteDateChinese() + QLatin1Char(' ') + time,
                                          {QStringLiteral("北京时间 ") + time, time}));
            plan.texts.push_back(priceLine(300, i));
        } else {
            plan.texts.push_back(priceLine(600, i));
        }
    }
    // Without pane 2, a stacked legend gives each series its date, weekday and price from
    // ProdPrice[i][k], in the colour of the matching line.
    if (!c.pane2On) {
        for (int k = 0; k < 3; ++k) {
            const QDate date = ProdSeriesDate[i][k].date();
            plan.legendTexts << date.toString(QStringLiteral("MM月dd日")) + QLatin1Char(' ') + WeekName(date)
                                    + QStringLiteral(" $") + FigureText(ProdPrice[i][k], plan.decimals) + QLatin1Char(' ');
        }
        plan.legendColors = plan.colors;
    }
    return plan;
}

std::optional<FeedPlan> buildRefreshTheDay(int16_t days, int16_t i, const FeedContext& c) {
    // days runs from 1 to kSeriesDays. ProdSeries[i][days - 1], the oldest day drawn, must hold
    // data.
    if (!validProd(i) || days < 1 || days > kSeriesDays)
        return std::nullopt;
    const int k = days - 1;
    if (ProdSeries[i][k].isEmpty())
        return std::nullopt;
    FeedPlan plan = planOf(i);
    QString series;
    // One day draws today's series whole on 720 rows. More days join the series oldest first, each
    // passed through ListEvery5, at 144 rows a day, so 3 days give 432 rows.
    if (days == 1) {
        series = ProdSeries[i][0];
        plan.rows = 720;
        plan.is720 = true;
    } else {
        plan.rows = days * 144;
        plan.is720 = false;
        QStringList parts;
        for (int d = k; d >= 0; --d)
            parts << ListEvery5(ProdSeries[i][d]);
        series = parts.join(QLatin1Char(','));
    }
    if (series.isEmpty())
        return std::nullopt;
    setMaxMin(plan, series);
    proportionalScale(plan);
    if (days == 1) {
        plan.showTime = true;
        plan.captions = hourCaptions13();
        plan.pRows = 11;
        plan.dayAxis = true;
    } else {
        plan.showTime = false;
        // Captions run from the oldest day's date to the newest, then the day after it as the
        // right edge. That gives days + 1 labels around days - 1 inner grid rows. For 3 days they
        // are the dates of ProdSeriesDate[i][2], [1], [0], and [0] plus one day.
        for (int j = 0; j < days; ++j)
            plan.captions << ProdSeriesDate[i][days - 1 - j].toString(QStringLiteral("MM-dd"));
        plan.captions << ProdSeriesDate[i][0].addDays(1).toString(QStringLiteral("MM-dd"));
        plan.pRows = days - 1;
    }
    plan.pCols = c.pane2On ? 7 : 13;
    plan.lines = {series};
    plan.colors = {kFeedRed};
    plan.lineFs = c.boldChart ? 2 : 1;
    plan.dwtype = 2;
    plan.lineLegend = maxMinLegend(plan);
    plan.texts.push_back(title(i, QLatin1Char(' ') + QString::number(days) + QStringLiteral("天价格走势图")));
    dayInfoLines(plan, i, c);
    return plan;
}

std::optional<FeedPlan> buildRefreshMonth(int16_t& Todays, int16_t i, const FeedContext& c) {
    // Todays is both input and output. Zero means 30, and when the history is shorter, the count
    // actually drawn is written back, so the title and the caller see that number.
    if (Todays == 0)
        Todays = 30;
    if (!validProd(i))
        return std::nullopt;
    const QStringList closes = ProdDayCloses[i].split(QLatin1Char(','));
    const QStringList dates = ProdDayDates[i].split(QLatin1Char(','));
    // u is the index of the last item. When u exceeds Todays, the window is the Todays items just
    // before that last one. With 61 items and Todays 30 it takes items 30 to 59, each followed by
    // a comma, and item 60 is left out. Otherwise the whole list is used and Todays becomes u.
    const int u = static_cast<int>(closes.size()) - 1;
    QString closeText;
    QString dateText;
    if (u > Todays) {
        for (int j = u - Todays; j <= u - 1; ++j) {
            closeText += closes[j] + QLatin1Char(',');
            // dates.value(j) yields an empty entry wherever the date list is shorter than the
            // close list.
            dateText += dates.value(j) + QLatin1Char(',');
        }
    } else {
        closeText = ProdDayCloses[i];
        dateText = ProdDayDates[i];
        Todays = static_cast<int16_t>(u);
    }
    if (closeText.isEmpty())
        return std::nullopt;
    FeedPlan plan = planOf(i);
    setMaxMin(plan, closeText);
    proportionalScale(plan);
    plan.rows = Todays;
    plan.pRows = 8;
    plan.pCols = c.pane2On ? 7 : 13;
    plan.showTime = true;
    plan.showRarr = true;
    plan.is720 = false;
    plan.lines = {closeText};
    plan.colors = {kFeedRed};
    // The captions are eleven empty strings; the dates reach DrawNumLine through plan.dates
    // instead.
    plan.captions = QStringList(11);
    plan.lineFs = 0;
    plan.dwtype = 2;
    plan.dates = dateText;
    plan.lineLegend = maxMinLegend(plan);
    plan.texts.push_back(title(i, QLatin1Char(' ') + QString::number(Todays) + QStringLiteral("天价格走势图")));
    dayInfoLines(plan, i, c);
    return plan;
}

std::optional<FeedPlan> buildTwinChart(int16_t p, bool threeDay, const FeedContext& c) {
    if (!validProd(p))
        return std::nullopt;
    // The twin charts always take the ListEvery3 series with the live point, whatever SimpleChart
    // is set to. threeDay also brings series 1 and 2 into the scale and the drawing.
    const QString d0 = withLivePoint(ListEvery3(ProdSeries[p][0]), p, c);
    if (d0.isEmpty())
        return std::nullopt;
    const QString d1 = ListEvery3(ProdSeries[p][1]);
    const QString d2 = ListEvery3(ProdSeries[p][2]);
    FeedPlan plan = planOf(p);
    setMaxMin(plan, threeDay ? d0 + QLatin1Char(',') + d1 + QLatin1Char(',') + d2 : d0);
    plan.captions = {QStringLiteral(" 6"), QStringLiteral("10"), QStringLiteral("14"), QStringLiteral("18"),
                     QStringLiteral("22"), QStringLiteral("2"),  QStringLiteral("6")};
    // The margin here is a fixed 0.2 in price units rather than a share of the span: a high of
    // 25.3 and a low of 24.9 give a scale from 24.7 to 25.5.
    plan.maxValue = static_cast<float>(plan.max + 0.2);
    plan.minValue = static_cast<float>(plan.min - 0.2);
    plan.xsjz = twiceMax(plan.max, plan.min);
    plan.rows = 240;
    plan.pRows = 5;
    plan.pCols = 4;
    plan.is240 = true;
    plan.showTime = true;
    plan.lineFs = c.boldChart ? 2 : 1;
    if (threeDay) {
        plan.method = DrawMethod::DrawNum;
        plan.lines = {d0, d1, d2};
        plan.colors = {kFeedGreen, kFeedRed, kFeedBlue};
    } else {
        plan.lines = {d0};
        plan.colors = {kFeedGreen};
    }
    plan.texts.push_back({70, 0, 255, 9, ProdName[p], true, 1, {}});
    // Where the value labels leave too little room, the read-out closes its gaps.
    const QString price = InstrumentFigure(p, ProdPrice[p][0]);
    const QString change = changeText(p);
    plan.texts.push_back({405, 300, 0, 9, QStringLiteral("　当前：") + price + QStringLiteral("  ") + change, false, 0,
                          {QStringLiteral("当前：") + price + QLatin1Char(' ') + change}});
    return plan;
}

// Scale, decimals and grid are written first. The optional flags are written only when the plan
// sets them, so unset ones keep whatever the chart last had. The draw call follows plan.method:
// DrawNum for several lines, otherwise DrawNumLine with the first line and colour, plus dates when
// the plan carries them.
void applyFeedPlan(Chart& chart, const FeedPlan& plan) {
    chart.setMaxValue(plan.maxValue);
    chart.setMinValue(plan.minValue);
    chart.XsJZ = plan.xsjz;
    chart.Decimals = plan.decimals;
    chart.setRows(plan.rows);
    chart.setpRows(plan.pRows);
    chart.setpCols(plan.pCols);
    if (plan.showTime)
        chart.ShowTime = *plan.showTime;
    if (plan.is720)
        chart.Is720 = *plan.is720;
    if (plan.is240)
        chart.Is240 = *plan.is240;
    if (plan.isTd)
        chart.IsTd = *plan.isTd;
    if (plan.showRarr)
        chart.ShowRarr = *plan.showRarr;
    chart.DayAxis = plan.dayAxis;
    const int16_t kind = plan.dwtype;
    if (plan.method == DrawMethod::DrawNum) {
        chart.DrawNum(plan.lines, plan.colors, plan.captions, plan.lineFs, kind);
    } else if (plan.dates) {
        QString dates = *plan.dates;
        chart.DrawNumLine(plan.lines.value(0), plan.colors.value(0), plan.captions, plan.lineFs, kind, dates);
    } else {
        chart.DrawNumLine(plan.lines.value(0), plan.colors.value(0), plan.captions, plan.lineFs, kind);
    }
    // The pane's size in twips (pixels times TwipsX and TwipsY), together with its margins, bounds
    // every fit below.
    const PaneRoom room{chart.width() * double(TwipsX), chart.height() * double(TwipsY), chart.margins()};
    platform::Surface& s = chart.surface();
    const TextMeasure legendWidth = [&s](const QString& t) { return s.TextWidth(t); };
    const double legendLine = s.TextHeight(QStringLiteral("I"));
    // taken starts with the value-label boxes and gathers each item as it is placed, in this
    // order: the line legend, the stacked legend, then the texts in plan order. Later items
    // therefore avoid earlier ones.
    std::vector<TwipRect> taken = chart.LevelLabelBoxes();
    const auto takeLegend = [&] {
        taken.push_back({static_cast<double>(chart.LegendX()), static_cast<double>(chart.LegendY()),
                         static_cast<double>(chart.LegendRight()), chart.LegendBottom()});
    };
    std::vector<PaneText> paneTexts;
    for (const XieText& t : plan.texts) {
        const QFont drawn = platform::surfaceFont(kSong, t.size, t.bold);
        // Xie places by the regular weight's width.
        const QFont placing = platform::surfaceFont(kSong, t.size, false);
        // The forms run from the full text through its shorter forms and, when elide is set,
        // elided forms of the last one. Each text is measured in the font it is drawn with, using
        // that font's line height.
        QStringList forms = QStringList{t.text} + t.shorter;
        if (t.elide)
            forms += elidedForms(forms.last());
        paneTexts.push_back({forms, t.align, t.x, t.y,
                             {[drawn](const QString& x) { return platform::textWidthTwips(drawn, x); },
                              [placing](const QString& x) { return platform::textWidthTwips(placing, x); },
                              platform::lineHeightTwips(drawn)}});
    }
    if (!plan.lineLegend.isEmpty()) {
        // fitLineLegend gives the form that fits at 700, 600, or nothing, in which case no line
        // legend is drawn.
        if (const auto shown = fitLineLegend(plan.lineLegend, 700, 600, room, legendWidth, legendLine)) {
            const TwipRect own = lineLegendBox(*shown, 700, 600, legendWidth, legendLine);
            TwipRect at = own;
            // When firstUncrossed gives no index for the legend's own box, the corners are tried
            // after it in order. If none is clear, value_or(0) keeps the legend's own box.
            if (!chart.firstUncrossed({own})) {
                // A legend that moves keeps clear of the texts over the plot that its own place
                // leaves in view.
                std::vector<TwipRect> beside = taken;
                beside.push_back(own);
                std::vector<TwipRect> ownPlaces = taken;
                for (const PaneText& text : paneTexts)
                    if (const auto place = fitPaneText(text, room, beside); place && place->inPlot)
                        ownPlaces.push_back(place->ink);
                std::vector<TwipRect> boxes{own};
                for (const TwipRect& corner : lineLegendCorners(own, room, ownPlaces))
                    boxes.push_back(corner);
                at = boxes[chart.firstUncrossed(boxes).value_or(0)];
            }
            chart.LineLegend(*shown, kFeedRed, static_cast<int32_t>(at.y1), static_cast<int32_t>(at.x1));
            takeLegend();
        }
    }
    if (!plan.legendTexts.isEmpty()) {
        // n is how many legend entries fit, counted from the top. The colour list is cut to n or
        // to its own size, whichever is smaller.
        const qsizetype n = fitStackedLegend(plan.legendTexts, 700, 600, room, legendWidth, legendLine);
        if (n > 0) {
            chart.DrawLegend(plan.legendTexts.first(n), plan.legendColors.first(std::min(n, plan.legendColors.size())),
                             600, 700);
            takeLegend();
        }
    }
    for (size_t i = 0; i < plan.texts.size(); ++i) {
        const XieText& t = plan.texts[i];
        const PaneText& text = paneTexts[i];
        // A text that fitPaneText cannot place is skipped and reserves no room.
        auto place = fitPaneText(text, room, taken);
        if (!place)
            continue;
        // Only texts over the plot that firstUncrossed finds crossing something are moved, to the
        // first clear corner from textCorners. With no clear corner they stay where they were
        // fitted.
        if (place->inPlot && !chart.firstUncrossed({place->ink})) {
            const std::vector<TextPlace> corners = textCorners(text, *place, room, taken);
            std::vector<TwipRect> boxes;
            for (const TextPlace& corner : corners)
                boxes.push_back(corner.ink);
            if (const auto clear = chart.firstUncrossed(boxes))
                place = corners[*clear];
        }
        // Over the plot the text stands on a white rim round its ink, so that no grid or price line
        // runs through it while the series and grid still show round it.
        taken.push_back(place->ink);
        chart.Xie(place->x, place->y, t.color, kSong, t.size, text.forms[place->form], t.bold, place->align,
                  place->inPlot ? std::optional<platform::OleColor>(kWhite) : std::nullopt);
    }
}

UpdatePlan planUpdateImg(int16_t curTab, int16_t chartKind, int16_t chartRange, bool isVip, bool pane2,
                         bool pane3, bool pane4) {
    UpdatePlan plan;
    // Only tabs 2 and 3 draw; any other tab yields an empty plan. A non-zero chartKind sets kline
    // and returns with no panes.
    if (curTab != 2 && curTab != 3)
        return plan;
    if (chartKind != 0) {
        plan.kline = true;
        return plan;
    }
    // Ranges 15 and 16 are refused without VIP, and the twin charts are switched off as well.
    if ((chartRange == 15 || chartRange == 16) && !isVip) {
        plan.vipRefused = true;
        plan.twins = false;
        return plan;
    }
    PaneCall call;
    if (chartRange == 0) {
        call.feeder = Feeder::Refreshmin;
    } else if (chartRange == 1) {
        call.feeder = Feeder::RefreshGraph;
    } else if (chartRange >= 2 && chartRange <= 11) {
        call.feeder = Feeder::RefreshTheDay;
        call.range = static_cast<int16_t>(chartRange - 1);
    } else if (chartRange >= 12 && chartRange <= 16) {
        static constexpr int16_t kDays[] = {30, 60, 90, 180, 360};
        call.feeder = Feeder::RefreshMonth;
        call.range = kDays[chartRange - 12];
    } else {
        return plan;
    }
    // Pane 1 always receives the call. Panes 2 to 4 follow their checkboxes, each with the same
    // feeder and range.
    const bool on[] = {true, pane2, pane3, pane4};
    for (int pane = 1; pane <= 4; ++pane) {
        if (on[pane - 1]) {
            call.pane = pane;
            plan.panes.push_back(call);
        }
    }
    return plan;
}

ChartFeed::ChartFeed(const FeedControls& controls) : c_(controls) {}

void ChartFeed::connectControls() {
    {
        // The blocker keeps filling and preselecting the range box from running Combo4_Click;
        // ChartRange is set to the matching index 1 by hand instead.
        const QSignalBlocker block(c_.Combo4);
        c_.Combo4->clear();
        c_.Combo4->addItems(rangeCaptions());
        c_.Combo4->setCurrentIndex(1);
    }
    ChartRange = 1;
    const std::pair<QCheckBox*, const char*> boxes[] = {
        {c_.VIPChart2, "启用2图"}, {c_.VIPChart3, "启用3图"}, {c_.VIPChart4, "启用4图"}};
    // The checkboxes are reset under blockers so their handlers neither hide charts nor cascade
    // during setup. Only VIPChart2 starts enabled; the others are unlocked in a chain by the
    // handlers below.
    for (const auto& [box, caption] : boxes) {
        const QSignalBlocker block(box);
        box->setText(QString::fromUtf8(caption));
        box->setChecked(false);
    }
    c_.VIPChart2->setEnabled(true);
    c_.VIPChart3->setEnabled(false);
    c_.VIPChart4->setEnabled(false);

    // The range box is also moved from code (refusals, missing history) and must then redraw;
    // the instrument boxes react to the user only, so filling them redraws nothing.
    QObject::connect(c_.Combo4, &QComboBox::currentIndexChanged, c_.Combo4, platform::guard("chartfeed Combo4 currentIndexChanged", [this] { Combo4_Click(); }));
    const std::pair<QComboBox*, void (ChartFeed::*)()> selectors[] = {
        {c_.Combo1, &ChartFeed::Combo1_Click}, {c_.Combo2, &ChartFeed::Combo2_Click},
        {c_.Combo3, &ChartFeed::Combo3_Click}, {c_.Combo5, &ChartFeed::Combo5_Click},
        {c_.Combo6, &ChartFeed::Combo6_Click}, {c_.SetDrawtype, &ChartFeed::SetDrawtype_Click}};
    for (const auto& [box, handler] : selectors)
        QObject::connect(box, &QComboBox::activated, box, platform::guard("chartfeed box activated", [this, handler = handler] { (this->*handler)(); }));
    QObject::connect(c_.VIPChart2, &QCheckBox::toggled, c_.VIPChart2, platform::guard("chartfeed VIPChart2 toggled", [this] { VIPChart2_Click(); }));
    QObject::connect(c_.VIPChart3, &QCheckBox::toggled, c_.VIPChart3, platform::guard("chartfeed VIPChart3 toggled", [this] { VIPChart3_Click(); }));
    QObject::connect(c_.VIPChart4, &QCheckBox::toggled, c_.VIPChart4, platform::guard("chartfeed VIPChart4 toggled", [this] { VIPChart4_Click(); }));
}

FeedContext ChartFeed::context() const {
    FeedContext c;
    c.pane2On = c_.VIPChart2->isChecked();
    c.pane3On = c_.VIPChart3->isChecked();
    // Pixels times 15 give twips. A missing column or width callback gives 0, which drops the
    // information lines and picks six live-chart captions.
    c.coleWidthTwips = c_.Cole0 ? c_.Cole0->width() * 15 : 0;
    c.windowWidthTwips = c_.windowWidthTwips ? c_.windowWidthTwips() : 0;
    c.simpleChart = SimpleChart;
    c.boldChart = BoldChart;
    c.marketClosed = IsJQ();
    c.nowSlot240 = NowSlot240();
    return c;
}

// A null chart stands for the main chart, Chart1.
Chart* ChartFeed::chartOf(Chart* Setchart) const { return Setchart ? Setchart : c_.Chart1; }

// Returns whether the box moved. A move fires currentIndexChanged and so Combo4_Click, which
// redraws. Asking for the index already shown does nothing, which keeps the fallbacks from
// looping.
bool ChartFeed::setRangeBox(int index) {
    if (c_.Combo4->currentIndex() == index)
        return false;
    c_.Combo4->setCurrentIndex(index);
    return true;
}

void ChartFeed::UpdateImg() {
    const UpdatePlan plan = planUpdateImg(CurTab, ChartKind, ChartRange, IsVip, c_.VIPChart2->isChecked(),
                                          c_.VIPChart3->isChecked(), c_.VIPChart4->isChecked());
    if (plan.kline) {
        // The caption is set only for a valid CurProd, but RefreshK runs either way.
        if (c_.setKlineCaption && validProd(CurProd))
            c_.setKlineCaption(klineCaption(CurProd));
        RefreshK();
    }
    // A refused VIP range shows the message and moves the range box to index 3, the 2-day range,
    // whose handler does the drawing.
    if (plan.vipRefused) {
        ShowVipMsg();
        setRangeBox(3);
        return;
    }
    Chart* const charts[] = {c_.Chart1, c_.Chart2, c_.Chart3, c_.Chart4};
    // Pane instruments are passed by reference, so a Refresh method that resolves -1 to CurProd
    // stores the result in that pane's global.
    int16_t* const prods[] = {&CurProd, &Pane2Prod, &Pane3Prod, &Pane4Prod};
    for (const PaneCall& call : plan.panes) {
        int16_t& prod = *prods[call.pane - 1];
        Chart* chart = charts[call.pane - 1];
        switch (call.feeder) {
        case Feeder::Refreshmin:
            Refreshmin(prod, chart);
            break;
        case Feeder::RefreshGraph:
            // Pane 1's 72-hour chart goes through a local -1, which resolves to CurProd, and a
            // null chart, which resolves to Chart1.
            if (call.pane == 1) {
                int16_t current = -1;
                RefreshGraph(current, nullptr);
            } else {
                RefreshGraph(prod, chart);
            }
            break;
        case Feeder::RefreshTheDay:
            RefreshTheDay(call.range, prod, chart);
            break;
        case Feeder::RefreshMonth: {
            // RefreshMonth writes back the day count it drew, so it works on a copy of the range.
            int16_t days = call.range;
            RefreshMonth(days, prod, chart);
            break;
        }
        }
    }
    if (plan.twins)
        RefreshMzSy();
}

void ChartFeed::Refreshmin(int16_t& Rmnum, Chart* Setchart) {
    if (!ConfigLoaded)
        return;
    // -1 stands for the current instrument and is replaced in the caller's variable.
    if (Rmnum == -1)
        Rmnum = CurProd;
    if (const auto plan = buildRefreshmin(Rmnum, context()))
        applyFeedPlan(*chartOf(Setchart), *plan);
}

void ChartFeed::RefreshGraph(int16_t& Rg1Num, Chart* Setchart) {
    if (!ConfigLoaded || !AllDataLoaded)
        return;
    if (Rg1Num == -1)
        Rg1Num = CurProd;
    if (!validProd(Rg1Num))
        return;
    // When today's series is missing and the instrument has a product code, LoadAllData runs
    // first. The build still rejects the chart if the load leaves the series empty.
    if (ProdSeries[Rg1Num][0].isEmpty() && c_.quotes && hasProductCode(Rg1Num))
        c_.quotes->LoadAllData(Rg1Num);
    if (const auto plan = buildRefreshGraph(Rg1Num, context()))
        applyFeedPlan(*chartOf(Setchart), *plan);
}

void ChartFeed::RefreshTheDay(int16_t ShowTheday, int16_t& RtdNum, Chart* Setchart) {
    try {
        if (!ConfigLoaded || !AllDataLoaded || ShowTheday < 1 || ShowTheday > kSeriesDays)
            return;
        if (RtdNum == -1)
            RtdNum = CurProd;
        if (!validProd(RtdNum))
            return;
        const int k = ShowTheday - 1;
        // A redraw from inside a history request's wait (a pushed quote) finds the days still
        // missing: the load under way has not ended with nothing, so the range stays; the
        // request's own caller draws once the answer is in.
        if (ProdSeries[RtdNum][k].isEmpty() && c_.quotes && (c_.quotes->Load10Busy || c_.quotes->LoadAllBusy))
            return;
        // Missing days are fetched in two steps: Load10Day for the requested day, then LoadAllData
        // if today's series is still absent. If the requested day is still empty after both, the
        // range box falls back to index 3.
        if (ProdSeries[RtdNum][k].isEmpty() && c_.quotes && hasProductCode(RtdNum)) {
            int16_t prod = RtdNum;
            c_.quotes->Load10Day(prod);
        }
        if (ProdSeries[RtdNum][0].isEmpty() && c_.quotes && hasProductCode(RtdNum))
            c_.quotes->LoadAllData(RtdNum);
        if (ProdSeries[RtdNum][k].isEmpty()) {
            setRangeBox(3);
            return;
        }
        if (const auto plan = buildRefreshTheDay(ShowTheday, RtdNum, context()))
            applyFeedPlan(*chartOf(Setchart), *plan);
    } catch (const platform::VbError& e) {
        ShowMsg(e.description + QStringLiteral(">>RefreshTheDay"), QString(), c_.Combo4->window());
    }
}

void ChartFeed::RefreshMonth(int16_t& Todays, int16_t& Rmnum, Chart* Setchart) {
    if (!ConfigLoaded)
        return;
    // Until LineLoaded is set, daily history for the current instrument is loaded up front. A pane
    // instrument that lacks closes gets its own load.
    if (!LineLoaded && c_.quotes) {
        int16_t current = -1;
        c_.quotes->LoadLine(current);
    }
    if (Rmnum == -1)
        Rmnum = CurProd;
    if (!validProd(Rmnum))
        return;
    if (ProdDayCloses[Rmnum].isEmpty() && c_.quotes && hasProductCode(Rmnum)) {
        int16_t prod = Rmnum;
        c_.quotes->LoadLine(prod);
    }
    if (const auto plan = buildRefreshMonth(Todays, Rmnum, context()))
        applyFeedPlan(*chartOf(Setchart), *plan);
}

void ChartFeed::RefreshMzSy() {
    if (!ConfigLoaded || !AllDataLoaded)
        return;
    // Without VIP the setting is cleared, so the twin charts draw today only.
    if (!IsVip)
        ThreeDayChart = 0;
    const FeedContext c = context();
    const std::pair<int16_t, Chart*> pairs[] = {{RightChart1Prod, c_.YYChart}, {RightChart2Prod, c_.MZChart}};
    for (int k = 0; k < 2; ++k) {
        const auto [p, chart] = pairs[k];
        if (hasProductCode(p) && ProdSeries[p][0].isEmpty() && c_.quotes)
            c_.quotes->LoadAllData(p);
        const auto plan = buildTwinChart(p, ThreeDayChart != 0, c);
        // If the first twin cannot be built, the second is not tried either.
        if (!plan && k == 0)
            return;
        // A twin chart without data keeps its picture rather than a scale made of zeros.
        if (plan)
            applyFeedPlan(*chart, *plan);
    }
}

void ChartFeed::Combo4_Click() {
    // The live range needs at least two ticks, the same minimum buildRefreshmin checks.
    if (c_.Combo4->currentIndex() == 0 && TickCount < 2) {
        ShowMsg(QStringLiteral("即时图暂无数据，请稍候30秒再试。"), QStringLiteral("提示"), c_.Combo4->window());
        // The move runs this handler again, which draws the 72-hour chart.
        setRangeBox(1);
        return;
    }
    // ChartRange keeps the box index, which planUpdateImg maps to a feeder.
    ChartRange = static_cast<int16_t>(c_.Combo4->currentIndex());
    UpdateImg();
    // A log-out under way keeps its word on the status line.
    if (UseRealtime && IsVip && c_.Nextupti && !LogoutUnderWay)
        c_.Nextupti->setText(QStringLiteral("提示：正在使用VIP实时服务器."));
    c_.Combo4->setToolTip(platform::plainTip(c_.Combo4->currentText()));
}

namespace {

// Sets the pane's instrument from the box index and shows its chart. meResize receives redraw,
// which is true only for pane 2's box.
void paneSelector(QComboBox* box, int16_t& prod, Chart* chart, bool redraw, const std::function<void(bool)>& meResize) {
    prod = static_cast<int16_t>(box->currentIndex());
    chart->setVisible(true);
    if (meResize)
        meResize(redraw);
}

} // namespace

void ChartFeed::Combo1_Click() {
    if (!MainStarted)
        return;
    paneSelector(c_.Combo1, Pane2Prod, c_.Chart2, true, c_.meResize);
    UpdateImg();
}

void ChartFeed::Combo2_Click() {
    if (!MainStarted)
        return;
    paneSelector(c_.Combo2, Pane3Prod, c_.Chart3, false, c_.meResize);
    UpdateImg();
}

void ChartFeed::Combo3_Click() {
    if (!MainStarted)
        return;
    paneSelector(c_.Combo3, Pane4Prod, c_.Chart4, false, c_.meResize);
    UpdateImg();
}

void ChartFeed::Combo5_Click() {
    // Sets the first twin chart's instrument; UpdateImg redraws it when its plan asks for the
    // twins.
    RightChart1Prod = static_cast<int16_t>(c_.Combo5->currentIndex());
    UpdateImg();
}

void ChartFeed::Combo6_Click() {
    RightChart2Prod = static_cast<int16_t>(c_.Combo6->currentIndex());
    UpdateImg();
}

void ChartFeed::SetDrawtype_Click() {
    if (!MainStarted)
        return;
    // Besides setting CurProd, the quotes handler is told of the switch before the redraw.
    CurProd = static_cast<int16_t>(c_.SetDrawtype->currentIndex());
    if (c_.quotes)
        c_.quotes->currentInstrumentChanged();
    UpdateImg();
}

void ChartFeed::VIPChart2_Click() {
    // Checking shows pane 2, runs Combo1_Click to set its instrument and redraw, and unlocks the
    // pane 3 checkbox and its box. Unchecking hides pane 2 and clears VIPChart3, whose toggled
    // handler then clears VIPChart4, so turning pane 2 off also turns off panes 3 and 4.
    if (c_.VIPChart2->isChecked()) {
        c_.Chart2->setVisible(true);
        c_.Combo1->setEnabled(true);
        Combo1_Click();
        if (c_.selectChartTab)
            c_.selectChartTab();
        c_.Combo1->setEnabled(true);
        c_.VIPChart3->setEnabled(true);
        c_.Combo2->setEnabled(true);
    } else {
        c_.Chart2->setVisible(false);
        c_.Combo1->setEnabled(false);
        c_.VIPChart3->setEnabled(false);
        c_.Combo2->setEnabled(false);
        c_.VIPChart3->setChecked(false);
    }
    if (c_.meResize)
        c_.meResize(true);
}

void ChartFeed::VIPChart3_Click() {
    // Pane 3's visibility and the pane 4 checkbox follow this box. Unchecking clears VIPChart4,
    // which hides pane 4 through its own handler.
    if (c_.VIPChart3->isChecked()) {
        c_.VIPChart4->setEnabled(true);
        c_.Combo3->setEnabled(true);
        c_.Chart3->setVisible(true);
    } else {
        c_.VIPChart4->setChecked(false);
        c_.Chart3->setVisible(false);
        c_.VIPChart4->setEnabled(false);
        c_.Combo3->setEnabled(false);
    }
    if (c_.meResize)
        c_.meResize(true);
}

void ChartFeed::VIPChart4_Click() {
    // Pane 4's visibility and the enabled state of Combo3 follow this checkbox; meResize(true)
    // then relays out the panes.
    if (c_.VIPChart4->isChecked()) {
        c_.Combo3->setEnabled(true);
        c_.Chart4->setVisible(true);
    } else {
        c_.Chart4->setVisible(false);
        c_.Combo3->setEnabled(false);
    }
    if (c_.meResize)
        c_.meResize(true);
}

} // namespace charts
