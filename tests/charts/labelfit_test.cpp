// The one rule every chart's number labels follow to fit their room.
#include "charts/labelfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace charts;

namespace {

// Every character 100 twips wide, so a room is a count of characters.
double hundredPerChar(const QString& text) {
    return 100.0 * static_cast<double>(text.size());
}

} // namespace

TEST(LabelFit, FewerDecimalsOnlyWhileTooWideAndNeverBelowWhatNeighboursNeed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> values;
        int decimals;
        double room;
        QStringList texts;
        int fitted;
        double widest;
    };
    const Case cases[] = {
        {"fits as wanted",
         {450.7264, 448.2048, 445.6832},
         4,
         800,
         {"450.7264", "448.2048", "445.6832"},
         4,
         800},
        {"one decimal fewer fits",
         {450.7264, 448.2048, 445.6832},
         4,
         700,
         {"450.726", "448.205", "445.683"},
         3,
         700},
        {"down to two decimals (shortest texts)",
         {450.7264, 448.2048, 445.6832},
         4,
         600,
         {"450.73", "448.2", "445.68"},
         2,
         600},
        {"no room at all: the neighbours still differ",
         {450.7264, 448.2048, 445.6832},
         4,
         0,
         {"451", "448", "446"},
         0,
         300},
        {"a narrow range keeps the decimals telling it apart",
         {100.12, 100.14, 100.16},
         2,
         300,
         {"100.12", "100.14", "100.16"},
         2,
         600},
        {"neighbours alike as wanted ask for nothing",
         {5.001, 4.998, 5.002},
         2,
         0,
         {"5", "5", "5"},
         0,
         100},
        {"a value that is no number has no text", {nan, 12.346}, 3, 400, {"", "12.3"}, 1, 400},
        {"a negative decimal count is none", {3.5}, -2, 400, {"4"}, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedLabels f = fitLabels(c.values, c.decimals, c.room, hundredPerChar);
        EXPECT_EQ(f.texts, c.texts);
        EXPECT_EQ(f.decimals, c.fitted);
        EXPECT_DOUBLE_EQ(f.widest, c.widest);
    }
}

TEST(LabelFit, AFormatOfTheCallersOwn) {
    const NumberFormat fixed = [](double v, int d) { return QString::number(v, 'f', d); };
    EXPECT_EQ(fitLabels({2150.0, 2140.0}, 2, 600, hundredPerChar, fixed).texts,
              QStringList({"2150.0", "2140.0"}));
    EXPECT_EQ(fitLabels({2150.0, 2140.0}, 2, 500, hundredPerChar, fixed).texts,
              QStringList({"2150", "2140"}));
    EXPECT_EQ(neighbourDecimals({2150.0, 2140.0}, 2, fixed), 0);
}

TEST(LabelFit, RoomsAndPlaces) {
    EXPECT_EQ(roomFor(650, 600), 650);
    EXPECT_EQ(roomFor(120, 690), 690);
    struct Case {
        double left, width, lo, hi, placed;
    };
    const Case cases[] = {
        {100, 300, 0, 650, 100}, // inside: stays
        {-50, 300, 0, 650, 0},   // past the left edge: in from it
        {500, 300, 0, 650, 350}, // past the right edge: in from it
        {-200, 1000, 0, 650, 0}, // wider than the room: its start shows
        {11880, 690, 0, 12000, 11310},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(keepInside(c.left, c.width, c.lo, c.hi), c.placed) << c.left;
}

// An axis whose column does not fit its margin labels fewer levels, each whole and apart from its
// neighbours, rather than print into the plot.
TEST(LabelFit, AnAxisLabelsFewerLevelsWhereItsColumnDoesNotFit) {
    // A one-day chart minutes after the day's start: six levels 0.006 apart.
    const std::vector<double> narrow{1022.26, 1022.266, 1022.272, 1022.278, 1022.284, 1022.29};
    struct Case {
        const char* what;
        std::vector<double> values;
        double room;
        QStringList texts;
        int stride;
    };
    const Case cases[] = {
        {"every level fits", {450.7264, 448.2048, 445.6832}, 600, {"450.73", "448.20", "445.68"}, 1},
        {"every second level differs at the price's own decimals",
         narrow,
         700,
         {"1022.26", "", "1022.27", "", "1022.28", ""},
         2},
        {"no room for two: one level alone, rounded to what fits",
         narrow,
         600,
         {"", "", "1022.3", "", "", ""},
         4},
        {"a flat price is labelled once", {5, 5, 5}, 1000, {"", "5", ""}, 2},
        {"no room at all: no label", {450.7264, 448.2048}, 0, {"", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AxisLabels a = fitAxisLabels(c.values, 2, 4, c.room, hundredPerChar);
        EXPECT_EQ(a.texts, c.texts);
        EXPECT_EQ(a.stride, c.stride);
        QString last;
        for (const QString& t : a.texts) {
            if (t.isEmpty()) continue;
            EXPECT_LE(hundredPerChar(t), c.room) << t.toStdString();
            EXPECT_NE(t, last);
            last = t;
        }
    }
}

// Equal steps read equal: where rounding to the fewest decimals would show them unequal (a level
// seems missing), the column takes a decimal more where that fits, else labels fewer levels.
TEST(LabelFit, AnAxisStepsEvenly) {
    EXPECT_FALSE(stepsEven({"1043", "1041", "1038", "1036"}));
    EXPECT_FALSE(stepsEven({"1038.4", "1038.3", "1038.1", "1038"}));
    EXPECT_TRUE(stepsEven({"1038.4", "1038.27", "1038.13", "1038"})); // a unit in thirteen
    EXPECT_TRUE(stepsEven({"1043.2", "1040.8", "1038.4", "1036"}));
    EXPECT_TRUE(stepsEven({"1043", "", "1038"}));

    const std::vector<double> apart{1043.2, 1040.8, 1038.4, 1036.0};
    const std::vector<double> thirds{1038.4, 1038.2667, 1038.1333, 1038.0};
    struct Case {
        const char* what;
        std::vector<double> values;
        int decimals;
        double room;
        QStringList texts;
        int stride;
    };
    const Case cases[] = {
        {"a decimal more where it fits", apart, 0, 600, {"1043.2", "1040.8", "1038.4", "1036.0"}, 1},
        {"else every second level", apart, 0, 400, {"1043", "", "1038", ""}, 2},
        {"two decimals read thirds evenly", thirds, 1, 700, {"1038.40", "1038.27", "1038.13", "1038.00"},
         1},
        {"no room for them: every second level", thirds, 1, 600, {"1038.4", "", "1038.1", ""}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AxisLabels a = fitAxisLabels(c.values, c.decimals, 4, c.room, hundredPerChar);
        EXPECT_EQ(a.texts, c.texts);
        EXPECT_EQ(a.stride, c.stride);
        EXPECT_TRUE(stepsEven(a.texts));
    }
}

// A column shows one count of decimals: where the steps need a third, the labels ending in a
// zero keep it ("64.540" beside "64.486", not "64.54").
TEST(LabelFit, AColumnShowsOneCountOfDecimals) {
    struct Case {
        QStringList texts, same;
    } cases[] = {
        {{"64.54", "64.486", "64.431"}, {"64.540", "64.486", "64.431"}},
        {{"47.12", "47.108", "", "47.1"}, {"47.120", "47.108", "", "47.100"}},
        {{"352", "353.5", "355"}, {"352.0", "353.5", "355.0"}},
        {{"-1", "0.25"}, {"-1.00", "0.25"}},
        {{"6", "8", "10"}, {"6", "8", "10"}},
        {{"6:03:00", "1.5"}, {"6:03:00", "1.5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameDecimals(c.texts), c.same) << c.texts.join(u' ').toStdString();
    const std::vector<double> values{64.54, 64.4857, 64.4314, 64.3771};
    const AxisLabels a = fitAxisLabels(values, 2, 4, 1000, hundredPerChar);
    EXPECT_EQ(a.texts, (QStringList{"64.540", "64.486", "64.431", "64.377"}));
}