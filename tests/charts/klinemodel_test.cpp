/*
 * Checks the candlestick chart's model functions directly, without drawing anything. Each test
 * builds bar records as comma-separated text of date, open, close, high and low, with an empty
 * string as a placeholder slot, and compares what a free function returns with figures worked out
 * by hand. The layout from klineLayout is reused to read slots and prices back, as the crosshair
 * does. The caption tests keep one QString of the last accepted head text across calls, so the
 * order of their calls matters. Malformed numbers come back as platform::VbError rather than as a
 * zero.
 */
#include "charts/klinemodel.h"

#include "platform/vberror.h"
#include "tests/support/qtprint.h"

#include <QDate>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// n daily records from 2026-01-01 on, close 10 + i (rising by one a day), open close - 0.5.
QStringList rising(int n) {
    QStringList bars;
    const QDate first(2026, 1, 1);
    for (int i = 0; i < n; ++i) {
        // Day i closes at 10 + i, so the closes of records k to k + N - 1 average 10 + k + (N - 1)
        // / 2. The averages test below relies on this for its expected values.
        const double c = 10 + i;
        bars << QStringLiteral("%1,%2,%3,%4,%5")
                    .arg(first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")))
                    .arg(c - 0.5)
                    .arg(c)
                    .arg(c + 1)
                    .arg(c - 1);
    }
    return bars;
}

} // namespace

TEST(KlineLayoutTest, GeometryOfTheDesignSize) {
    const QStringList bars = {QStringLiteral("2026-1-5,100,110,120,90"),
                              QStringLiteral("2026-1-6,110,105,115,80")};
    // The 12105 by 6810 size is measured in twips, 15 to a pixel, so it is 807 by 454 pixels. The
    // 750 twips of horizontal margin put 630 on the left, as the bodyLeft and centre checks show.
    // The top margin is 250. Two records get three slots of 11355 / 3 = 3785, split into a 30% gap
    // of 1135.5 and a body of 2649.5.
    const auto l = klineLayout(12105, 6810, bars, 0);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->plotWidth, 11355);
    EXPECT_EQ(l->plotHeight, 6350);
    EXPECT_EQ(l->slotCount, 3);
    EXPECT_DOUBLE_EQ(l->slotWidth, 3785);
    EXPECT_DOUBLE_EQ(l->gapWidth, 1135.5);
    EXPECT_DOUBLE_EQ(l->bodyWidth, 2649.5);
    // The date field (2026-1-5 is no number) stays out of the scale.
    EXPECT_FLOAT_EQ(l->priceMax, 120);
    EXPECT_FLOAT_EQ(l->priceMin, 80);
    // yOf maps priceMax to the plot's top (250) and priceMin to its bottom, 250 + 6350 = 6600.
    EXPECT_DOUBLE_EQ(l->yOf(120), 250);
    EXPECT_DOUBLE_EQ(l->yOf(80), 6600);
    // Slot i spans 630 + i × 3785 to 630 + (i + 1) × 3785. The body starts after the gap and ends
    // at the slot's right edge.
    EXPECT_DOUBLE_EQ(l->bodyLeft(1), 630 + 3785 + 1135.5);
    EXPECT_DOUBLE_EQ(l->bodyRight(1), 630 + 2 * 3785);
    EXPECT_DOUBLE_EQ(l->centre(0), 630 + 1135.5 + 2649.5 / 2);
    // The sixteen grid labels, indexes 0 to 15, split the 40-point range into 15 steps. Label 1 is
    // 120 − 40 / 15 = 117.33.
    EXPECT_EQ(gridLabel(*l, 0), QStringLiteral("120.00"));
    EXPECT_EQ(gridLabel(*l, 15), QStringLiteral("80.00"));
    EXPECT_EQ(gridLabel(*l, 1), QStringLiteral("117.33"));
    // Padding widens the range on both sides.
    const auto padded = klineLayout(12105, 6810, bars, 0.03f);
    // The padding scales each end by its own price, not by the range: 120 × 1.03 = 123.6 and 80 ×
    // 0.97 = 77.6.
    EXPECT_FLOAT_EQ(padded->priceMax, 123.6f);
    EXPECT_FLOAT_EQ(padded->priceMin, 77.6f);
    // Every price equal and no padding: no scale.
    EXPECT_FALSE(klineLayout(12105, 6810, {QStringLiteral("2026-1-5,5,5,5,5"), QString()}, 0));
}

TEST(KlineLayoutTest, CrosshairReadsSlotAndPrice) {
    const auto l = klineLayout(12105, 6810, {QStringLiteral("2026-1-5,100,110,120,90"),
                                             QStringLiteral("2026-1-6,110,105,115,80")}, 0);
    struct Case {
        double x;
        int bar;
    } cases[] = {{631, 0}, {630 + 3784, 0}, {630 + 3785, 1}, {630 + 2 * 3785 + 1, 2}};
    // The slot is counted from the 630-twip margin and rounded down. A slot boundary belongs to
    // the slot on its right (630 + 3785 gives 1). An x past the last record still gives its slot
    // number (2).
    for (const Case& c : cases)
        EXPECT_EQ(curBarFromX(c.x, l->slotWidth), c.bar) << c.x;
    // The instrument's decimals whatever the price: a read-out that drops its zeros shows 2, 1 or
    // 0 decimals as the pointer moves.
    EXPECT_EQ(priceAtY(*l, 250), QStringLiteral("120.00"));
    EXPECT_EQ(priceAtY(*l, 6600), QStringLiteral("80.00"));
    // 635 twips are a tenth of the 6350-twip plot, which is 4 of the 40 points, so the price is
    // 120 − 4 = 116. The optional third argument sets the decimals.
    EXPECT_EQ(priceAtY(*l, 250 + 635), QStringLiteral("116.00"));
    EXPECT_EQ(priceAtY(*l, 250 + 635, 3), QStringLiteral("116.000"));
}

// The figures of a chart take the decimals its prices are quoted to: two at least, four at most,
// whatever a single price drops of its trailing zeros.
TEST(KlineDecimalsTest, ReadOffTheBarsPrices) {
    struct Case {
        const char* name;
        QStringList bars;
        int decimals;
    } cases[] = {
        {"whole prices", {"2026-1-5,400,410,412,399"}, 2},
        {"cents", {"2026-1-5,64.5,64.52,64.6,64.41"}, 2},
        {"thousandths", {"2026-1-5,98.25,98.125,98.3,98.1"}, 3},
        {"ten-thousandths, a zero dropped", {"2026-1-5,7.112,7.1118,7.113,7.11", "", "2026-1-6,7.1,7.1,7.1,7.1"}, 4},
        {"a float's tail is cut at four", {"2026-1-5,1.123456,1.1,1.2,1.0"}, 4},
        {"a date is no price", {"2026-1-5 6:00,1,2,3,1"}, 2},
        {"empty", {}, 2},
    };
    // barDecimals takes the most decimals that any price field shows, clamped to between 2 and 4.
    // Date fields, even with a time, and empty records add nothing.
    for (const Case& c : cases)
        EXPECT_EQ(barDecimals(c.bars), c.decimals) << c.name;
    // Four-decimal averages, read-outs and labels: neighbours a tenth of a cent apart differ.
    QStringList cny;
    // The closes rise by 0.0003 a record. The 5-record averages at records 10 and 11 are 7.1124
    // and 7.1127, which are alike at two decimals and differ at four.
    for (int i = 0; i < 12; ++i)
        cny << QStringLiteral("2026-1-%1,7.1100,%2,7.1150,7.1090").arg(i + 1).arg(7.11 + 0.0003 * i, 0, 'f', 4);
    const std::vector<QString> two = movingAverage(cny, 5, 11);
    const std::vector<QString> four = movingAverage(cny, 5, 11, 4);
    EXPECT_EQ(two[10], two[11]);
    EXPECT_NE(four[10], four[11]);
    // The trailing argument is the count of decimals. The whole part is padded to three digits, as
    // in the label cases further down.
    EXPECT_EQ(maLabelText(5, 7.11184, false, 1, 4), QStringLiteral("MA5:007.1118"));
    // With four decimals, the change is close minus open: 7.1118 − 7.1100.
    EXPECT_EQ(dataWindowValues(QStringLiteral("2027-1-4,7.1100,7.1118,7.113,7.109").split(u','), 4).change,
              QStringLiteral("0.0018"));
    const auto l = klineLayout(12105, 6810, cny, 0.001f);
    ASSERT_TRUE(l);
    const double y = 250 + l->plotHeight / 3;
    // The tolerance is half a unit in the fourth decimal, plus a little slack for the float
    // arithmetic.
    EXPECT_NEAR(priceAtY(*l, y, 4).toDouble(), l->priceMax - l->pricePerTwip * (y - 250), 0.00005 + 1e-6);
    QString text = QStringLiteral("7.11,7.113,7.109,7.1118,0.0012,-");
    QString last;
    // The six fields are open, high, low, close, change and a sign text. The change and the sign
    // are joined by a space into zd. With a rate of 1 the RMB figures are the dollar ones, padded
    // like the labels.
    const std::optional<KCaption> rmb = ShowCaptionTexts(text, last, true, 1, 4);
    ASSERT_TRUE(rmb);
    EXPECT_EQ(rmb->shou, QStringLiteral("007.1118"));
    EXPECT_EQ(rmb->zd, QStringLiteral("0.0012 -"));
}

// The bar whose figures the crosshair shows at a slot: its own, else the nearest with a date.
TEST(KlineBarsTest, NearestBarOfASlot) {
    // The records are a, blank, b, c, then three blanks.
    const QStringList bars = {"a,1,1,1,1", "", "b,1,1,1,1", "c,1,1,1,1", "", "", ""};
    struct Case {
        int slot;
        int bar;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 3}, {6, 3}, {7, 3}, {40, 3}, {-2, 0}};
    // Slot 1 is one away from both a and b and takes the earlier one. Slots before the first
    // record give the first dated record, and slots past the list give the last. A list with no
    // dated record gives −1.
    for (const Case& c : cases)
        EXPECT_EQ(nearestBar(bars, c.slot), c.bar) << c.slot;
    EXPECT_EQ(nearestBar({"", ""}, 1), -1);
    EXPECT_EQ(nearestBar({}, 0), -1);
}

// A minute period keeps the day's slots still to come as dated placeholders after the newest
// candle: past it the crosshair names the newest candle, not a slot that has not traded.
TEST(KlineBarsTest, NearestBarPastTheNewestCandle) {
    const QStringList bars = {"2027-3-2 10:30,5,6,7,4", "",
                              "2027-3-2 11:30,6,7,8,5", "2027-3-2 12:00,7,7,7,7",
                              "2027-3-2 05:30,7,7,7,7"};
    const int newest = LastRealBar(bars);
    ASSERT_EQ(newest, 2);
    struct Case {
        int slot;
        int bar;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {300, 2}, {-1, 0}};
    // With newest given as 2, slots 3 and 4 are dated records and still return 2: nothing after
    // the newest candle is named.
    for (const Case& c : cases)
        EXPECT_EQ(nearestBar(bars, c.slot, newest), c.bar) << c.slot;
    // A newest index past the list is treated as the last record, so slot 4 keeps its own record.
    EXPECT_EQ(nearestBar(bars, 4, 99), 4) << "a newest past the records is the last record";
}

TEST(KlineBarsTest, LastRealBarPassesOverPlaceholders) {
    struct Case {
        QStringList bars;
        int last;
    } cases[] = {
        {{"d,1,2,3,0.5", "d,2,2,2,2", "", ""}, 0},
        {{"d,1,2,3,0.5", "d,2,3,3,2", "d,3,3,3,3", ""}, 1},
        {{"d,1,1,1,1", "d,2,2,2,2"}, 0},
        // Same value, different text: not flat.
        {{"d,1,2,3,0.5", "d,2,2.0,2,2"}, 1},
        {{}, 0},
    };
    // Trailing empty records, and records whose four price texts are identical, are passed over.
    // If every record is flat, or the list is empty, the result is 0.
    for (const Case& c : cases)
        EXPECT_EQ(LastRealBar(c.bars), c.last) << c.bars.join(u'|').toStdString();
}

// An open above or equal to the close is Falling, and a zero open is Skip. An empty record, or an
// index past lastReal, is Stop. A record with too few fields throws.
TEST(KlineBarsTest, CandleClasses) {
    const QStringList bars = {"d,10,12,13,9", "d,12,10,13,9", "d,10,10,11,9", "d,0,10,11,9",
                              "", "d,1,2"};
    struct Case {
        int i, lastReal;
        CandleKind kind;
    } cases[] = {
        {0, 3, CandleKind::Rising}, {1, 3, CandleKind::Falling}, {2, 3, CandleKind::Falling},
        {3, 3, CandleKind::Skip},   {4, 5, CandleKind::Stop},    {1, 0, CandleKind::Stop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(candleAt(bars, c.i, c.lastReal).kind, c.kind) << c.i;
    EXPECT_THROW((void)candleAt(bars, 5, 5), platform::VbError);
}

TEST(KlineAverageTest, PeriodNeedsMoreThanNPlusOneRecords) {
    // With 61 records the 60-bar average is blank even at the last record. With 62 records it
    // starts at record 59, the first with 60 closes up to it, and runs on one record at a time.
    const QStringList sixtyOne = rising(61);
    EXPECT_TRUE(movingAverage(sixtyOne, 60, LastRealBar(sixtyOne))[60].isEmpty());
    const QStringList sixtyTwo = rising(62);
    const std::vector<QString> ma = movingAverage(sixtyTwo, 60, LastRealBar(sixtyTwo));
    EXPECT_TRUE(ma[58].isEmpty());
    // Closes 10..69 average 39.5.
    EXPECT_EQ(ma[59], QStringLiteral("39.5"));
    EXPECT_EQ(ma[61], QStringLiteral("41.5"));
}

TEST(KlineAverageTest, WindowsThatStopEarlyGiveNoAverage) {
    QStringList bars = rising(12);
    bars[6] = QStringLiteral("2026-1-7,0,0,17,15");
    bars[8] = QStringLiteral("2026-1-9,17.5,0,19,17");
    bars << QString() << QString();
    const std::vector<QString> ma = movingAverage(bars, 5, LastRealBar(bars));
    const QStringList want = {"", "", "", "", "12", "13", "", "", "", "", "", "19.2", "", ""};
    // Bar 11: closes 17, 19 (the high of bar 8), 19, 20, 21; windows of bars 6..10 hold the zero
    // record.
    for (int j = 0; j < want.size(); ++j)
        EXPECT_EQ(ma[j], want[j]) << j;
    // maLine keeps the last index that has an average as lastBar. It keeps a segment for each pair
    // of neighbouring indexes that both have one, so 4 to 5 is a segment and the lone value at 11
    // is not. With all blanks, lastBar is −1.
    const MaLine line = maLine(ma, 5);
    EXPECT_EQ(line.lastBar, 11);
    ASSERT_EQ(line.segments.size(), 1u);
    EXPECT_EQ(line.segments[0], std::make_pair(4, 5));
    EXPECT_EQ(maLine(std::vector<QString>(8), 5).lastBar, -1);
}

TEST(KlineAverageTest, LabelTexts) {
    struct Case {
        int n;
        double avg;
        bool rmb;
        float rate;
        QString text;
    } cases[] = {
        {5, 12.3, false, 7, "MA5:012.30"},   {60, 1234.567, false, 7, "MA60:1234.57"},
        {10, 12.3, true, 5, "MA10:061.50"},  {20, 0.125, false, 1, "MA20:000.13"},
    };
    // The rate is applied only when rmb is set: 12.3 × 5 = 61.50, while the MA60 case ignores its
    // rate of 7. The whole part is padded to three digits but not cut when it is longer.
    for (const Case& c : cases)
        EXPECT_EQ(maLabelText(c.n, c.avg, c.rmb, c.rate), c.text);
    EXPECT_EQ(maResetText(30), QStringLiteral("MA30:000.00"));
}

TEST(KlineAverageTest, MonthTicksLeaveOutTheLastRecord) {
    const QStringList bars = {"2026-1-30,1,2,3,1", "2026-1-31,1,2,3,1", "2026-2-1,1,2,3,1",
                              "2026-2-2,1,1,1,1", "2026-3-1,1,2,3,1"};
    const std::vector<std::pair<int, int>> want = {{0, 1}, {2, 2}};
    // Read as a record index and a month, the pairs mark where January (record 0) and February
    // (record 2) begin. March begins at the last record, which gets no tick.
    EXPECT_EQ(monthTicks(bars), want);
    EXPECT_TRUE(monthTicks({"1999-12-31,1,2,3,1", "2026-1-1,1,2,3,1", ""}).empty());
}

TEST(KlineCaptionTest, ShowCaptionAcceptsSixFieldsAndReusesTheLast) {
    QString last;
    QString text = QStringLiteral("1,2,3");
    // Fewer than six fields, or an empty text while no earlier text has been kept, gives no
    // caption.
    EXPECT_FALSE(ShowCaptionTexts(text, last, false, 7));
    text = QString();
    EXPECT_FALSE(ShowCaptionTexts(text, last, false, 7));
    text = QStringLiteral("400.5,410,398,405.25,4.75,-");
    auto c = ShowCaptionTexts(text, last, false, 7);
    ASSERT_TRUE(c);
    // One count of decimals across the head ("最高: 888.8 最低: 884.09" read as two kinds of figure).
    EXPECT_EQ(c->kai, QStringLiteral("400.50"));
    EXPECT_EQ(c->max, QStringLiteral("410.00"));
    EXPECT_EQ(c->shou, QStringLiteral("405.25"));
    EXPECT_EQ(c->zd, QStringLiteral("4.75 -"));
    // An accepted text is kept in last as given. Its figures come out at one count of decimals,
    // two here.
    EXPECT_EQ(last, QStringLiteral("400.5,410,398,405.25,4.75,-"));
    for (const QString& bad : {QStringLiteral("1,2,3,4,5"), QStringLiteral("1,2,3,4,5,6,7")}) {
        text = bad;
        EXPECT_FALSE(ShowCaptionTexts(text, last, false, 7));
        EXPECT_EQ(last, QStringLiteral("400.5,410,398,405.25,4.75,-"));
    }
    // An empty text is replaced by the kept one before it is parsed. With RMB at a rate of 2,
    // every figure, the change included, is doubled: 400.5 gives 801.00 and 4.75 gives 9.50.
    text = QString();
    c = ShowCaptionTexts(text, last, true, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(text, last);
    EXPECT_EQ(c->kai, QStringLiteral("801.00"));
    EXPECT_EQ(c->min, QStringLiteral("796.00"));
    EXPECT_EQ(c->zd, QStringLiteral("9.50 -"));
    // A field that is not a number throws rather than reading as zero.
    text = QStringLiteral("9.5,x,1,1,1,-");
    EXPECT_THROW((void)ShowCaptionTexts(text, last, true, 2), platform::VbError);
    text = QStringLiteral("3.5,4,3,3.75,0.25,-");
    EXPECT_EQ(ShowCaptionTexts(text, last, true, 2)->kai, QStringLiteral("007.00"));
}

TEST(KlineCaptionTest, HeadRowKeepsDesignPlacesUnlessATextReachesPastThem) {
    struct Case {
        const char* what;
        std::vector<HeadItem> items;
        std::vector<double> lefts;
    };
    const Case cases[] = {
        {"texts that fit keep the design", {{720, 105}, {1575, 630}, {2430, 450}}, {720, 1575, 2430}},
        {"a long name pushes the period and what follows",
         {{720, 1260}, {1575, 630}, {2430, 450}, {2925, 630}},
         {720, 2040, 2730, 3240}},
        {"the row settles back on its design once there is room again",
         {{720, 1000}, {1575, 300}, {2430, 450}},
         {720, 1780, 2430}},
        {"an item exactly at the gap stays", {{0, 100}, {160, 10}}, {0, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each left is the larger of its design place and the previous item's left plus its width
        // plus 60. For example, 720 + 1260 + 60 = 2040 pushes the period out, then 2040 + 630 + 60
        // = 2730, while 1780 + 300 + 60 = 2140 falls back to the design's 2430.
        EXPECT_EQ(headRowLefts(c.items), c.lefts);
    }
}

TEST(KlineModelTest, HeadRowStaysOnOneLineAndLeavesOutWhatMattersLeast) {
    using Lefts = std::vector<std::optional<double>>;
    constexpr auto none = std::nullopt;
    struct Case {
        const char* what;
        std::vector<HeadItem> items;
        double right;
        std::vector<int> dropOrder;
        Lefts lefts;
    };
    const Case cases[] = {
        {"room enough: the design", {{720, 105}, {1575, 630}, {2430, 450}}, 12000, {2, 1}, {720, 1575, 2430}},
        {"no edge: as the plain row",
         {{720, 1260}, {1575, 630}, {2430, 450}, {2925, 630}},
         std::numeric_limits<double>::infinity(),
         {1},
         {720, 2040, 2730, 3240}},
        {"closing up is enough: nothing left out",
         {{720, 300}, {1575, 300}, {2430, 300}},
         1800,
         {2, 1},
         {720, 1080, 1440}},
        {"the first group in the order goes first, the rest close up",
         {{720, 500}, {1575, 300}, {1935, 600, true}, {2600, 300}, {2960, 600, true}},
         2900,
         {2, 1},
         {720, 1280, 1640, none, none}},
        {"a value goes with its heading, and the next in the order follows",
         {{720, 500}, {1575, 300}, {1935, 600, true}, {2600, 300}, {2960, 600, true}},
         1300,
         {2, 1},
         {720, none, none, none, none}},
        {"the first group is never left out, even too wide",
         {{720, 5000}, {1575, 300}},
         3000,
         {1},
         {720, none}},
        {"an order naming no group leaves the row as closed up",
         {{720, 800}, {1575, 800}},
         1500,
         {0, 7},
         {720, 1580}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row first keeps the headRowLefts places. If it passes the right edge, the items
        // close up to 60 apart. If it is still too wide, the groups named in dropOrder are removed
        // one after another. An item flagged true joins the item before it, and groups are counted
        // from 0, which is never removed. For example, at an edge of 2900, the closed-up row ends
        // at 2660 + 600 = 3260. Removing group 2 (items 3 and 4) leaves 1640 + 600 = 2240, which
        // fits.
        EXPECT_EQ(fitHeadRow(c.items, c.right, c.dropOrder), c.lefts);
    }
}

TEST(KlineModelTest, ReadOutBoxCoversWholeTextsAndStaysInside) {
    using Spans = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        double left, width;
        Spans spans;
        double lo, hi;
        std::pair<double, double> box;
    };
    const Case cases[] = {
        {"clear of every text: as placed", 1000, 600, {{0, 300}, {2000, 2300}}, 0, 9000, {1000, 600}},
        {"over half a text: grown over all of it", 1000, 600, {{1500, 1800}}, 0, 9000, {1000, 800}},
        {"from the left too", 1000, 600, {{900, 1100}}, 0, 9000, {900, 700}},
        {"a text wholly under the box stays under it", 1000, 600, {{1100, 1300}}, 0, 9000, {1000, 600}},
        {"past the left edge: moved in", -300, 600, {}, 0, 9000, {0, 600}},
        {"past the right edge: moved in", 8700, 600, {}, 0, 9000, {8400, 600}},
        {"moved in onto a text: grown over it", -300, 600, {{550, 700}}, 0, 9000, {0, 700}},
        {"moved in from the right onto a text: grown over it", 8700, 400, {{8500, 8650}}, 0, 9000, {8500, 500}},
        {"wider than the room: the room", 0, 600, {{100, 200}}, 0, 400, {0, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The box first moves inside lo to hi. Then it grows over any text that it covers only in
        // part. From 8700 the 400-wide box moves to 8600, then grows left to the span's 8500,
        // giving a width of 500. A box wider than the room becomes the room.
        const auto [left, width] = boxCoveringWhole(c.left, c.width, c.spans, c.lo, c.hi);
        EXPECT_DOUBLE_EQ(left, c.box.first);
        EXPECT_DOUBLE_EQ(width, c.box.second);
    }
}

TEST(KlineKeysTest, KeyMap) {
    struct Case {
        int key;
        KlineKey action;
    } cases[] = {{40, KlineKey::Jian}, {189, KlineKey::Jian}, {109, KlineKey::Jian},
                 {38, KlineKey::Jia},  {187, KlineKey::Jia},  {107, KlineKey::Jia},
                 {37, KlineKey::None}, {39, KlineKey::None},  {13, KlineKey::None}};
    // The codes are Windows virtual-key numbers. Down arrow, the main minus key and the keypad's
    // subtract give Jian. Up arrow, the equals/plus key and the keypad's add give Jia. Left, right
    // and Enter give None.
    for (const Case& c : cases)
        EXPECT_EQ(klineKeyAction(c.key), c.action) << c.key;
}

TEST(KlineDataWindowTest, ValuesAndChangeColour) {
    struct Case {
        QString bar;
        QString weekday, change;
        platform::OleColor colour;
    } cases[] = {
        {"2026-12-7,400,410.5,412,399", "1", "10.50", 255},
        {"2026-12-13 06:00,400,399.5,401,398", "7", "-0.50", 0xFF00},
        {"2026-12-9,400,400,401,398", "3", "0.00", 0xFF00},
        {"1999-12-31,1,2,3,1", "N/A", "1.00", 255},
    };
    // Weekdays run from 1 for Monday to 7 for Sunday, and a time after the date does not change
    // them. The change is close minus open at two decimals. It is coloured 255, red as an OLE
    // colour, when above zero, and 0xFF00, green, when zero or below.
    for (const Case& c : cases) {
        const DataWindowValues v = dataWindowValues(c.bar.split(u','));
        EXPECT_EQ(v.date, c.bar.section(u',', 0, 0));
        EXPECT_EQ(v.weekday, c.weekday) << c.bar.toStdString();
        EXPECT_EQ(v.open, FigureText(c.bar.section(u',', 1, 1).toFloat(), 2));
        EXPECT_EQ(v.low, FigureText(c.bar.section(u',', 4, 4).toFloat(), 2));
        EXPECT_EQ(v.change, c.change) << c.bar.toStdString();
        EXPECT_EQ(v.changeColour, c.colour) << c.bar.toStdString();
    }
    // A record holding only a date and an open still gives the open. The close and the change are
    // left empty rather than read as zero.
    const DataWindowValues part = dataWindowValues(QStringLiteral("2026-12-7,400").split(u','));
    EXPECT_EQ(part.open, QStringLiteral("400.00"));
    EXPECT_FALSE(part.close.has_value());
    EXPECT_FALSE(part.change.has_value());
}

TEST(KlineCaptionTest, DataWindowOpensBelowTheHeadRowsAndOnTheScreen) {
    struct Case {
        const char* what;
        QRect chart;
        QRect screen;
        QPoint place;
    };
    const QSize window(165, 140);
    const int headBottom = 37;
    const Case cases[] = {
        {"top right of the plot, below the rows", {200, 150, 807, 454}, {0, 0, 1280, 800}, {834, 189}},
        {"a chart reaching past the screen's right edge", {500, 150, 900, 454}, {0, 0, 1024, 768}, {859, 189}},
        {"a chart low on the screen", {0, 700, 800, 400}, {0, 0, 1024, 768}, {627, 628}},
        {"a second screen on the right", {1400, 100, 807, 454}, {1280, 0, 1280, 1024}, {2034, 139}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is placed 8 pixels in from the chart's right end and 2 pixels below the head
        // rows (150 + 37 + 2 = 189). It is then pushed back onto the screen: 1024 − 165 = 859, and
        // 768 − 140 = 628.
        const QPoint at = dataWindowPlace(c.chart, window, c.screen, headBottom);
        EXPECT_EQ(at, c.place);
        EXPECT_TRUE(c.screen.contains(QRect(at, window)));
    }
    // Where there is room, the head rows stay in view.
    const QRect chart(200, 150, 807, 454);
    const QRect heads(chart.topLeft(), QSize(chart.width(), headBottom));
    EXPECT_FALSE(QRect(dataWindowPlace(chart, window, {0, 0, 1280, 800}, headBottom), window).intersects(heads));
}
