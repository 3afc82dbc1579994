/*
 * Tests the chart feed builders, which turn the global quote tables of one instrument (slot 3)
 * into draw plans of series lines, scale, grid counts, captions and texts. The fixture clears the
 * tables before and after each test, then fills the name, the current and two earlier day prices,
 * the previous change, the quote date and time, and the series dates. Each test then fills the
 * tick, day series or daily close tables it needs and calls one builder. A builder returns an
 * empty optional when the data cannot make a chart. The last tests cover the pure dispatch of
 * planUpdateImg and the range captions.
 */
#include "charts/chartfeed.h"

#include "common/tradingday.h"
#include "state/quotetables.h"
#include "platform/vbtext.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace charts;

namespace {

// A day of n points, all `base` except one high point and one low point.
QString dayList(int n, float base, float high, float low) {
    // Item 30 takes the high and item 60 the low, so n must exceed 60 for both to appear; items
    // are formatted by platform::singleText and joined without a trailing comma.
    QStringList items;
    for (int k = 0; k < n; ++k)
        items << platform::singleText(k == 30 ? high : k == 60 ? low : base);
    return items.join(QLatin1Char(','));
}

// zeros(3) gives "0,0,0"; a day made only of zeros counts as no data for the builders (see
// RefreshGraphStopsWithoutData).
QString zeros(int n) { return QStringList(n, QStringLiteral("0")).join(QLatin1Char(',')); }

class FeedBuilders : public ::testing::Test {
protected:
    // Clearing first keeps values left by another test out of this one. ProdPrice[3][0] is the
    // live price that shows as "1234.50" in titles and legends, and ProdPrev 14.256 shows as the
    // change "14.26".
    void SetUp() override {
        clearQuoteTables();
        ProdName[3] = QStringLiteral("伦敦金");
        ProdPrice[3] = {1234.5f, 1220.25f, 1210.f};
        ProdPrev[3] = 14.256f;
        QuoteDate = QStringLiteral("2026-12-10");
        QuoteTime = QStringLiteral("9:05:07");
        // Day d is dated 2026-12-10 minus d, so index 0 is today; the legend's dates and weekdays
        // in RefreshGraphFullDays come from here.
        for (int d = 0; d < kSeriesDays; ++d)
            ProdSeriesDate[3][d] = QDateTime(QDate(2026, 12, 10).addDays(-d), QTime(0, 0));
    }
    void TearDown() override { clearQuoteTables(); }
    // Keeps only the strings of a plan's texts, so a test can compare captions without their
    // positions, colours or sizes.
    static std::vector<QString> texts(const FeedPlan& p) {
        std::vector<QString> out;
        for (const XieText& t : p.texts)
            out.push_back(t.text);
        return out;
    }
};

} // namespace

// Zero and one tick each give no plan: a line needs at least two samples.
TEST_F(FeedBuilders, RefreshminNeedsTwoSamples) {
    for (int16_t count : {0, 1}) {
        TickCount = count;
        EXPECT_FALSE(buildRefreshmin(3, {})) << count;
    }
}

// With 30 ticks the plan has 29 rows, one fewer than the samples. A window of 16500 twips or less
// gives 5 value rows, and one twip more gives 10. The column count also follows the width, and
// turning pane 2 on lowers it from 8 to 3 or from 13 to 5.
TEST_F(FeedBuilders, RefreshminIntervalsFollowWindowWidth) {
    TickCount = 30;
    for (int k = 1; k <= TickCount; ++k) {
        // Ticks are indexed from 1 to TickCount, and index 0 is left unused.
        ProdTick[3][k] = 1230.0f + k;
        TickTime[k] = QStringLiteral("2026-12-10 9:%1:00").arg(k, 2, 10, QLatin1Char('0'));
    }
    struct Case { int width; bool pane2; int pRows; int pCols; };
    for (const Case& c : {Case{16500, false, 5, 8}, Case{16501, false, 10, 13}, Case{16500, true, 5, 3},
                          Case{16501, true, 10, 5}}) {
        FeedContext ctx;
        ctx.windowWidthTwips = c.width;
        ctx.pane2On = c.pane2;
        const auto plan = buildRefreshmin(3, ctx);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->pRows, c.pRows) << c.width;
        EXPECT_EQ(plan->pCols, c.pCols) << c.width << c.pane2;
        EXPECT_EQ(plan->rows, 29);
    }
}

TEST_F(FeedBuilders, RefreshminScaleRoundsToTwoDecimals) {
    TickCount = 3;
    ProdTick[3][1] = 1000.f;
    ProdTick[3][2] = 1234.5f;
    ProdTick[3][3] = 1100.f;
    const auto plan = buildRefreshmin(3, {});
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->dayAxis) << "ticks on the axis";
    EXPECT_EQ(plan->lines, QStringList{QStringLiteral("1000,1234.5,1100")});
    EXPECT_FLOAT_EQ(plan->maxValue, 1234.75f); // 1234.7469
    EXPECT_FLOAT_EQ(plan->minValue, 999.8f);
    // xsjz is twice the highest sample, 2 × 1234.5 = 2469, and the value labels take their
    // decimals from it.
    EXPECT_FLOAT_EQ(plan->xsjz, 2469.f);
    EXPECT_EQ(plan->lineLegend, QStringLiteral("最高:1234.50 最低:1000.00"));
    EXPECT_EQ(plan->dwtype, 2);
    EXPECT_EQ(plan->lineFs, 0);
    EXPECT_EQ(plan->showTime, false);
    EXPECT_EQ(texts(*plan), (std::vector<QString>{QStringLiteral("伦敦金 即时行情走势图"),
                                                  QStringLiteral("北京时间 2026-12-10 9:05:07")}));
}

TEST_F(FeedBuilders, RefreshminScaleKeepsTheInstrumentsDecimals) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        float maxValue;
        float minValue;
        int labelDecimals; // of the value labels, which XsJZ sets
    };
    const Case cases[] = {
        // At two decimals both ends of a silver line would be 3.42.
        {"silver in thousandths", {3.421f, 3.423f, 3.42f}, 3.424f, 3.419f, 3},
        // Twice the maximum, 6.85, would show two decimals.
        {"a maximum ending in 5", {3.425f, 3.419f, 3.42f}, 3.426f, 3.418f, 3},
        {"a rate in ten-thousandths", {1.0852f, 1.0855f, 1.0853f}, 1.0857f, 1.085f, 4},
        {"whole prices keep two", {4012.f, 4020.f}, 4020.8f, 4011.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tick count follows each case's sample count, and the samples are copied into the
        // 1-based tick slots.
        TickCount = static_cast<int16_t>(c.samples.size());
        for (int k = 1; k <= TickCount; ++k)
            ProdTick[3][k] = c.samples[k - 1];
        const auto plan = buildRefreshmin(3, {});
        ASSERT_TRUE(plan);
        EXPECT_FLOAT_EQ(plan->maxValue, c.maxValue);
        EXPECT_FLOAT_EQ(plan->minValue, c.minValue);
        // The scale must strictly enclose the samples, so neither the highest nor the lowest point
        // lies on the chart's edge.
        EXPECT_GT(plan->maxValue, plan->max);
        EXPECT_LT(plan->minValue, plan->min);
        EXPECT_EQ(DecimalCount(plan->xsjz), c.labelDecimals);
    }
}

// Caption k takes sample round(13 / 6 × k) with halves to even. For k = 0 to 6 this gives samples
// 1, 3, 5, 7, 10, 12 and 14.
TEST_F(FeedBuilders, TickCaptionsSampleWithTiesToEven) {
    for (int k = 1; k <= 14; ++k)
        TickTime[k] = QStringLiteral("2026-12-10 10:00:%1").arg(k, 2, 10, QLatin1Char('0'));
    // 13 / 6 * 3 = 6.5 goes to 6 (sample 7); 13 / 6 * 1 = 2.17 to 2 (sample 3).
    const QStringList many = tickCaptions(14, 6);
    EXPECT_EQ(many.mid(0, 7), (QStringList{"10:00:01", "10:00:03", "10:00:05", "10:00:07", "10:00:10",
                                           "10:00:12", "10:00:14"}));
    // With only two samples the list still has 13 entries. The first and the seventh hold the two
    // samples and the five between them are empty.
    const QStringList two = tickCaptions(2, 6);
    EXPECT_EQ(two.size(), 13);
    EXPECT_EQ(two[0], QStringLiteral("10:00:01"));
    EXPECT_EQ(two[6], QStringLiteral("10:00:02"));
    for (int k = 1; k < 6; ++k)
        EXPECT_TRUE(two[k].isEmpty()) << k;
}

// Thirteen captions, two hours apart from 6; 24 is followed by 2, not 0.
TEST_F(FeedBuilders, HourCaptionsWrapAfterMidnight) {
    EXPECT_EQ(hourCaptions13(), (QStringList{"6", "8", "10", "12", "14", "16", "18", "20", "22", "24", "2", "4", "6"}));
}

// Day 2 is all zeros and is left out of the scale. Otherwise min would be 0, not the 1200 low of
// day 0, while max 1250 comes from day 1's high. A column width of 8001 is past the 8000 threshold
// at which the date and price lines are added to the title.
TEST_F(FeedBuilders, RefreshGraphFullDays) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    ProdSeries[3][1] = dayList(720, 1220, 1250, 1215);
    ProdSeries[3][2] = zeros(720);
    FeedContext ctx;
    ctx.coleWidthTwips = 8001;
    const auto plan = buildRefreshGraph(3, ctx);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->method, DrawMethod::DrawNum);
    EXPECT_EQ(plan->lines.size(), 3);
    EXPECT_FLOAT_EQ(plan->max, 1250.f);
    EXPECT_FLOAT_EQ(plan->min, 1200.f);
    EXPECT_FLOAT_EQ(plan->maxValue, 1255.f);
    EXPECT_FLOAT_EQ(plan->minValue, 1196.f);
    EXPECT_EQ(plan->rows, 720);
    EXPECT_EQ(plan->is720, true);
    EXPECT_FALSE(plan->is240.has_value());
    EXPECT_TRUE(plan->dayAxis);
    EXPECT_EQ(plan->pCols, 13);
    EXPECT_EQ(plan->dwtype, 1);
    EXPECT_EQ(plan->colors, (QList<platform::OleColor>{0x00BF00, 255, 0xFF7F00}));
    EXPECT_EQ(texts(*plan), (std::vector<QString>{QStringLiteral("伦敦金 72小时行情走势图"),
                                                  QStringLiteral("北京时间 2026年12月10日 09点05分07秒"),
                                                  QStringLiteral("当前：1234.50 涨幅：14.26")}));
    EXPECT_EQ(plan->legendTexts, (QStringList{QStringLiteral("12月10日 星期四 $1234.50 "),
                                              QStringLiteral("12月09日 星期三 $1220.25 "),
                                              QStringLiteral("12月08日 星期二 $1210.00 ")}));
}

// At a column width of 8000 only the title remains. At 8001 with pane 3 the price line is added,
// and pane 2 drops the legend and halves the columns from 13 to 6.
TEST_F(FeedBuilders, RefreshGraphInformationAndLegendByPanes) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    struct Case { int cole; bool pane2; bool pane3; size_t texts; int pCols; bool legend; };
    for (const Case& c : {Case{8000, false, false, 1, 13, true}, Case{8001, false, true, 2, 13, true},
                          Case{8001, true, true, 2, 6, false}}) {
        FeedContext ctx;
        ctx.coleWidthTwips = c.cole;
        ctx.pane2On = c.pane2;
        ctx.pane3On = c.pane3;
        const auto plan = buildRefreshGraph(3, ctx);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->texts.size(), c.texts) << c.cole;
        EXPECT_EQ(plan->pCols, c.pCols);
        EXPECT_EQ(plan->legendTexts.isEmpty(), !c.legend);
        // The price line sits at x 600, y 200, and its last field holds the part of the text after
        // which the change follows.
        if (c.pane3 && c.cole > 8000) {
            EXPECT_EQ(plan->texts.back(), (XieText{600, 200, 0, 9, QStringLiteral("当前：1234.50 涨幅：14.26"), false, 2,
                                                {QStringLiteral("当前：1234.50")}}));
        }
    }
}

// The simple chart has 240 points. While the market is open, the point at nowSlot240 (5) is
// replaced by the live price 1234.5, and once the market is closed the stored 1230 stays.
TEST_F(FeedBuilders, RefreshGraphSimpleChartTakesLivePoint) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    ProdSeries[3][1] = dayList(720, 1230, 1240, 1200);
    FeedContext ctx;
    ctx.simpleChart = true;
    ctx.nowSlot240 = 5;
    for (bool closed : {false, true}) {
        ctx.marketClosed = closed;
        const auto plan = buildRefreshGraph(3, ctx);
        ASSERT_TRUE(plan);
        const QStringList d0 = plan->lines[0].split(',');
        ASSERT_EQ(d0.size(), 240);
        EXPECT_EQ(d0[5], closed ? QStringLiteral("1230") : QStringLiteral("1234.5")) << closed;
        EXPECT_EQ(plan->rows, 240);
        EXPECT_EQ(plan->is240, true);
        EXPECT_EQ(plan->is720, false);
        EXPECT_EQ(plan->isTd, false);
    }
}

// No series gives no plan, and a day of zeros gives none either. A single real day in slot 2 is
// enough.
TEST_F(FeedBuilders, RefreshGraphStopsWithoutData) {
    EXPECT_FALSE(buildRefreshGraph(3, {}));
    ProdSeries[3][0] = zeros(720);
    EXPECT_FALSE(buildRefreshGraph(3, {}));
    ProdSeries[3][2] = dayList(720, 1230, 1240, 1200);
    EXPECT_TRUE(buildRefreshGraph(3, {})); // max and min come from all three days
}

// One day keeps day 0's text unchanged as its only line, with 720 rows and the hour captions along
// the axis.
TEST_F(FeedBuilders, RefreshTheDayOneDay) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    const auto plan = buildRefreshTheDay(1, 3, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->lines[0], ProdSeries[3][0]);
    EXPECT_EQ(plan->rows, 720);
    EXPECT_EQ(plan->is720, true);
    EXPECT_EQ(plan->showTime, true);
    EXPECT_EQ(plan->pRows, 11);
    EXPECT_EQ(plan->captions, hourCaptions13());
    EXPECT_TRUE(plan->dayAxis);
    EXPECT_EQ(texts(*plan)[0], QStringLiteral("伦敦金 1天价格走势图"));
}

// Ten days of 720 points keep every 5th point: 144 per day × 10 = 1440 points, oldest first. Day
// 9's high, at item 30, lands on point 30 / 5 = 6. The 11 captions run from 12-01, which is 12-10
// minus 9 days, through 12-11.
TEST_F(FeedBuilders, RefreshTheDayTenDays) {
    for (int d = 0; d < 10; ++d)
        ProdSeries[3][d] = dayList(720, 1000 + d, 1300, 900);
    // Day 9 gets its own high of 1400 so that its position in the joined line can be told apart.
    ProdSeries[3][9] = dayList(720, 1009, 1400, 900);
    FeedContext ctx;
    ctx.pane2On = true;
    const auto plan = buildRefreshTheDay(10, 3, ctx);
    ASSERT_TRUE(plan);
    const QStringList points = plan->lines[0].split(',');
    ASSERT_EQ(points.size(), 1440);
    EXPECT_FALSE(plan->dayAxis) << "ten days on the axis";
    EXPECT_EQ(points[0], QStringLiteral("1009"));    // the oldest day comes first
    EXPECT_EQ(points[6], QStringLiteral("1400"));    // its item 30 survives every 5th
    EXPECT_EQ(points[1439], QStringLiteral("1000")); // today last
    EXPECT_EQ(plan->rows, 1440);
    EXPECT_EQ(plan->is720, false);
    EXPECT_EQ(plan->showTime, false);
    EXPECT_EQ(plan->pRows, 9);
    EXPECT_EQ(plan->pCols, 7);
    EXPECT_EQ(plan->captions, (QStringList{"12-01", "12-02", "12-03", "12-04", "12-05", "12-06", "12-07", "12-08",
                                           "12-09", "12-10", "12-11"}));
}

// Asking for 3 days with only days 0 and 1 filled gives nothing, and asking for 2 succeeds.
TEST_F(FeedBuilders, RefreshTheDayMissingDayDrawsNothing) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    ProdSeries[3][1] = dayList(720, 1230, 1240, 1200);
    EXPECT_FALSE(buildRefreshTheDay(3, 3, {}));
    EXPECT_TRUE(buildRefreshTheDay(2, 3, {}));
}

// Without pane 3, a width above 9000 adds both the date and the price lines. With pane 3 the
// threshold is 12000 and only the price line is added; the first text, the title, is dropped
// before comparing.
TEST_F(FeedBuilders, DayInformationLinesByPanelWidth) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    const QString date = QStringLiteral("北京时间 2026年12月10日");
    const QString price = QStringLiteral("当前：1234.50 涨幅：14.26");
    struct Case { int cole; bool pane3; std::vector<QString> info; };
    for (const Case& c : {Case{9000, false, {}}, Case{9001, false, {date, price}}, Case{12000, true, {}},
                          Case{12001, true, {price}}}) {
        FeedContext ctx;
        ctx.coleWidthTwips = c.cole;
        ctx.pane3On = c.pane3;
        const auto plan = buildRefreshTheDay(1, 3, ctx);
        ASSERT_TRUE(plan);
        std::vector<QString> info = texts(*plan);
        info.erase(info.begin());
        EXPECT_EQ(info, c.info) << c.cole;
        if (!c.info.empty()) {
            EXPECT_EQ(plan->texts[1].x, 600);
        }
    }
}

namespace {

// Each close and each date is followed by a comma, so splitting leaves an empty last element.
// Dates start at 2026-1-1 in the format yyyy-M-d, without leading zeros.
void fillCloses(int n) {
    QString closes;
    QString dates;
    for (int j = 0; j < n; ++j) {
        closes += QString::number(1000 + j) + QLatin1Char(',');
        dates += QDate(2026, 1, 1).addDays(j).toString("yyyy-M-d") + QLatin1Char(',');
    }
    ProdDayCloses[3] = closes;
    ProdDayDates[3] = dates;
}

} // namespace

// Asking for 360 days with only 200 closes lowers days to 200 through the reference argument and
// passes both lists whole.
TEST_F(FeedBuilders, RefreshMonthShortHistoryLowersDays) {
    fillCloses(200);
    int16_t days = 360;
    const auto plan = buildRefreshMonth(days, 3, {});
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->dayAxis);
    EXPECT_EQ(days, 200);
    EXPECT_EQ(plan->rows, 200);
    EXPECT_EQ(plan->lines[0], ProdDayCloses[3]);
    EXPECT_EQ(plan->dates, ProdDayDates[3]);
    EXPECT_EQ(texts(*plan)[0], QStringLiteral("伦敦金 200天价格走势图"));
}

// Zero days becomes 30, and the plan takes the last 30 of 100 closes, from 1070 to 1099, plus the
// trailing empty element. Close 70 falls on 2026-3-12, which is 31 + 28 + 11 days after 1-1.
TEST_F(FeedBuilders, RefreshMonthTakesTheLastDays) {
    fillCloses(100);
    int16_t days = 0;
    const auto plan = buildRefreshMonth(days, 3, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(days, 30);
    const QStringList closes = plan->lines[0].split(',');
    ASSERT_EQ(closes.size(), 31);
    EXPECT_EQ(closes.front(), QStringLiteral("1070"));
    EXPECT_EQ(closes[29], QStringLiteral("1099"));
    EXPECT_TRUE(closes.back().isEmpty());
    EXPECT_TRUE(plan->dates->startsWith(QStringLiteral("2026-3-12,")));
    EXPECT_FLOAT_EQ(plan->max, 1099.f);
    EXPECT_FLOAT_EQ(plan->min, 1070.f);
    EXPECT_FLOAT_EQ(plan->maxValue, 1101.9f);
    EXPECT_FLOAT_EQ(plan->minValue, 1067.68f);
    EXPECT_EQ(plan->pRows, 8);
    EXPECT_EQ(plan->captions, QStringList(11));
    EXPECT_EQ(plan->showRarr, true);
    EXPECT_EQ(plan->showTime, true);
    EXPECT_EQ(plan->is720, false);
}

// When the request equals the history, both lists pass whole. With no closes there is no plan.
TEST_F(FeedBuilders, RefreshMonthEqualLengthKeepsWholeLists) {
    fillCloses(60);
    int16_t days = 60;
    const auto plan = buildRefreshMonth(days, 3, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(days, 60);
    EXPECT_EQ(plan->lines[0], ProdDayCloses[3]);
    int16_t none = 30;
    ProdDayCloses[3].clear();
    EXPECT_FALSE(buildRefreshMonth(none, 3, {}));
}

TEST_F(FeedBuilders, TwinChartScaleCoversOneOrThreeDays) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    ProdSeries[3][1] = dayList(720, 1230, 1290, 1100);
    FeedContext ctx;
    ctx.marketClosed = true;
    struct Case { bool threeDay; float max; float min; DrawMethod method; qsizetype lines; };
    for (const Case& c : {Case{false, 1240, 1200, DrawMethod::DrawNumLine, 1},
                          Case{true, 1290, 1100, DrawMethod::DrawNum, 3}}) {
        const auto plan = buildTwinChart(3, c.threeDay, ctx);
        ASSERT_TRUE(plan);
        EXPECT_FLOAT_EQ(plan->maxValue, c.max + 0.2f) << c.threeDay;
        EXPECT_FLOAT_EQ(plan->minValue, c.min - 0.2f) << c.threeDay;
        EXPECT_EQ(plan->method, c.method);
        EXPECT_EQ(plan->lines.size(), c.lines);
        EXPECT_EQ(plan->dwtype, 0);
        EXPECT_EQ(plan->rows, 240);
        EXPECT_EQ(plan->pRows, 5);
        EXPECT_EQ(plan->pCols, 4);
        EXPECT_EQ(plan->captions, (QStringList{" 6", "10", "14", "18", "22", "2", "6"}));
    }
}

// With the market open and nowSlot240 at 0, the first point becomes the live 1234.5. Slot 4 has no
// series, so it gives no plan.
TEST_F(FeedBuilders, TwinChartTitleAndReadout) {
    ProdSeries[3][0] = dayList(720, 1230, 1240, 1200);
    FeedContext ctx;
    ctx.nowSlot240 = 0;
    const auto plan = buildTwinChart(3, false, ctx);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->lines[0].section(',', 0, 0), QStringLiteral("1234.5"));
    ASSERT_EQ(plan->texts.size(), 2u);
    EXPECT_EQ(plan->texts[0], (XieText{70, 0, 255, 9, QStringLiteral("伦敦金"), true, 1, {}}));
    EXPECT_EQ(plan->texts[1], (XieText{405, 300, 0, 9, QStringLiteral("　当前：1234.50  +14.26"), false, 0,
                                         {QStringLiteral("当前：1234.50 +14.26")}}));
    EXPECT_FALSE(buildTwinChart(4, false, ctx));
}

// The caption reads open, high, low, price, signed change and "-", with the open given as 0. The
// first change, -3.5, prints with two decimals.
TEST_F(FeedBuilders, KlineCaptionStartsWithZeroOpen) {
    ProdHigh[3] = 1250.f;
    ProdLow[3] = 1199.5f;
    ProdPrev[3] = -3.5f;
    EXPECT_EQ(klineCaption(3), QStringLiteral("0,1250,1199.5,1234.5,-3.50,-"));
    // A rate quoted in ten-thousandths keeps them in its change.
    ProdPrice[3][0] = 7.1118f;
    ProdHigh[3] = 7.113f;
    ProdLow[3] = 7.1072f;
    ProdPrev[3] = 0.0012f;
    TickCount = 3;
    for (int k = 1; k <= TickCount; ++k)
        ProdTick[3][k] = 7.1109f + 0.0003f * static_cast<float>(k);
    EXPECT_EQ(klineCaption(3), QStringLiteral("0,7.113,7.1072,7.1118,+0.0012,-"));
}

// Each case sets tab, kind and range, the VIP flag, and panes 2 to 4. Tab 1 and kind 1 give no
// pane calls, and only tab 3 with kind 1 asks for the k-line. A range outside 0 to 16 gives
// nothing. Ranges 15 and 16 are refused without VIP, which also turns twins off. Each pane call
// names the builder, its day count and the pane number, and pane 1 is always the first call.
TEST(UpdateImgPlan, Dispatch) {
    using F = Feeder;
    struct Case {
        int16_t tab, kind, range;
        bool vip, p2, p3, p4;
        bool kline, refused, twins;
        std::vector<PaneCall> panes;
    };
    const Case cases[] = {
        {1, 0, 1, false, true, true, true, false, false, true, {}},
        {3, 1, 1, false, true, false, false, true, false, true, {}},
        {2, 0, -1, true, false, false, false, false, false, true, {}},
        {2, 0, 17, true, false, false, false, false, false, true, {}},
        {2, 0, 0, false, false, false, false, false, false, true, {{F::Refreshmin, 0, 1}}},
        {2, 0, 1, false, true, false, true, false, false, true, {{F::RefreshGraph, 0, 1}, {F::RefreshGraph, 0, 2}, {F::RefreshGraph, 0, 4}}},
        {3, 0, 2, false, false, false, false, false, false, true, {{F::RefreshTheDay, 1, 1}}},
        {2, 0, 11, false, true, true, false, false, false, true, {{F::RefreshTheDay, 10, 1}, {F::RefreshTheDay, 10, 2}, {F::RefreshTheDay, 10, 3}}},
        {2, 0, 12, false, false, false, false, false, false, true, {{F::RefreshMonth, 30, 1}}},
        {2, 0, 14, false, false, false, false, false, false, true, {{F::RefreshMonth, 90, 1}}},
        {2, 0, 15, false, true, false, false, false, true, false, {}},
        {2, 0, 16, false, false, false, false, false, true, false, {}},
        {2, 0, 15, true, false, false, false, false, false, true, {{F::RefreshMonth, 180, 1}}},
        {2, 0, 16, true, true, false, false, false, false, true, {{F::RefreshMonth, 360, 1}, {F::RefreshMonth, 360, 2}}},
    };
    for (const Case& c : cases) {
        const UpdatePlan plan = planUpdateImg(c.tab, c.kind, c.range, c.vip, c.p2, c.p3, c.p4);
        EXPECT_EQ(plan.kline, c.kline) << c.tab << ' ' << c.range;
        EXPECT_EQ(plan.vipRefused, c.refused) << c.range;
        EXPECT_EQ(plan.twins, c.twins) << c.range;
        EXPECT_EQ(plan.panes, c.panes) << c.tab << ' ' << c.range;
    }
}

// The 17 captions match range indexes 0 to 16; the last one names its VIP requirement.
TEST(RangeBox, Captions) {
    const QStringList& captions = rangeCaptions();
    ASSERT_EQ(captions.size(), 17);
    EXPECT_EQ(captions[1], QStringLiteral("72小时 F3"));
    EXPECT_EQ(captions[3], QStringLiteral("2天 Alt+2"));
    EXPECT_EQ(captions[11], QStringLiteral("10天 Alt+0"));
    EXPECT_EQ(captions[16], QStringLiteral("360天 Alt+T(VIP)"));
}
