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
