#include "charts/klinefeed.h"

#include "charts/kline.h"
#include "charts/klinebars.h"
#include "platform/surface.h"
#include "state/quotetables.h"
#include "state/usersettings.h"
#include "tests/support/programfolder.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <utility>

namespace {

// Daily rows around base: opens and closes from base to base + 6, highs base + 9, lows base - 5.
QString history(int n, const QDate& newest, int base = 400) {
    QStringList rows;
    QDate d = newest;
    for (int k = 0; rows.size() < n; d = d.addDays(-1)) {
        if (d.dayOfWeek() > 5)
            continue;
        rows << QStringLiteral("%1,%2,%3,%4,%5")
                    .arg(d.toString(QStringLiteral("yyyy-MM-dd")))
                    .arg(base + k % 7)
                    .arg(base + 1 + k % 5)
                    .arg(base + 9)
                    .arg(base - 5);
        ++k;
    }
    return rows.join(u'|');
}

// The feed logs what goes wrong in a redraw: into a program folder of the test's own.
class KlineFeedTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        clearQuoteTables();
        CurProd = 0;
        frame = std::make_unique<QWidget>();
        tab = std::make_unique<QWidget>();
        panel = buildKlinePanel(frame.get(), tab.get());
        panel.Klines->resize(807, 454);
        host.today = [] { return QDate(2026, 12, 10); };
        host.loadLine = [this](int16_t prod) {
            ++loadLines;
            if (slowHistory)
                slowHistory(prod);
        };
        host.loadData = [this] {
            ++loads;
            // The load's own tail draws the charts again while it is still active.
            active = true;
            feed->RefreshK();
            active = false;
        };
        host.loadDataActive = [this] { return active; };
        // The loader takes one instrument at a time: a nested call while it waits returns at once.
        host.loadAllData = [this](int16_t prod) {
            if (intradayBusy)
                return;
            ++intradayLoads;
            intradayBusy = true;
            if (intradayLoad)
                intradayLoad(prod);
            intradayBusy = false;
        };
        feed = std::make_unique<KlineFeed>(panel, host);
    }
    void TearDown() override {
        clearQuoteTables();
        ProgramFolderTest::TearDown();
    }

    std::unique_ptr<QWidget> frame, tab;
    KlinePanel panel;
    KlineHost host;
    std::unique_ptr<KlineFeed> feed;
    int loads = 0;
    int loadLines = 0;
    bool active = false;
    std::function<void(int16_t)> slowHistory; // the history's load, when the test stands in for it
    int intradayLoads = 0;
    bool intradayBusy = false;
    std::function<void(int16_t)> intradayLoad; // the three-day series' load; none leaves them empty
};

// Three days of 2-minute prices between base and base + 8, today's priced up to slot 300.
void storeThreeDays(int prod, int base) {
    for (int d = 0; d < 3; ++d) {
        QStringList items;
        for (int i = 0; i < 720; ++i)
            items << QString::number(d > 0 || i < 300 ? base + i % 9 : 0);
        ProdSeries[prod][d] = items.join(u',');
        ProdSeriesDate[prod][d] = QDateTime(QDate(2026, 12, 10 - d), QTime(6, 0));
    }
}

// True when no record holds a bar and the picture is one colour throughout.
::testing::AssertionResult blank(Kline& k) {
    for (const QString& r : k.bars())
        if (!r.isEmpty())
            return ::testing::AssertionFailure() << "a bar stays: " << r.toStdString();
    const QImage picture = k.surface().picture();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != picture.pixel(0, 0))
                return ::testing::AssertionFailure() << "something is drawn at " << x << ',' << y;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(KlineFeedTest, NoSnapshotLoadsOnceAndNeverFromInsideTheLoad) {
    feed->RefreshK();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loadLines, 2); // once by the outer call, once by the load's own redraw
    EXPECT_EQ(feed->KBarCount, 90);
    EXPECT_FALSE(panel.Klines->dataReady());
}

TEST_F(KlineFeedTest, DailyBarsWithTodaysRowPatchedAndTheCountLowered) {
    ProdName[0] = QStringLiteral("美元黄金");
    ProdPrice[0][0] = 420.5f;
    ProdHigh[0] = 421;
    ProdLow[0] = 0;
    ProdDayText[0] = history(50, QDate(2026, 12, 10));
    feed->RefreshK();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(feed->KBarCount, 49);
    const QStringList bars = feed->lastBars().split(u'|');
    ASSERT_EQ(bars.size(), 50);
    EXPECT_EQ(bars.last(), QStringLiteral("2026-12-10,400,420.5,421,395"));
    EXPECT_TRUE(panel.Klines->dataReady());
    EXPECT_EQ(panel.Klines->Label5.Caption, QStringLiteral("美元黄金"));
    // "＋" raises the count again; on the 30-minute period it does nothing.
    panel.Kjia->click();
    EXPECT_EQ(feed->KBarCount, 49); // the history is still 50 rows long
    panel.kOptions[3]->click();
    EXPECT_EQ(feed->KPeriod, 3);
    const int16_t before = feed->KBarCount;
    emit panel.Klines->PressJia();
    EXPECT_EQ(feed->KBarCount, before);
}

TEST_F(KlineFeedTest, PeriodsAndTheRmbBox) {
    ProdName[0] = QStringLiteral("美元黄金");
    ProdPrice[0][0] = 401;
    RmbRate = 6.5f;
    ProdDayText[0] = history(300, QDate(2026, 12, 9));
    QStringList today;
    for (int i = 0; i < 720; ++i)
        today << QString::number(i < 300 ? 400 + i % 9 : 0);
    ProdSeries[0][0] = today.join(u',');
    ProdSeriesDate[0][0] = QDateTime(QDate(2026, 12, 10), QTime(6, 0));
    panel.kOptions[0]->click();
    EXPECT_EQ(feed->lastBars().count(u'|'), 90);
    panel.Kjian->click();
    EXPECT_EQ(feed->lastBars().count(u'|'), 85);
    panel.kOptions[1]->click();
    EXPECT_TRUE(feed->lastBars().startsWith(QStringLiteral("2025-")));
    panel.kOptions[5]->click();
    EXPECT_EQ(feed->lastBars().count(u'|'), 287);
    EXPECT_TRUE(feed->lastBars().startsWith(QStringLiteral("2026-12-10 06:00,")));
    EXPECT_EQ(panel.Klines->Label6.Caption, QStringLiteral("5分钟图"));
    panel.KshowRmb->click();
    EXPECT_TRUE(panel.Klines->KRmb);
    EXPECT_FLOAT_EQ(panel.Klines->NowRmb, 6.5f);
    // No series for today, and its load brings none: no bar of the 5-minute chart stays under
    // the 15-minute caption.
    ProdSeries[0][0].clear();
    panel.kOptions[4]->click();
    EXPECT_EQ(intradayLoads, 1);
    EXPECT_EQ(panel.Klines->Label6.Caption, QStringLiteral("15分钟图"));
    EXPECT_EQ(panel.Klines->bars().size(), 192);
    EXPECT_TRUE(blank(*panel.Klines));
}

// An intraday period chosen for an instrument whose three-day series were never loaded (they are
// loaded for the intraday tab's instrument): they are loaded then, and the chart shows that
// instrument's bars of that period; with none to be had it shows no bars, never the chart before.
TEST_F(KlineFeedTest, IntradayPeriodOfAnotherInstrumentLoadsItsSeriesOrShowsNone) {
    enum { Gold, Silver };
    ProdName[Gold] = QStringLiteral("黄金T+D");
    ProdName[Silver] = QStringLiteral("美元账户白银");
    ProdPrice[Silver][0] = 57;
    Kline& k = *panel.Klines;
    struct Case {
        int period;
        bool served; // the service has the silver series
    };
    const Case cases[] = {{2, true},  {3, true},  {4, true},  {5, true},
                          {2, false}, {3, false}, {4, false}, {5, false}};
    for (const Case& c : cases) {
        const QString caption = kOptionCaptions()[c.period];
        SCOPED_TRACE(caption.toStdString() + (c.served ? " served" : " not served"));
        for (int d = 0; d < 3; ++d)
            ProdSeries[Silver][d].clear();
        ProdDayText[Gold] = history(120, QDate(2026, 12, 10), 950);
        ProdDayText[Silver] = history(120, QDate(2026, 12, 10), 55);
        CurProd = Gold;
        panel.kOptions[0]->click();
        ASSERT_EQ(k.Label5.Caption, ProdName[Gold]);
        ASSERT_EQ(k.bars().size(), 91);

        intradayLoads = 0;
        intradayLoad = [&](int16_t prod) {
            // A redraw while the series are on their way (a pushed quote) loads nothing more.
            feed->RefreshK();
            if (c.served && prod == Silver)
                storeThreeDays(Silver, 55);
        };
        CurProd = Silver;
        panel.kOptions[c.period]->click();
        EXPECT_EQ(intradayLoads, 1);
        EXPECT_EQ(k.Label5.Caption, ProdName[Silver]);
        EXPECT_EQ(k.Label6.Caption, caption);
        EXPECT_EQ(feed->shownProd(), Silver);
        ASSERT_EQ(k.bars().size(), intradayBucketCount(static_cast<int16_t>(c.period)));
        if (c.served) {
            const QString last = k.bars()[LastRealBar(k.bars())];
            EXPECT_GE(last.section(u',', 2, 2).toDouble(), 55) << last.toStdString();
            EXPECT_LE(last.section(u',', 2, 2).toDouble(), 63) << last.toStdString();
            EXPECT_TRUE(last.startsWith(QStringLiteral("2026-12-10 "))) << last.toStdString();
        } else {
            EXPECT_TRUE(blank(k));
            // Nor do the averages' labels keep the daily chart's values.
            for (size_t i = 0; i < kMaPeriods.size(); ++i)
                EXPECT_EQ(k.Label1s[i].Caption, maResetText(kMaPeriods[i])) << kMaPeriods[i];
        }
        intradayLoad = nullptr;
    }
}

// The user switches on while the series are on their way: the chart shows what is chosen when
// the load ends, each instrument's bars under its own name.
TEST_F(KlineFeedTest, ChoicesMadeWhileTheSeriesLoadAreDrawnAsTheyStand) {
    enum { Gold, Silver, Platinum };
    const QString names[] = {QStringLiteral("黄金T+D"), QStringLiteral("美元账户白银"),
                             QStringLiteral("人民币账户铂金")};
    const int base[] = {950, 55, 240};
    struct Case {
        const char* what;
        int prod;   // chosen during the load
        int period; // chosen during the load
        int loads;  // series loads in all
    };
    const Case cases[] = {
        {"another instrument", Platinum, 3, 2},
        {"the daily period", Silver, 0, 1},
        {"another intraday period", Silver, 5, 1},
    };
    Kline& k = *panel.Klines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQuoteTables();
        for (int p : {Gold, Silver, Platinum}) {
            ProdName[p] = names[p];
            ProdDayText[p] = history(120, QDate(2026, 12, 10), base[p]);
        }
        CurProd = Gold;
        panel.kOptions[0]->click();
        intradayLoads = 0;
        bool chosen = false;
        intradayLoad = [&](int16_t prod) {
            if (!std::exchange(chosen, true)) {
                CurProd = static_cast<int16_t>(c.prod);
                panel.kOptions[c.period]->click();
            }
            storeThreeDays(prod, base[prod]);
        };
        CurProd = Silver;
        panel.kOptions[2]->click();
        intradayLoad = nullptr;
        EXPECT_EQ(intradayLoads, c.loads);
        EXPECT_EQ(k.Label5.Caption, ProdName[c.prod]);
        EXPECT_EQ(k.Label6.Caption, kOptionCaptions()[c.period]);
        const QString last = k.bars()[LastRealBar(k.bars())];
        EXPECT_GE(last.section(u',', 2, 2).toDouble(), base[c.prod]) << last.toStdString();
        EXPECT_LE(last.section(u',', 2, 2).toDouble(), base[c.prod] + 9) << last.toStdString();
    }
}

TEST_F(KlineFeedTest, MalformedHistoryIsLoggedNotThrown) {
    ProdName[0] = QStringLiteral("美元黄金");
    ProdDayText[0] = QStringLiteral("2026-11-09,1|2026-11-06,1,2,3,1");
    feed->KPeriod = 1;
    EXPECT_NO_THROW(feed->RefreshK());
    EXPECT_TRUE(feed->lastBars().isEmpty());
}

// After a switch of instrument the head's read-outs of the new one wait for its bars: while its
// history is on its way the chart shows the instrument it shows whole, name, prices and candles.
TEST_F(KlineFeedTest, HeadReadOutsWaitForTheBarsOfTheirInstrument) {
    ProdName[0] = QStringLiteral("黄金T+D");
    ProdName[1] = QStringLiteral("美元账户白银");
    ProdDayText[0] = history(120, QDate(2026, 12, 10));
    feed->setCaption(0, QStringLiteral("0,409,395,401,+1.00,-"));
    feed->RefreshK();
    Kline& k = *panel.Klines;
    ASSERT_TRUE(k.dataReady());
    EXPECT_EQ(feed->shownProd(), 0);
    EXPECT_EQ(k.Label5.Caption, QStringLiteral("黄金T+D"));
    EXPECT_EQ(k.cShou.Caption, QStringLiteral("401.00"));
    const QStringList goldBars = k.bars();

    CurProd = 1;
    feed->setCaption(1, QStringLiteral("0,60.1,59.2,59.828,-0.20,-"));
    feed->RefreshK(); // the history is still on its way
    EXPECT_EQ(feed->shownProd(), 0);
    EXPECT_EQ(k.Label5.Caption, QStringLiteral("黄金T+D"));
    EXPECT_EQ(k.cShou.Caption, QStringLiteral("401.00")) << "the new instrument's price over the old one's candles";
    EXPECT_EQ(k.bars(), goldBars);

    ProdDayText[1] = history(100, QDate(2026, 12, 10)).replace(QStringLiteral(",40"), QStringLiteral(",5"));
    feed->RefreshK();
    EXPECT_EQ(feed->shownProd(), 1);
    EXPECT_EQ(k.Label5.Caption, QStringLiteral("美元账户白银"));
    EXPECT_EQ(k.cShou.Caption, QStringLiteral("59.828"));
    EXPECT_NE(k.bars(), goldBars);
    // Read-outs of the instrument shown show at once.
    feed->setCaption(1, QStringLiteral("0,60.1,59.2,59.9,-0.13,-"));
    EXPECT_EQ(k.cShou.Caption, QStringLiteral("59.90"));
}

// A history on its way while the user switches on: the host's load waits for its answer and runs
// the presses made meanwhile, as the wait's event loop would. Whatever the chart shows at any
// moment is one instrument whole, the head's name, its read-outs and the candles; a history that
// comes for an instrument no longer chosen is never drawn, and the one chosen last is drawn once
// its own history has come.
TEST_F(KlineFeedTest, SwitchesWhileAHistoryLoadsShowOneInstrumentAtATime) {
    // 黄金T+D's and 人民币账户铂金's histories are slow; 美元账户白银 is shown, 美元黄金's is at hand.
    enum { Gold, Silver, Platinum, DollarGold };
    const std::array<QString, 4> names = {QStringLiteral("黄金T+D"), QStringLiteral("美元账户白银"),
                                          QStringLiteral("人民币账户铂金"), QStringLiteral("美元黄金")};
    const std::array<int, 4> base = {950, 55, 240, 420};
    const auto caption = [&](int p) { return QStringLiteral("0,%1,%2,%3,+1.00,-").arg(base[p] + 9).arg(base[p] - 5).arg(base[p] + 3); };
    struct Case {
        const char* what;
        std::vector<int> meanwhile; // pressed while 黄金T+D's history is on its way
    };
    const Case cases[] = {
        {"one switch", {}},
        {"a second switch to another slow history", {Platinum}},
        {"back to the instrument shown", {Silver}},
        {"on to an instrument whose history is at hand", {DollarGold}},
        {"on to a slow one, then to one at hand", {Platinum, DollarGold}},
        {"away and back to the one on its way", {Platinum, Gold}},
    };
    Kline& k = *panel.Klines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQuoteTables();
        for (int p = 0; p < 4; ++p)
            ProdName[p] = names[p];
        ProdDayText[Silver] = history(120, QDate(2026, 12, 10), base[Silver]);
        ProdDayText[DollarGold] = history(120, QDate(2026, 12, 10), base[DollarGold]);
        std::set<int> drawn;
        const auto oneInstrument = [&]() -> ::testing::AssertionResult {
            const int p = feed->shownProd();
            if (p < 0 || p >= 4)
                return ::testing::AssertionFailure() << "no instrument shown";
            drawn.insert(p);
            const double close = k.bars()[LastRealBar(k.bars())].section(u',', 2, 2).toDouble();
            if (k.Label5.Caption == names[p] && k.cShou.Caption == QString::number(base[p] + 3, 'f', 2) &&
                close >= base[p] && close <= base[p] + 9)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << k.Label5.Caption.toStdString() << " with the close "
                                                 << k.cShou.Caption.toStdString() << " over candles closing at " << close;
        };
        const auto press = [&](int p) {
            CurProd = static_cast<int16_t>(p);
            feed->setCaption(p, caption(p));
            feed->RefreshK();
            EXPECT_TRUE(oneInstrument()) << "after the press on " << names[p].toStdString();
        };
        press(Silver);
        ASSERT_EQ(feed->shownProd(), Silver);

        bool waiting = false;
        std::vector<int> meanwhile = c.meanwhile;
        slowHistory = [&](int16_t p) {
            if (waiting || !ProdDayText[p].isEmpty())
                return; // the loader takes one history at a time
            waiting = true;
            for (const int q : std::exchange(meanwhile, {}))
                press(q);
            EXPECT_TRUE(oneInstrument()) << "while " << names[p].toStdString() << "'s history is on its way";
            ProdDayText[p] = history(120, QDate(2026, 12, 10), base[p]);
            waiting = false;
        };
        press(Gold);
        slowHistory = nullptr;
        const int wanted = CurProd;
        EXPECT_EQ(feed->shownProd(), wanted);
        EXPECT_TRUE(oneInstrument());
        if (wanted != Gold) {
            EXPECT_EQ(drawn.count(Gold), 0u) << "a history no longer wanted was drawn";
        }
    }
}

TEST(KlineBarTest, ControlsFlowIntoRowsAndStayWhole) {
    // "范围：" kept with "＋", "－", then a caption 6 pixels off and a button.
    const std::vector<BarItem> items = {{50, 2, true}, {20, 2, false}, {30, 6, false}, {40, 2, false}};
    struct Case {
        const char* what;
        int maxWidth;
        std::vector<QPoint> at;
        QSize size;
    };
    const Case cases[] = {
        {"one row where there is room", 1000, {{2, 4}, {54, 4}, {80, 4}, {112, 4}}, {154, 28}},
        {"what does not fit starts the next row", 100, {{2, 4}, {54, 4}, {6, 28}, {38, 28}}, {80, 52}},
        {"a kept piece wider than the room stays whole on its row", 60, {{2, 4}, {54, 4}, {6, 28}, {2, 52}},
         {76, 76}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BarFlow f = flowBar(items, c.maxWidth, 24);
        EXPECT_EQ(f.at, c.at);
        EXPECT_EQ(f.size, c.size);
    }
}
