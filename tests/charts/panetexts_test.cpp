#include "charts/panetexts.h"

#include <gtest/gtest.h>

using namespace charts;

namespace {

// Every character 100 twips wide, lines 200 high; a twin chart's room (3600 x 2000, the plot from
// 500 down to 1750, its frame's right line at 3500).
double width(const QString& t) {
    return 100.0 * static_cast<double>(t.size());
}
const TextFont kFont{width, width, 200};
const PaneRoom kTwin{3600, 2000, {250, 650, 90, 500}};

PaneText text(QStringList forms, float align, int32_t x, int32_t y) {
    return {std::move(forms), align, x, y, kFont};
}

} // namespace

TEST(PaneTexts, ATextKeepsItsBandAndShortensOrStaysOut) {
    const TwipRect topLabel{55, 410, 595, 590};
    const TwipRect legend{700, 600, 2000, 940};
    struct Case {
        const char* what;
        PaneText text;
        std::vector<TwipRect> taken;
        std::optional<TextPlace> place;
    };
    const Case cases[] = {
        {"a read-out over the top label steps right of it and up off the frame",
         text({QStringLiteral(" 当前1.5 +1")}, 0, 405, 300), {topLabel},
         TextPlace{0, 525, 285, {625, 285, 1425, 485}, false}},
        {"where it fits it stays", text({QStringLiteral("AB")}, 0, 1000, 100), {topLabel},
         TextPlace{0, 1000, 100, {1000, 100, 1200, 300}, false}},
        {"a read-out too long for the room right of the label takes its shorter form",
         text({QString(30, u'x'), QStringLiteral("short")}, 0, 405, 100), {{55, 100, 600, 300}},
         TextPlace{1, 630, 100, {630, 100, 1130, 300}, false}},
        {"a title wider than the pane is shortened",
         text({QString(40, u'T'), QStringLiteral("NAME")}, 1, 0, 0), {},
         TextPlace{1, 0, 0, {1600, 0, 2000, 200}, false}},
        {"a line in the plot beside the legend stays, on white", text({QStringLiteral("12:00")}, 2, 600, 200),
         {legend}, TextPlace{0, 600, 200, {2900, 600, 3400, 800}, true}},
        {"a line in the plot over the legend takes a shorter form",
         text({QString(20, u'y'), QStringLiteral("9:00")}, 2, 600, 200), {legend},
         TextPlace{1, 600, 200, {3000, 600, 3400, 800}, true}},
        {"never moved down: without a form that fits it stays out",
         text({QString(20, u'y')}, 2, 600, 200), {legend}, std::nullopt},
        {"a line reaching past the plot's bottom stays out", text({QStringLiteral("x")}, 2, 1700, 200), {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TextPlace> got = fitPaneText(c.text, kTwin, c.taken);
        ASSERT_EQ(got.has_value(), c.place.has_value());
        if (!got) continue;
        EXPECT_EQ(got->form, c.place->form);
        EXPECT_EQ(got->x, c.place->x);
        EXPECT_EQ(got->y, c.place->y);
        EXPECT_EQ(got->ink, c.place->ink);
        EXPECT_EQ(got->inPlot, c.place->inPlot);
    }
}

TEST(PaneTexts, ALegendShowsItsLeadingItemsWhole) {
    // Box: 700 + text + 300 must end a pixel clear of the frame's right line at W - 100.
    struct Case {
        double W;
        std::optional<QString> shown;
    };
    const QString items = QStringLiteral("最高:1.25 最低:1.2"); // 14 characters, then 7
    for (const Case& c : {Case{700 + 1400 + 300 + 115, items}, Case{700 + 1400 + 300 + 114, QStringLiteral("最高:1.25")},
                          Case{700 + 700 + 300 + 115, QStringLiteral("最高:1.25")}, Case{700 + 700 + 300 + 114, std::nullopt}}) {
        const PaneRoom room{c.W, 2000, {250, 650, 90, 500}};
        EXPECT_EQ(fitLineLegend(items, 700, 600, room, width, 200), c.shown) << c.W;
    }
    const QStringList days = {QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("before")};
    struct Stack {
        double H;
        qsizetype shown;
    };
    // Box: 600 + 50 + n lines + 40 must end a pixel above the plot's bottom at H - 250.
    for (const Stack& s : {Stack{600 + 50 + 600 + 40 + 265, 3}, Stack{600 + 50 + 600 + 40 + 264, 2},
                           Stack{600 + 50 + 200 + 40 + 264, 0}}) {
        const PaneRoom room{6000, s.H, {250, 650, 90, 500}};
        EXPECT_EQ(fitStackedLegend(days, 700, 600, room, width, 200), s.shown) << s.H;
    }
}

// A title that must name its instrument loses characters from its end, with "…", rather than a
// whole form too wide for the pane: never a blank before the ellipsis, never half a character.
TEST(PaneTexts, ElidedFormsShortenFromTheEnd) {
    struct Case {
        QString text;
        QStringList forms;
    } cases[] = {
        {QStringLiteral("伦敦金"), {QStringLiteral("伦敦…"), QStringLiteral("伦…")}},
        {QStringLiteral("ab c"), {QStringLiteral("ab…"), QStringLiteral("a…")}},
        {QStringLiteral("a𠀀b"), {QStringLiteral("a𠀀…"), QStringLiteral("a…")}},
        {QStringLiteral("x"), {}},
        {QStringLiteral("黄金账户…"), {QStringLiteral("黄金账…"), QStringLiteral("黄金…"), QStringLiteral("黄…")}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elidedForms(c.text), c.forms) << c.text.toStdString();
}

namespace {

// A quarter pane of the smallest window, 199 x 160 pixels: the plot from 650 to its frame's right
// line at 2885 and from 500 down to 2150.
const PaneRoom kQuarter{2985, 2400, {250, 650, 90, 500}};

std::vector<SeriesSegment> polyline(std::initializer_list<std::pair<double, double>> points) {
    std::vector<SeriesSegment> out;
    for (auto p = points.begin(); std::next(p) != points.end(); ++p) {
        const auto q = std::next(p);
        out.push_back({0, p->first, p->second, q->first, q->second});
    }
    return out;
}

} // namespace

// The one-line legend (1000 twips of text) in its own place at the top left, then the plot's
// other corners at its insets (50 across, 100 down); the series shapes that cross each.
TEST(PaneTexts, TheLegendTakesTheFirstCornerTheSeriesLeavesClear) {
    const TwipRect own = lineLegendBox(QString(10, u'x'), 700, 600, width, 200);
    ASSERT_EQ(own, (TwipRect{700, 600, 2000, 890}));
    const std::vector<TwipRect> corners = otherCorners(own, kQuarter);
    ASSERT_EQ(corners, (std::vector<TwipRect>{{700, 1760, 2000, 2050}, {1535, 600, 2835, 890},
                                               {1535, 1760, 2835, 2050}}));
    std::vector<TwipRect> candidates{own};
    candidates.insert(candidates.end(), corners.begin(), corners.end());
    struct Case {
        const char* what;
        std::vector<std::vector<SeriesSegment>> series;
        std::optional<size_t> place;
    };
    const Case cases[] = {
        {"no series: its own place", {}, 0},
        {"low along the plot: its own place", {polyline({{650, 1900}, {2885, 1950}})}, 0},
        {"high along the plot: the bottom left", {polyline({{650, 700}, {2885, 720}})}, 1},
        {"a spike on the left: the top right",
         {polyline({{650, 2100}, {700, 2100}, {1200, 650}, {1700, 2100}, {2885, 2100}})}, 2},
        {"high, and a second series low on the left: the bottom right",
         {polyline({{650, 700}, {2885, 700}}), polyline({{650, 1900}, {1200, 1900}})}, 3},
        {"high and low along the plot: no corner", {polyline({{650, 700}, {2885, 700}}),
                                                    polyline({{650, 1900}, {2885, 1900}})}, std::nullopt},
        {"a pixel below the box: crossed", {polyline({{650, 910}, {2885, 910}})}, 1},
        {"three pixels below the box: clear", {polyline({{650, 935}, {2885, 935}})}, 0},
        {"a short piece wholly inside the box", {polyline({{800, 700}, {900, 750}})}, 1},
        {"a break in the line where the box stands", {{{0, 650, 700, 660, 700}, {0, 2060, 700, 2885, 700}}}, 0},
        {"a steep piece through the box's corner", {polyline({{1900, 1000}, {2100, 500}})}, 1},
        {"a steep piece passing the box's corner", {polyline({{2010, 1000}, {2210, 500}})}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawnSeries series;
        for (const auto& s : c.series)
            series.emplace_back(s);
        EXPECT_EQ(firstUncrossed(candidates, series), c.place);
    }
}

// The corners a box is mirrored into keep its insets from the frame, the nearer of the two where
// they differ, and never touch the frame.
TEST(PaneTexts, OtherCornersKeepTheInsets) {
    struct Case {
        const char* what;
        TwipRect own;
        std::vector<TwipRect> corners;
    };
    const Case cases[] = {
        {"a line at the top right, 100 in from the frame", {2000, 600, 2785, 800},
         {{2000, 1850, 2785, 2050}, {750, 600, 1535, 800}, {750, 1850, 1535, 2050}}},
        {"a box on the frame moves a pixel clear of it", {650, 500, 1000, 700},
         {{650, 1935, 1000, 2135}, {2520, 500, 2870, 700}, {2520, 1935, 2870, 2135}}},
        {"a box at the bottom left", {700, 1800, 1200, 2050},
         {{700, 600, 1200, 850}, {2335, 1800, 2835, 2050}, {2335, 600, 2835, 850}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(otherCorners(c.own, kQuarter), c.corners);
    }
}

// Where a legend or a text over the plot may go: only corners where it fits whole, beside what is
// taken, and for a text only its own row and forms as long as the one its own place shows or
// longer.
TEST(PaneTexts, CornersHoldTheWholeTextBesideWhatIsTaken) {
    const TwipRect legend = lineLegendBox(QString(10, u'x'), 700, 600, width, 200);
    const TwipRect headLine{2000, 600, 2785, 800};
    EXPECT_EQ(lineLegendCorners(legend, kQuarter, {headLine}),
              (std::vector<TwipRect>{{700, 1760, 2000, 2050}, {1535, 1760, 2835, 2050}}));
    EXPECT_EQ(lineLegendCorners(legend, kQuarter, {}).size(), 3u);

    // An information line at the top right (align 2, 200 from the right edge) keeps its row: it
    // may go to the top left, not where the legend stands.
    const PaneText line = text({QStringLiteral("当前:1.2345"), QStringLiteral("1.2345")}, 2, 600, 200);
    const std::optional<TextPlace> own = fitPaneText(line, kQuarter, {});
    ASSERT_TRUE(own);
    ASSERT_EQ(own->form, 0);
    ASSERT_TRUE(own->inPlot);
    const std::vector<TextPlace> left = textCorners(line, *own, kQuarter, {});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].form, 0);
    EXPECT_TRUE(left[0].inPlot);
    EXPECT_EQ(left[0].align, 0);
    EXPECT_EQ(left[0].ink, (TwipRect{750, 600, 1650, 800}));
    EXPECT_TRUE(textCorners(line, *own, kQuarter, {legend}).empty());
    // Its shorter form shown in its own place (beside a taken box): the whole form or that one,
    // never one stepped past the box.
    const std::vector<TwipRect> taken{{1700, 600, 1870, 800}};
    const std::optional<TextPlace> shortened = fitPaneText(line, kQuarter, taken);
    ASSERT_TRUE(shortened);
    ASSERT_EQ(shortened->form, 1);
    std::vector<qsizetype> forms;
    for (const TextPlace& p : textCorners(line, *shortened, kQuarter, taken))
        forms.push_back(p.form);
    EXPECT_EQ(forms, (std::vector<qsizetype>{0, 1}));
    EXPECT_TRUE(textCorners(line, *shortened, kQuarter, {{1000, 600, 1200, 800}}).empty());
}
