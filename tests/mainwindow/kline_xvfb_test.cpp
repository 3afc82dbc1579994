// The K-line tab as a user reaches it, on a real display (run under xvfb-run and tools/withwm.sh)
// against the simulated service: the mouse and the keyboard go through the X server (xdotool) to
// the window the window manager shows. A click on the tab's place on the tab strip, a click on
// the chart for the keys, the plus and minus keys and buttons, the period buttons, and the
// crosshair with its data window. Pictures: <build dir>/gallery/program/
//   kline_daily.png            the tab as the click on it shows it: daily bars
//   kline_15min_crosshair.png  the screen with 15-minute bars, crosshair mode and the data window
//   kline_weekly.png           weekly bars, crosshair mode still on
//   kline_slow_switch_waiting.png, kline_slow_switch_done.png  a switch of instrument while the
//                              year history is slow, during the wait and after
//   kline_tab_800x600.png, kline_tab_640x480.png  the tab in the smaller windows
#include "charts/kline.h"
#include "charts/klinebars.h"
#include "mainwindow/mainform.h"
#include "platform/eventwait.h"
#include "platform/forms.h"
#include "platform/surface.h"
#include "state/quotetables.h"
#include "tests/mainwindow/mainondisplay.h"
#include "tests/support/childprogram.h"
#include "tests/support/forms.h"
#include "widgets/tabstrip/docktabcontrol.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

class KlineOnDisplay : public MainOnDisplay {
protected:
    KlineOnDisplay() : MainOnDisplay(QStringLiteral("KLINE")) {}

    // The main window's X window, for xdotool.
    [[nodiscard]] QString window() const { return QString::number(Main().winId()); }

    // A left click at a point of a widget of the main window, through the X server.
    void clickOn(QWidget* w, QPoint at) const {
        desktop::clickIn(window(), w->mapTo(&Main(), at));
        platform::pauseMs(150);
    }
    void clickOn(QWidget* w) const { clickOn(w, w->rect().center()); }

    // The important broadcasts of the day stand in boxes in the middle of the screen, over the
    // chart: the user closes each with Esc.
    static void dismissBoxes() {
        for (Msgform* box : openBoxes()) {
            desktop::press(QString::number(box->winId()), QStringLiteral("Escape"));
            EXPECT_TRUE(waitUntil([&] { return !openBoxes().contains(box); }, 3000))
                << "Esc did not close " << box->windowTitle().toStdString();
        }
    }

    // Keys typed on the keyboard into the main window ("Down", "plus", "KP_Subtract").
    void type(const QString& keys) const {
        desktop::press(window(), keys);
        platform::pauseMs(150);
    }
};

} // namespace

TEST_F(KlineOnDisplay, PeriodsKeysAndCrosshairOnTheKlineTab) {
    MainForm& main = loginToMain();
    ASSERT_TRUE(service && MainStarted);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitUntil([] { return ProdCount > 0; }, 10000));
    platform::pauseMs(500);
    dismissBoxes();

    // The K-line tab, clicked where the tab strip's layout puts it.
    ASSERT_EQ(main.Maintab->Tabs().Item(3).Caption(), QStringLiteral("K线图 "));
    const tabstrip::LayoutResult& strip = main.Maintab->layout();
    ASSERT_GE(strip.paintedCount, 3);
    const tabstrip::Rect tab = strip.painted[2];
    ASSERT_GT(tab.width(), 0);
    clickOn(main.Maintab, QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
    ASSERT_TRUE(waitUntil([] { return CurTab == 3; }, 5000))
        << "the click on the tab did not select it";
    auto* klines = main.findChild<Kline*>(QStringLiteral("Klines"));
    ASSERT_NE(klines, nullptr);
    ASSERT_TRUE(waitUntil([&] { return klines->isVisible() && klines->dataReady(); }, 10000));
    EXPECT_GT(klines->width(), 600);
    EXPECT_EQ(klines->Label6.Caption, QStringLiteral("日线图"));
    // A year of history: the default number of daily bars.
    const qsizetype daily = klines->bars().size();
    ASSERT_EQ(daily, kBarCountDefault + 1);

    // The button bar stands centred over the chart by the width its buttons take here.
    const QWidget* bar = main.Frame4;
    const int leftMargin = bar->x();
    const int rightMargin = bar->parentWidget()->width() - (bar->x() + bar->width());
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << leftMargin << ' ' << rightMargin;
    EXPECT_GE(bar->width(), bar->minimumWidth());
    savePicture(main.grab().toImage(), QStringLiteral("kline_daily.png"));

    // A click on the chart gives it the keyboard; a plain click leaves no crosshair behind.
    dismissBoxes();
    clickOn(klines);
    ASSERT_TRUE(waitUntil([&] { return klines->hasFocus(); }, 3000))
        << "the click did not give the chart the keys";
    EXPECT_FALSE(klines->Linex.Visible);

    // Fewer bars and more, five at a time, from the arrows, the "-" and "+" keys of the main
    // keyboard and of the numeric pad, and the "－" and "＋" buttons.
    const auto barsBecome = [&](qsizetype n) {
        return waitUntil([&] { return klines->bars().size() == n; }, 3000);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        qsizetype bars;
    } steps[] = {
        {"Down", [&] { type(QStringLiteral("Down")); }, daily - 5},
        {"Up", [&] { type(QStringLiteral("Up")); }, daily},
        {"minus", [&] { type(QStringLiteral("minus")); }, daily - 5},
        {"plus", [&] { type(QStringLiteral("plus")); }, daily},
        {"KP_Subtract", [&] { type(QStringLiteral("KP_Subtract")); }, daily - 5},
        {"KP_Add", [&] { type(QStringLiteral("KP_Add")); }, daily},
        {"the － button", [&] { clickOn(main.findChild<QPushButton*>(QStringLiteral("Kjian"))); },
         daily - 5},
        {"the ＋ button", [&] { clickOn(main.findChild<QPushButton*>(QStringLiteral("Kjia"))); },
         daily},
        {"the ＋ button again",
         [&] { clickOn(main.findChild<QPushButton*>(QStringLiteral("Kjia"))); }, daily + 5},
        {"Down after it", [&] { type(QStringLiteral("Down")); }, daily},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_TRUE(barsBecome(s.bars))
            << s.what << ": " << klines->bars().size() << " bars, not " << s.bars;
    }
    EXPECT_TRUE(klines->hasFocus()) << "the buttons took the keyboard from the chart";

    // The 15-minute button: the keys no longer change the number of bars.
    auto* fifteen = main.findChild<QRadioButton*>(QStringLiteral("kOptions4"));
    ASSERT_NE(fifteen, nullptr);
    clickOn(fifteen, QPoint(8, fifteen->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return klines->Label6.Caption == QStringLiteral("15分钟图"); }, 5000));
    EXPECT_EQ(klines->bars().size(), 192);
    type(QStringLiteral("Down"));
    EXPECT_EQ(klines->bars().size(), 192);

    // Crosshair mode: a double click opens the data window, the mouse moved without a button
    // carries the crosshair and fills the window with the bar under it. The control's events
    // come in the order a double click gives them: the second press raises DblClick only.
    QStringList events;
    const QObject listening; // the connections end with this test, before the control does
    const auto button = [&events](const char* name) {
        return [&events, name](int16_t b, int16_t, float, float) {
            events << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(b);
        };
    };
    QObject::connect(klines, &Kline::MouseDown, &listening, button("MouseDown"));
    QObject::connect(klines, &Kline::MouseUp, &listening, button("MouseUp"));
    QObject::connect(klines, &Kline::Click, &listening,
                     [&events] { events << QStringLiteral("Click"); });
    QObject::connect(klines, &Kline::DblClick, &listening,
                     [&events] { events << QStringLiteral("DblClick"); });
    const QPoint at = klines->mapTo(&main, QPoint(klines->width() / 3, klines->height() / 2));
    desktop::tool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window(),
                   QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                   QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                   QStringLiteral("80"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil(
        [] { return platform::isLoaded<KlineForms>() && Klineforms().isVisible(); }, 3000))
        << "the double click did not open the data window";
    EXPECT_TRUE(klines->crossOn());
    // Under the window manager the data window stays off the chart's head rows.
    const QRect heads(klines->mapToGlobal(QPoint(0, 0)),
                      QSize(klines->width(),
                            static_cast<int>(std::ceil((klines->Label1s[0].Top + klines->Label1s[0].Height) / 15))));
    platform::pauseMs(300); // the window manager has framed and placed it
    EXPECT_FALSE(Klineforms().frameGeometry().intersects(heads))
        << "the data window covers the head rows";
    EXPECT_EQ(events.join(u", "),
              QStringLiteral("MouseDown 1, MouseUp 1, Click, DblClick, MouseUp 1"));
    const QPoint moved = at + QPoint(40, -30);
    desktop::tool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window(),
                   QString::number(moved.x()), QString::number(moved.y())});
    const double movedX = klines->mapFrom(&main, moved).x() * 15.0;
    ASSERT_TRUE(waitUntil([&] { return std::abs(klines->Liney.X1 - movedX) < 1; }, 3000))
        << "the crosshair did not follow the mouse: " << klines->Liney.X1 << " twips, not "
        << movedX;
    EXPECT_TRUE(klines->Linex.Visible);
    EXPECT_TRUE(klines->Labely.Visible);
    EXPECT_EQ(Klineforms().klfLabels[15]->text(),
              klines->bars()[klines->curBar()].section(u',', 0, 0));
    platform::pauseMs(200);
    savePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                QStringLiteral("kline_15min_crosshair.png"));

    // The weekly button; then a double click ends crosshair mode and closes the data window.
    auto* weekly = main.findChild<QRadioButton*>(QStringLiteral("kOptions1"));
    ASSERT_NE(weekly, nullptr);
    clickOn(weekly, QPoint(8, weekly->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return klines->Label6.Caption == QStringLiteral("周线图"); }, 5000));
    // The crosshair mode held through the change shows the weekly chart's figures: a week's
    // date, a price inside the new axis, and the same week in the data window.
    const auto weekDate = [klines](const QString& date) {
        return std::any_of(klines->bars().begin(), klines->bars().end(),
                           [&date](const QString& b) { return !b.isEmpty() && b.section(u',', 0, 0) == date; });
    };
    EXPECT_TRUE(klines->Labelb.Visible && weekDate(klines->Labelb.Caption)) << klines->Labelb.Caption.toStdString();
    EXPECT_TRUE(weekDate(Klineforms().klfLabels[15]->text())) << Klineforms().klfLabels[15]->text().toStdString();
    if (klines->Labelx.Visible) {
        EXPECT_GE(klines->Labelx.Caption.toDouble(), klines->layout().priceMin);
        EXPECT_LE(klines->Labelx.Caption.toDouble(), klines->layout().priceMax);
    }
    platform::pauseMs(200);
    savePicture(main.grab().toImage(), QStringLiteral("kline_weekly.png"));
    desktop::tool(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window(),
                   QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                   QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                   QStringLiteral("80"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([] { return !platform::isLoaded<KlineForms>(); }, 3000));
    EXPECT_FALSE(klines->crossOn());
}

// The year history slow: presses on the short list switch the K-line tab while a history is on
// its way: one switch; a second switch, a second later, to another slow history; a switch back,
// a second later, to the instrument shown. Whatever the chart shows is one instrument whole (its
// name, its candles, its close in the head), never one's name over another's prices; a history
// that comes for an instrument no longer chosen is never drawn, and the status line keeps
// "加载月数据.." while the chosen instrument's history is on its way. At the end the instrument
// chosen last, whole. Pictures: kline_slow_switch_waiting.png (the first row, during the wait),
// kline_slow_switch_done.png.
TEST_F(KlineOnDisplay, SlowHistorySwitchShowsOneInstrumentAtATime) {
    MainForm& main = memberToMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitUntil([] { return ProdCount > 0; }, 10000));
    const auto indexOf = [](const QString& name) {
        for (int i = 0; i < ProdCount; ++i)
            if (ProdName[i] == name)
                return i;
        return -1;
    };
    platform::pauseMs(500);
    dismissBoxes();
    auto* klines = main.findChild<Kline*>(QStringLiteral("Klines"));
    ASSERT_NE(klines, nullptr);
    main.Maintab->Tabs().Item(3).setSelected(true);
    const auto pressOn = [&](int prod) {
        clickOn(main.shortLines[prod].BLabels, QPoint(4, main.shortLines[prod].BLabels->height() / 2));
    };

    // The head's close and the last candle's close of one instrument lie close together; the
    // instruments' prices lie some four times apart or more.
    const auto oneInstrument = [&]() -> ::testing::AssertionResult {
        const QStringList& bars = klines->bars();
        const double close = bars[LastRealBar(bars)].section(u',', 2, 2).toDouble();
        const double head = klines->cShou.Caption.toDouble();
        if (close > 0 && head > close * 0.8 && head < close * 1.25)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << klines->Label5.Caption.toStdString() << ": close " << head
                                             << " in the head, " << close << " on the candles";
    };

    struct Row {
        const char* what;
        QString from;  // shown before, its history at hand
        QString first; // pressed first, its history slow
        QString then;  // pressed a second later, or none
    };
    const Row rows[] = {
        {"one switch", QStringLiteral("人民币账户白银"), QStringLiteral("美元账户白银"), QString()},
        {"a second switch to another slow history", QStringLiteral("美元账户白银"), QStringLiteral("黄金T+D"),
         QStringLiteral("人民币账户铂金")},
        {"back to the instrument shown", QStringLiteral("人民币账户铂金"), QStringLiteral("美元账户铂金"),
         QStringLiteral("人民币账户铂金")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int from = indexOf(row.from);
        const int first = indexOf(row.first);
        const int then = row.then.isEmpty() ? -1 : indexOf(row.then);
        ASSERT_GE(from, 0);
        ASSERT_GE(first, 0);
        ASSERT_TRUE(row.then.isEmpty() || then >= 0);
        ASSERT_TRUE(ProdDayText[first].isEmpty()) << "the slow history was loaded before";
        const int last = then >= 0 ? then : first;
        for (const int p : {from, first, last})
            ASSERT_FALSE(main.shortLines[p].BLabels->visibleRegion().isEmpty()) << ProdName[p].toStdString();

        service->clearFaults();
        pressOn(from);
        ASSERT_TRUE(waitUntil([&] { return klines->dataReady() && klines->Label5.Caption == ProdName[from]; }, 15000));
        ASSERT_TRUE(oneInstrument());

        service->setFaultDelayMs(8000);
        service->setFault(QStringLiteral("*"), SimService::Endpoint::Year, SimService::Fault::Delay);
        // The press's handler waits for the history inside itself: the screen is read, and the
        // second press made, by timers, as the window repaints during that wait.
        bool pictured = &row != &rows[0];
        int waited = 0;
        bool pressed = false;
        bool sawLoading = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            pressed = pressed || CurProd != from;
            sawLoading = sawLoading || main.Nextupti->text() == QStringLiteral("加载月数据..");
            if (!pressed || klines->Label5.Caption == ProdName[last])
                return;
            EXPECT_EQ(klines->Label5.Caption, ProdName[from]) << "after " << waited << " ms";
            EXPECT_TRUE(oneInstrument()) << "after " << waited << " ms";
            EXPECT_EQ(main.Nextupti->text(), QStringLiteral("加载月数据..")) << "after " << waited << " ms";
            if (waited >= 5000 && !pictured) {
                savePicture(main.grab().toImage(), QStringLiteral("kline_slow_switch_waiting.png"));
                pictured = true;
            }
            waited += look.interval();
        });
        look.start(250);
        QTimer second;
        second.setSingleShot(true);
        if (then >= 0) {
            QObject::connect(&second, &QTimer::timeout, [&] { pressOn(then); });
            second.start(1000);
        }
        pressOn(first);
        // Done once the instrument chosen last shows and no history is on its way any more.
        ASSERT_TRUE(waitUntil(
            [&] {
                return sawLoading && !second.isActive() && CurProd == last &&
                       klines->Label5.Caption == ProdName[last] &&
                       main.Nextupti->text() != QStringLiteral("加载月数据..");
            },
            30000));
        look.stop();
        if (last != from) {
            EXPECT_GT(waited, 0) << "the screen was never read while the history waited";
        }
        EXPECT_TRUE(pictured);
        EXPECT_TRUE(oneInstrument());
        service->clearFaults();
        platform::pauseMs(300);
        EXPECT_EQ(klines->Label5.Caption, ProdName[last]);
        EXPECT_TRUE(oneInstrument());
    }
    savePicture(main.grab().toImage(), QStringLiteral("kline_slow_switch_done.png"));
}

// The K-line tab in the smaller windows, down to the smallest (640x480): every control of the
// option bar lies whole inside the window, where a click reaches it, the head's texts end inside
// the chart above its plot, and a click on the 5-minute button (the last period) works.
// Pictures: kline_tab_800x600.png, kline_tab_640x480.png.
TEST_F(KlineOnDisplay, SmallWindowsKeepEveryControlAndTextWhole) {
    MainForm& main = loginToMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitUntil([] { return ProdCount > 0; }, 10000));
    platform::pauseMs(500);
    dismissBoxes();
    main.Maintab->Tabs().Item(3).setSelected(true);
    auto* klines = main.findChild<Kline*>(QStringLiteral("Klines"));
    ASSERT_NE(klines, nullptr);
    for (const QSize size : {QSize(800, 600), QSize(640, 480)}) {
        SCOPED_TRACE(testing::Message() << size.width() << 'x' << size.height());
        main.resize(size);
        ASSERT_TRUE(waitUntil([&] { return main.size() == size && klines->dataReady(); }, 5000));
        platform::pauseMs(300);
        dismissBoxes();
        for (const QWidget* w : main.Frame4->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect at(w->mapTo(&main, QPoint(0, 0)), w->size());
            EXPECT_TRUE(main.rect().contains(at)) << w->objectName().toStdString() << " lies outside the window";
        }
        const double W = klines->width() * 15.0;
        for (const ChartLabel* l : {&klines->Label5, &klines->Label6, &klines->cShou, &klines->cZD}) {
            if (!l->Visible)
                continue;
            EXPECT_LE(l->Left + platform::textWidthTwips(l->Font, l->Caption), W) << l->Caption.toStdString();
            EXPECT_LE(l->Top + l->Height, kKMarginTop) << l->Caption.toStdString();
        }
        EXPECT_TRUE(klines->Label5.Visible && klines->cShou.Visible);
        savePicture(main.grab().toImage(),
                    QStringLiteral("kline_tab_%1x%2.png").arg(size.width()).arg(size.height()));
        auto* five = main.findChild<QRadioButton*>(QStringLiteral("kOptions5"));
        ASSERT_NE(five, nullptr);
        clickOn(five, QPoint(8, five->height() / 2));
        EXPECT_TRUE(waitUntil([&] { return klines->Label6.Caption == QStringLiteral("5分钟图"); }, 5000));
        auto* daily = main.findChild<QRadioButton*>(QStringLiteral("kOptions0"));
        clickOn(daily, QPoint(8, daily->height() / 2));
        EXPECT_TRUE(waitUntil([&] { return klines->Label6.Caption == QStringLiteral("日线图"); }, 5000));
    }
}

// Each intraday period chosen for an instrument never shown on the intraday tab, whose three-day
// series are not loaded yet: right after the switch from the daily chart, and as the switch itself
// while that period is up. The chart shows that instrument's bars of that period, never the chart
// before. Picture: kline_intraday_switch.png (the last row).
TEST_F(KlineOnDisplay, IntradayPeriodsOfAnInstrumentWithoutSeriesShowItsOwnBars) {
    MainForm& main = memberToMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitUntil([] { return ProdCount > 0; }, 10000));
    platform::pauseMs(500);
    dismissBoxes();
    auto* klines = main.findChild<Kline*>(QStringLiteral("Klines"));
    ASSERT_NE(klines, nullptr);
    main.Maintab->Tabs().Item(3).setSelected(true);
    ASSERT_TRUE(waitUntil([&] { return klines->dataReady() && klines->Label5.Caption == ProdName[CurProd]; }, 15000));

    const auto choose = [&](int period) {
        auto* o = main.findChild<QRadioButton*>(QStringLiteral("kOptions%1").arg(period));
        ASSERT_NE(o, nullptr);
        clickOn(o, QPoint(8, o->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return klines->Label6.Caption == kOptionCaptions()[period]; }, 15000));
    };
    // An instrument on the short list whose series are not loaded and whose prices lie apart from
    // those of the instrument shown, so the chart before cannot pass for its chart.
    const auto unloaded = [&]() {
        const float shown = ProdPrice[CurProd][0];
        for (int p = 0; p < ProdCount && p < static_cast<int>(main.shortLines.size()); ++p) {
            const float price = ProdPrice[p][0];
            if (p != CurProd && ProdSeries[p][0].isEmpty() && price > 0 && (price > shown * 1.5f || price < shown / 1.5f) &&
                !main.shortLines[p].BLabels->visibleRegion().isEmpty())
                return p;
        }
        return -1;
    };
    struct Row {
        int period;
        bool switchOnPeriod; // the switch made with the period up, not from the daily chart
    };
    const Row rows[] = {{2, false}, {3, false}, {4, false}, {5, false}, {5, true}, {2, true}};
    for (const Row& row : rows) {
        const QString caption = kOptionCaptions()[row.period];
        SCOPED_TRACE(caption.toStdString() + (row.switchOnPeriod ? ", switched on it" : ", chosen after the switch"));
        const int p = unloaded();
        ASSERT_GE(p, 0) << "no instrument left to switch to";
        choose(row.switchOnPeriod ? row.period : 0);
        const auto pressOn = [&] {
            clickOn(main.shortLines[p].BLabels, QPoint(4, main.shortLines[p].BLabels->height() / 2));
        };
        pressOn();
        ASSERT_TRUE(waitUntil([&] { return CurProd == p; }, 5000));
        if (!row.switchOnPeriod)
            choose(row.period);
        ASSERT_TRUE(waitUntil(
            [&] { return klines->Label5.Caption == ProdName[p] && klines->Label6.Caption == caption; }, 15000))
            << klines->Label5.Caption.toStdString() << ' ' << klines->Label6.Caption.toStdString();
        EXPECT_FALSE(ProdSeries[p][0].isEmpty());
        const QStringList& bars = klines->bars();
        ASSERT_EQ(bars.size(), intradayBucketCount(static_cast<int16_t>(row.period)));
        const QString last = bars[LastRealBar(bars)];
        const double close = last.section(u',', 2, 2).toDouble();
        const double price = ProdPrice[p][0];
        EXPECT_TRUE(close > price * 0.8 && close < price * 1.25)
            << ProdName[p].toStdString() << " at " << price << " over candles closing at " << close;
        EXPECT_TRUE(last.section(u',', 0, 0).contains(u':')) << "not an intraday bar: " << last.toStdString();
    }
    platform::pauseMs(300);
    savePicture(main.grab().toImage(), QStringLiteral("kline_intraday_switch.png"));
}
