// The program's windows as one family on the desktop: the real program as a child process under
// a window manager, its windows read with xprop and xwininfo, driven with xdotool.
#include "platform/clock.h"
#include "shell/login.h"
#include "tests/support/desktopprogram.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int kPatienceMs = 30000;

QString tool(const QStringList& args) { return desktop::tool(QStringLiteral("xdotool"), args); }

// The client windows from the bottom of the stack to its top, as the window manager keeps them.
QStringList stacking() {
    const QString line = desktop::tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    for (const QString& hex : line.mid(line.indexOf(u'#') + 1).split(u',', Qt::SkipEmptyParts))
        ids << QString::number(hex.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// The window's owner on the window manager; empty without one.
QString transientFor(const QString& window) {
    const QString line = desktop::tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")});
    const qsizetype hash = line.indexOf(u'#');
    return hash < 0 ? QString() : QString::number(line.mid(hash + 1).trimmed().toULongLong(nullptr, 16));
}

bool skipsTaskbar(const QString& window) {
    return desktop::netWmState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
}

bool above(const QString& window) {
    return desktop::netWmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

// Whether window `a` stands in front of window `b` on the desktop, `order` the stacking from the
// bottom: a window above all others (_NET_WM_STATE_ABOVE) stands over every window that is not; in
// one layer, the stacking tells. (The window manager's stacking list does not always put a layer's
// windows after the lower layer's: a window kept above all may be listed under one that maps
// after it, though it is drawn over it.)
bool inFrontOf(const QString& a, const QString& b, const QStringList& order) {
    const bool aAbove = above(a);
    if (aAbove != above(b))
        return aAbove;
    return order.indexOf(a) > order.indexOf(b);
}

// The window that has the keyboard focus, as the window manager tells it: the first value of the
// root's _NET_ACTIVE_WINDOW, which some window managers (xfwm4) write with a second one after it.
QString activeWindow() {
    const QString line = desktop::tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0)
        return {};
    const QString first = line.mid(hash + 1).section(u',', 0, 0).trimmed();
    return QString::number(first.toULongLong(nullptr, 16));
}

// How much of `area` of the screen shows the colour `colour`, from 0 to 1.
double shareOf(const QImage& shot, const QRect& area, QRgb colour) {
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return area.isEmpty() ? 0.0 : static_cast<double>(hits) / (area.width() * area.height());
}

class WindowsOnTheDesktop : public DesktopProgramTest {
protected:
    explicit WindowsOnTheDesktop(SimService::Options options = {}) : DesktopProgramTest(std::move(options)) {}

    // The program with the demo login remembered; its main window once it shows quotes, with the
    // notices of the log-in still open.
    // `settings` besides the log-in; `user` and `password` another account's.
    QString start(QList<std::pair<QString, QString>> settings = {}, const QString& user = QStringLiteral("test"),
                  const QString& password = QStringLiteral("quarmelo")) {
        startRemembered(std::move(settings), user, password);
        const QString main = desktop::waitForWindow(*process, QStringLiteral("^Quillor V"), {}, kPatienceMs);
        if (main.isEmpty())
            return main;
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main); }, kPatienceMs));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !service->requestLog().filter(QStringLiteral("m=now-price")).isEmpty(); }, kPatienceMs));
        QTest::qWait(2000);
        return main;
    }

    // The titles of the program's shown windows, the tray icon among them, sorted. (The tray
    // icon and the mini window come back as new windows: their titles tell them.)
    [[nodiscard]] QStringList shown() const {
        QStringList titles;
        for (const QString& w : desktop::shownWindows(program.pid(), QStringLiteral(".*")))
            titles << desktop::windowName(w);
        titles.sort();
        return titles;
    }

    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    // The program's notices on screen once they have all come: they map one after another, and
    // the focus, which ends on the newest, must be on one of them.
    [[nodiscard]] QStringList settledNotices() const {
        const auto onScreen = [this] {
            QStringList windows = desktop::shownWindows(program.pid(), QStringLiteral("播报"));
            windows.sort();
            return windows;
        };
        QStringList notices = onScreen();
        QElapsedTimer unchanged;
        unchanged.start();
        const bool settled = QTest::qWaitFor(
            [&] {
                const QStringList now = onScreen();
                if (now != notices) {
                    notices = now;
                    unchanged.restart();
                }
                return unchanged.elapsed() >= 700 && notices.contains(activeWindow());
            },
            8000);
        EXPECT_TRUE(settled) << "the focus is elsewhere: " << activeWindow().toStdString() << ", the notices "
                             << notices.join(u' ').toStdString();
        return notices;
    }
};

// The settings dialog and the notices are owned by the main window: transient for it, above it
// after a click on it, out of the taskbar, centred on it; the mini window keeps its own state
// through a change of its stacking; the boss key hides them all and brings exactly them back.
TEST_F(WindowsOnTheDesktop, OwnedWindowsStayWithTheMainWindow) {
    const QString main = start();
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();

    // The broadcasts the service sends at log-in come as notices owned by the main window:
    // transient for it, out of the taskbar, not above other programs. They come after it and
    // have the keyboard focus, the newest on top.
    const QStringList notices = settledNotices();
    ASSERT_FALSE(notices.isEmpty()) << "no notices at log-in";
    for (const QString& box : notices) {
        EXPECT_EQ(transientFor(box), main);
        EXPECT_TRUE(skipsTaskbar(box)) << desktop::netWmState(box).join(u' ').toStdString();
        EXPECT_FALSE(above(box)) << desktop::netWmState(box).join(u' ').toStdString();
    }
    // Enter and Space press a notice's "确定"; the first Enter goes to the notice in front.
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return desktop::shownWindows(program.pid(), QStringLiteral("播报")).size() == notices.size() - 1; }, 5000))
        << "Enter right after log-in closed no notice";
    for (qsizetype i = 0; i < notices.size(); ++i)
        if (desktop::placement(notices[i]).viewable)
            desktop::press(notices[i], i % 2 == 0 ? QStringLiteral("Return") : QStringLiteral("space"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::shownWindows(program.pid(), QStringLiteral("播报")).isEmpty(); }, 5000))
        << "Enter or Space left a notice open";

    // The toolbar's "程序设置", which sits at the same place of the maximised window on every run.
    const QRect mainClient = desktop::placement(main).client;
    desktop::clickAt(mainClient.topLeft() + QPoint(105, 30));
    const QString settings = desktop::waitForWindow(*process, QStringLiteral("^程序设置"), {}, 10000);
    ASSERT_FALSE(settings.isEmpty()) << "the settings dialog did not open";
    QTest::qWait(500);
    EXPECT_EQ(transientFor(settings), main);
    EXPECT_TRUE(skipsTaskbar(settings)) << desktop::netWmState(settings).join(u' ').toStdString();
    const QRect placed = desktop::placement(settings).client;
    EXPECT_LE((placed.center() - mainClient.center()).manhattanLength(), 60)
        << "not centred on the main window: " << placed.x() << "," << placed.y();

    // A click on the main window's board, away from the dialog, leaves the dialog above it.
    desktop::clickAt(mainClient.topLeft() + QPoint(150, mainClient.height() - 150));
    QTest::qWait(800);
    const QStringList stack = stacking();
    EXPECT_GT(stack.indexOf(settings), stack.indexOf(main)) << "the dialog went behind the main window";
    savePicture(screen(), QStringLiteral("settings_over_main.png"));

    // "窗体置顶显示" off and on again: the mini window stays the same window, out of the taskbar.
    const QString mini = desktop::waitForWindow(*process, QStringLiteral("^Mini$"), {}, 5000);
    ASSERT_FALSE(mini.isEmpty());
    const QPoint topmostBox = placed.topLeft() + QPoint(306, 213);
    desktop::clickAt(topmostBox);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !desktop::netWmState(mini).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }, 3000))
        << "the box did not take the mini window off the top";
    desktop::clickAt(topmostBox);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return desktop::netWmState(mini).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }, 3000));
    EXPECT_TRUE(skipsTaskbar(mini)) << desktop::netWmState(mini).join(u' ').toStdString();
    EXPECT_EQ(desktop::shownWindows(program.pid(), QStringLiteral("^Mini$")), QStringList{mini})
        << "the mini window was made again";

    // From the toolbar: the position calculator is owned like the dialog; the expression
    // calculator is a free window with its own taskbar entry.
    const struct {
        const char* title;
        int x;
        bool owned;
    } tools[] = {{"^仓位计算器", 350, true}, {"^计算器", 268, false}};
    for (const auto& t : tools) {
        desktop::clickAt(mainClient.topLeft() + QPoint(t.x, 30));
        const QString window = desktop::waitForWindow(*process, QString::fromUtf8(t.title), {}, 10000);
        ASSERT_FALSE(window.isEmpty()) << t.title << " did not open";
        QTest::qWait(300);
        EXPECT_EQ(transientFor(window), t.owned ? main : QString()) << t.title;
        EXPECT_EQ(skipsTaskbar(window), t.owned) << t.title;
        // An owned window opens on its owner, a free one in the middle of the work area; neither
        // at the screen's corner over the toolbar.
        const QRect at = desktop::placement(window).client;
        EXPECT_FALSE(at.x() < 40 && at.y() < mainClient.top() + 60) << t.title << " opened over the toolbar";
        if (!t.owned) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_LE((at.center() - area.center()).manhattanLength(), 40)
                << t.title << " not centred on the work area: " << at.x() << "," << at.y();
        }
    }

    // The boss key: nothing of the program stays in sight; the next press brings those back.
    const QStringList before = shown();
    ASSERT_TRUE(before.contains(desktop::windowName(settings)));
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+w")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().isEmpty(); }, 5000))
        << "still in sight: " << shown().join(u' ').toStdString();
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+w")});
    QStringList after;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            after = shown();
            return after == before;
        },
        5000))
        << "before: " << before.join(u'|').toStdString() << " after: " << after.join(u'|').toStdString();
    EXPECT_EQ(desktop::placement(settings).client.topLeft(), placed.topLeft()) << "the dialog moved";
}

// The boss key brings a minimised main window back in front and with the keyboard focus, as a
// user restoring it would have it.
TEST_F(WindowsOnTheDesktop, TheBossKeyBringsAMinimisedMainWindowBackWithTheFocus) {
    const QString main = start();
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    for (const QString& box : settledNotices())
        desktop::press(box, QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::shownWindows(program.pid(), QStringLiteral("播报")).isEmpty(); }, 5000));
    tool({QStringLiteral("windowminimize"), main});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000)) << "not minimised";
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+w")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).viewable && activeWindow() == main; }, 5000))
        << "the focus is elsewhere: " << activeWindow().toStdString();
}

// A second start hands over and the running copy's main window comes back every time, maximised,
// whichever way it left: minimised (into the tray) or hidden by the boss key. Shown again from the
// tray, the window is for a moment still reported minimised, and a hiding into the tray acting on
// that report left it withdrawn in a few tries of every hundred; so the road is taken many times,
// and each time the window must still be in sight a while after it came.
TEST_F(WindowsOnTheDesktop, ASecondStartBringsTheMainWindowBackEveryTime) {
    service->notices().clear();
    const QString main = start();
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    struct Road {
        const char* name;
        QStringList keys; // xdotool's words that take the main window out of sight
    };
    const Road roads[] = {
        {"minimised", {QStringLiteral("windowminimize"), main}},
        {"boss key", {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+w")}},
    };
    const auto cameBack = [&] {
        return desktop::placement(main).viewable && desktop::isMaximised(main) &&
               !desktop::netWmState(main).contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
    };
    constexpr int kTries = 60;
    for (int i = 0; i < kTries; ++i) {
        // Three of every four tries through the tray, where the fault was.
        const Road& road = roads[i % 4 == 3 ? 1 : 0];
        SCOPED_TRACE(std::string("try ") + std::to_string(i + 1) + ", " + road.name);
        tool(road.keys);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000)) << "still in sight";
        QTest::qWait(100 * (i % 3));
        QProcess& second = program.start(hostsOf(*service));
        ASSERT_TRUE(endsWithin(second, 20000)) << "the second start did not end";
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor(cameBack, 5000)) << "the main window did not come back";
        // A window hidden again just after it came would be out of sight by now.
        QTest::qWait(600);
        ASSERT_TRUE(cameBack()) << "the main window left again after it came back";
    }
}

// The tray menu's market list: every instrument from the first, the current one ticked; a choice
// switches the program's instrument as the main window's selector does, down to set.ini.
TEST_F(WindowsOnTheDesktop, TrayMenuChoosesTheInstrument) {
    const QString main = start();
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    for (const QString& box : desktop::shownWindows(program.pid(), QStringLiteral("播报")))
        desktop::press(box, QStringLiteral("Return"));
    QRect icon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = trayIcon()).isEmpty(); }, kPatienceMs)) << "no tray icon";

    // Right button on the icon; "选择市场" is the third entry; its third instrument.
    tool({QStringLiteral("mousemove"), QString::number(icon.center().x()), QString::number(icon.center().y()),
          QStringLiteral("click"), QStringLiteral("3")});
    QTest::qWait(800);
    tool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Right")});
    QTest::qWait(400);
    tool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down")});
    QTest::qWait(400);
    savePicture(screen(), QStringLiteral("tray_menu_markets.png"));
    tool({QStringLiteral("key"), QStringLiteral("Return")});
    QTest::qWait(1500);

    // The mini window's caption names the instrument chosen.
    savePicture(screen(), QStringLiteral("tray_menu_market_chosen.png"));
    // "复制当前行情信息" (the fifth entry) copies the quote of the instrument now current.
    QGuiApplication::clipboard()->clear();
    tool({QStringLiteral("mousemove"), QString::number(icon.center().x()), QString::number(icon.center().y()),
          QStringLiteral("click"), QStringLiteral("3")});
    QTest::qWait(800);
    tool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Return")});
    QString copied;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(copied = QGuiApplication::clipboard()->text()).isEmpty(); }, 5000));
    EXPECT_TRUE(copied.contains(QStringLiteral("美元账户黄金"))) << copied.toStdString();
    EXPECT_FALSE(copied.startsWith(QStringLiteral("人民币账户"))) << copied.toStdString();

    // The choice is what the program keeps: the third instrument, index 2.
    desktop::press(main, QStringLiteral("alt+F4"));
    ASSERT_TRUE(endsWithin(*process, kPatienceMs)) << program.output();
    QFile file(program.path(QStringLiteral("set.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Drawtype=2\r\n"));
}

// "程序设置" chosen in the tray menu while the main window sits in the tray opens the settings at
// once: the user asked for them, and nothing on screen would otherwise answer the choice.
TEST_F(WindowsOnTheDesktop, TrayMenuOpensTheSettingsWhileTheMainWindowIsInTheTray) {
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    ASSERT_TRUE(program.writeSettings({{QStringLiteral("armin"), QStringLiteral("1")},
                                       {QStringLiteral("autologin"), QStringLiteral("1")},
                                       {QStringLiteral("username"), QStringLiteral("test")},
                                       {QStringLiteral("userpass"), EncodeText(QStringLiteral("quarmelo"))}}));
    process = &program.start({host, host, host});
    QRect icon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = trayIcon()).isEmpty(); }, kPatienceMs)) << program.output();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->requestLog().filter(QStringLiteral("m=now-price")).size() > 0; },
                                kPatienceMs));
    ASSERT_TRUE(desktop::shownWindows(program.pid(), QStringLiteral("^Quillor V")).isEmpty()) << "not in the tray";

    // Right button on the icon; "程序设置" is the second entry.
    tool({QStringLiteral("mousemove"), QString::number(icon.center().x()), QString::number(icon.center().y()),
          QStringLiteral("click"), QStringLiteral("3")});
    QTest::qWait(800);
    tool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    const QString settings = desktop::waitForWindow(*process, QStringLiteral("^程序设置"), {}, 5000);
    ASSERT_FALSE(settings.isEmpty()) << "the settings waited for the main window";
    EXPECT_TRUE(desktop::placement(settings).viewable);
    EXPECT_TRUE(skipsTaskbar(settings)) << desktop::netWmState(settings).join(u' ').toStdString();
    desktop::press(settings, QStringLiteral("Escape"));
}

// A member's alert that rings at the first quote: its pop-up is owned by the main window, kept on
// top of every window, out of the taskbar, and stays in sight when the user clicks the main window.
TEST_F(WindowsOnTheDesktop, AlertPopUpStaysInSightAfterAClickOnTheMainWindow) {
    const QString main = start({{QStringLiteral("tx"), QStringLiteral("1")},
                                {QStringLiteral("tx1"), QStringLiteral("0,0,0.01")}},
                               QStringLiteral("vip"), QStringLiteral("vip888"));
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    const QString popUp = desktop::waitForWindow(*process, QStringLiteral("^提醒$"), {}, kPatienceMs);
    ASSERT_FALSE(popUp.isEmpty()) << "the alert did not ring";
    QTest::qWait(500);
    // Above its owner by being above all: a transient window would share its owner's layer.
    EXPECT_NE(transientFor(popUp), main);
    EXPECT_TRUE(skipsTaskbar(popUp)) << desktop::netWmState(popUp).join(u' ').toStdString();
    EXPECT_TRUE(desktop::netWmState(popUp).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    const QRect mainClient = desktop::placement(main).client;
    EXPECT_LE((desktop::placement(popUp).client.center() - mainClient.center()).manhattanLength(), 60)
        << "not centred on the main window";

    for (int click = 0; click < 3; ++click) {
        desktop::clickAt(mainClient.topLeft() + QPoint(150 + 40 * click, mainClient.height() - 150));
        QTest::qWait(500);
    }
    // The pop-up's face is light; the board under it is black.
    const QImage shot = screen();
    savePicture(shot, QStringLiteral("alert_popup_after_click_on_main.png"));
    const QRect face = desktop::placement(popUp).client;
    ASSERT_TRUE(desktop::placement(popUp).viewable);
    int light = 0;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            light += qGray(shot.pixel(x, y)) > 150;
    EXPECT_GT(light, face.width() * face.height() / 2) << "the pop-up is covered";
}

// The mini window stays out of the taskbar through every change the user can make to it: its
// stacking flag, the boss key's hide and show, and switching it off and on, which may each give
// it a new native window. Each step asks the window on screen now, not the one seen before.
TEST_F(WindowsOnTheDesktop, MiniWindowStaysOutOfTheTaskbarThroughEveryStep) {
    const QString main = start();
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    for (const QString& box : desktop::shownWindows(program.pid(), QStringLiteral("播报")))
        desktop::press(box, QStringLiteral("Return"));
    const QRect mainClient = desktop::placement(main).client;
    QString settings;
    QPoint dialog;
    const auto openSettings = [&] {
        desktop::clickAt(mainClient.topLeft() + QPoint(105, 30));
        settings = desktop::waitForWindow(*process, QStringLiteral("^程序设置"), {}, 10000);
        ASSERT_FALSE(settings.isEmpty()) << "the settings dialog did not open";
        QTest::qWait(500);
        dialog = desktop::placement(settings).client.topLeft();
    };
    const auto click = [&](QPoint at) {
        desktop::clickAt(dialog + at);
        QTest::qWait(600);
    };
    const QPoint topmostBox(306, 213);
    const QPoint miniBox(306, 189);
    const auto closeSettings = [&] {
        desktop::press(settings, QStringLiteral("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(settings).viewable; }, 5000));
    };
    const auto bossKey = [&] {
        tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+w")});
        QTest::qWait(1200);
    };
    const struct {
        const char* step;
        std::function<void()> act;
        bool shown; // the mini window is on screen after the step
        bool onTop; // and above all others
    } steps[] = {
        {"settings opened", openSettings, true, true},
        {"窗体置顶显示 off", [&] { click(topmostBox); }, true, false},
        {"窗体置顶显示 on", [&] { click(topmostBox); }, true, true},
        {"settings closed", closeSettings, true, true},
        {"boss key hides", bossKey, false, true},
        {"boss key shows", bossKey, true, true},
        {"settings opened again", openSettings, true, true},
        {"显示浮动窗口 off", [&] { click(miniBox); }, false, true},
        {"显示浮动窗口 on", [&] { click(miniBox); }, true, true},
        {"窗体置顶显示 off again", [&] { click(topmostBox); }, true, false},
        {"settings closed again", closeSettings, true, false},
        {"boss key hides again", bossKey, false, false},
        {"boss key shows again", bossKey, true, false},
    };
    for (const auto& step : steps) {
        step.act();
        if (::testing::Test::HasFatalFailure())
            return;
        if (!step.shown) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return desktop::shownWindows(program.pid(), QStringLiteral("^Mini$")).isEmpty(); }, 3000))
                << step.step << ": the mini window is still on screen";
            continue;
        }
        const QString mini = desktop::waitForWindow(*process, QStringLiteral("^Mini$"), {}, 5000);
        ASSERT_FALSE(mini.isEmpty()) << step.step << ": no mini window on screen";
        // The window manager may take a moment to hear of a window made again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return skipsTaskbar(mini); }, 2000))
            << step.step << ": in the taskbar, " << desktop::netWmState(mini).join(u' ').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return above(mini) == step.onTop; }, 2000))
            << step.step << ": " << desktop::netWmState(mini).join(u' ').toStdString();
    }
}

// Started minimised, the program's log-in notices wait for the main window: none is on the desktop
// or iconic out of sight while it is minimised, and they come with it, in front and with the
// focus, whether it comes back by the tray icon or by the boss key.
TEST_F(WindowsOnTheDesktop, NoticesOfAMinimisedStartComeWithTheMainWindow) {
    for (const bool byTray : {true, false}) {
        SCOPED_TRACE(byTray ? "restored from the tray" : "restored by the boss key");
        program.stop();
        const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
        ASSERT_TRUE(program.writeSettings({{QStringLiteral("armin"), QStringLiteral("1")},
                                           {QStringLiteral("autologin"), QStringLiteral("1")},
                                           {QStringLiteral("username"), QStringLiteral("test")},
                                           {QStringLiteral("userpass"), EncodeText(QStringLiteral("quarmelo"))}}));
        const qsizetype quotesBefore = service->requestLog().filter(QStringLiteral("m=now-price")).size();
        process = &program.start({host, host, host});
        QRect icon;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = trayIcon()).isEmpty(); }, kPatienceMs)) << program.output();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return service->requestLog().filter(QStringLiteral("m=now-price")).size() > quotesBefore; }, kPatienceMs));
        QTest::qWait(3000);
        EXPECT_TRUE(desktop::shownWindows(program.pid(), QStringLiteral("^Quillor V")).isEmpty()) << "not minimised";
        EXPECT_TRUE(desktop::shownWindows(program.pid(), QStringLiteral("播报")).isEmpty())
            << "a notice stands on the desktop while the main window is minimised";

        if (byTray) {
            desktop::clickAt(icon.center());
        } else {
            tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+w")});
        }
        const QString main = desktop::waitForWindow(*process, QStringLiteral("^Quillor V"), {}, 10000);
        ASSERT_FALSE(main.isEmpty()) << "the main window did not come back";
        QStringList notices;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !(notices = desktop::shownWindows(program.pid(), QStringLiteral("播报"))).isEmpty(); }, 5000))
            << "the notices did not come with the main window";
        notices = settledNotices();
        for (const QString& box : notices) {
            EXPECT_TRUE(desktop::placement(box).viewable);
            EXPECT_FALSE(desktop::netWmState(box).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
            EXPECT_TRUE(skipsTaskbar(box)) << desktop::netWmState(box).join(u' ').toStdString();
        }
        if (byTray)
            savePicture(screen(), QStringLiteral("minimised_start_restored_with_notices.png"));
    }
}

// The span of the title's text in a window's title bar on the screen: the columns, between the
// frame's icon and its buttons, where a row of the bar differs from its own background.
int titleTextWidth(const QImage& shot, const QRect& client) {
    constexpr int kBar = 16;      // rows of the title bar read, above the client area
    constexpr int kIcon = 26;     // the frame's icon at the left
    constexpr int kButtons = 60;  // the frame's buttons at the right
    int first = -1;
    int last = -1;
    for (int y = client.top() - kBar; y < client.top() - 2; ++y) {
        if (y < 0)
            continue;
        const int background = qGray(shot.pixel(client.left() + kIcon, y));
        for (int x = client.left() + kIcon; x < client.right() - kButtons; ++x) {
            if (std::abs(qGray(shot.pixel(x, y)) - background) > 40) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The log-in window's title bar reads its whole caption, "Quillor V3.6.0", though the caption is
// completed as the window first appears: as wide as the title of a window given that caption
// before it was shown.
TEST_F(WindowsOnTheDesktop, TheLoginWindowsTitleBarReadsItsWholeCaption) {
    ASSERT_TRUE(program.writeSettings({}));
    process = &program.start(hostsOf(*service));
    const QString login = desktop::waitForWindow(*process, QStringLiteral("^Quillor V"), {}, kPatienceMs);
    ASSERT_FALSE(login.isEmpty()) << "no log-in window: " << program.output();
    const QRect loginClient = desktop::placement(login).client;
    QWidget reference;
    reference.setWindowTitle(desktop::windowName(login));
    reference.setGeometry(QRect(QPoint(40, 60), loginClient.size()));
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    QRect referenceClient;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const desktop::Placement p = desktop::placement(QString::number(reference.winId()));
            referenceClient = p.client;
            return p.viewable && referenceClient.top() > 16;
        },
        5000));
    // The title bars at rest, the reference's not over the log-in window's.
    ASSERT_FALSE(referenceClient.adjusted(0, -20, 0, 0).intersects(loginClient.adjusted(0, -20, 0, 0)));
    QTest::qWait(300);
    const QImage shot = screen();
    savePicture(shot, QStringLiteral("login_title_bar.png"));
    const int expected = titleTextWidth(shot, referenceClient);
    ASSERT_GT(expected, 40) << "no title text found in the reference's title bar";
    EXPECT_NEAR(titleTextWidth(shot, loginClient), expected, 3) << "the title bar does not read the whole caption";
}

// Every alert pop-up of a run stays above another program's window, not the first alone: the
// first rings at the first quote, the second after an alert added in the editor.
TEST_F(WindowsOnTheDesktop, EveryAlertPopUpStaysAboveOtherPrograms) {
    const QString main = start({{QStringLiteral("tx"), QStringLiteral("1")},
                                {QStringLiteral("tx1"), QStringLiteral("0,0,0.01")}},
                               QStringLiteral("vip"), QStringLiteral("vip888"));
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    for (const QString& box : desktop::shownWindows(program.pid(), QStringLiteral("播报")))
        desktop::press(box, QStringLiteral("Return"));

    // Another program's window, pure red, over the whole work area.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    QPalette red = other.palette();
    red.setColor(QPalette::Window, Qt::red);
    other.setPalette(red);
    other.setAutoFillBackground(true);
    other.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(10, 40, -10, -10));
    const auto coverWithOther = [&] {
        other.show();
        QTest::qWait(300);
        tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(other.winId())});
        tool({QStringLiteral("windowraise"), QString::number(other.winId())});
        QTest::qWait(800);
    };

    for (int ring = 1; ring <= 2; ++ring) {
        SCOPED_TRACE(ring == 1 ? "first pop-up" : "second pop-up");
        const QString popUp = desktop::waitForWindow(*process, QStringLiteral("^提醒$"), {}, kPatienceMs);
        ASSERT_FALSE(popUp.isEmpty()) << "the alert did not ring";
        QTest::qWait(500);
        EXPECT_TRUE(above(popUp)) << desktop::netWmState(popUp).join(u' ').toStdString();
        EXPECT_TRUE(skipsTaskbar(popUp)) << desktop::netWmState(popUp).join(u' ').toStdString();
        coverWithOther();
        const QRect face = desktop::placement(popUp).client;
        const QImage shot = screen();
        savePicture(shot, QStringLiteral("alert_popup_%1_over_another_program.png").arg(ring));
        EXPECT_LT(shareOf(shot, face, qRgb(255, 0, 0)), 0.05) << "another program's window covers the pop-up";
        EXPECT_TRUE(above(popUp)) << desktop::netWmState(popUp).join(u' ').toStdString();
        other.hide();
        desktop::press(popUp, QStringLiteral("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(popUp).viewable; }, 5000));
        if (ring == 2)
            break;
        // A second alert, met by any price: the editor from the toolbar, a price, "添加", closed.
        desktop::clickIn(main, QPoint(200, 30));
        const QString editor = desktop::waitForWindow(*process, QStringLiteral("^预警提醒设置"), {}, 10000);
        ASSERT_FALSE(editor.isEmpty()) << "the alert editor did not open";
        QTest::qWait(500);
        desktop::clickIn(editor, QPoint(255, 17));
        tool({QStringLiteral("type"), QStringLiteral("0.01")});
        desktop::clickIn(editor, QPoint(390, 17));
        QTest::qWait(300);
        desktop::press(editor, QStringLiteral("alt+F4"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(editor).viewable; }, 5000));
    }
}

} // namespace

namespace {

// One of the program's windows as the desktop shows it after a step.
struct Seen {
    QString id;
    QString title;
    bool viewable = false;
    QStringList state;
    QRect client;
};

// The windows the log-in leaves open, owned by the main window, by their titles; the kinds the
// program names them by.
struct Tracked {
    const char* title; // a regular expression
    const char* kind;
};
constexpr Tracked kOwned[] = {
    {"^程序设置", "settings dialog"},
    {"^预警提醒设置", "tool window"},
    {"^仓位计算器", "tool window"},
    {"重要播报", "box waiting for an answer"},
    {"^提醒$", "alert pop-up"},
};

enum class Out { Minimise, Tray, BossKey };
enum class Back { TrayIcon, TrayMenu, MiniWindow, BossKey, HandOver };

class OwnedWindowsThroughEveryRoad : public WindowsOnTheDesktop {
protected:
    explicit OwnedWindowsThroughEveryRoad(SimService::Options options = serviceOptions())
        : WindowsOnTheDesktop(std::move(options)) {}

    static SimService::Options serviceOptions() {
        SimService::Options o;
        // A member's keep-alive every five seconds: the "logged in elsewhere" answer comes soon.
        o.helloSeconds = 25;
        return o;
    }

    // Every window of the running copy that has a title, as the desktop shows it now.
    [[nodiscard]] QList<Seen> look() const {
        QList<Seen> seen;
        for (const QString& w : desktop::windowsOf(m_pid)) {
            Seen s;
            s.id = w;
            s.title = desktop::windowName(w);
            if (s.title.isEmpty())
                continue;
            const desktop::Placement p = desktop::placement(w);
            s.viewable = p.viewable;
            s.client = p.client;
            s.state = desktop::netWmState(w);
            seen << s;
        }
        return seen;
    }

    static QList<Seen> titled(const QList<Seen>& seen, const char* title) {
        const QRegularExpression re(QString::fromUtf8(title));
        QList<Seen> found;
        for (const Seen& s : seen)
            if (re.match(s.title).hasMatch())
                found << s;
        return found;
    }

    static bool inSight(const QList<Seen>& seen, const char* title) {
        const QList<Seen> found = titled(seen, title);
        return std::any_of(found.begin(), found.end(), [](const Seen& s) { return s.viewable; });
    }

    // The log-in window ("Quillor", its version added once the configuration is in) in sight
    // instead of the main window `main` and the box `box` that led there.
    [[nodiscard]] bool loginWindowInstead(const QString& main, const QString& box) const {
        if (desktop::placement(main).viewable)
            return false;
        const QList<Seen> windows = titled(look(), "^Quillor");
        return std::any_of(windows.begin(), windows.end(),
                           [&](const Seen& s) { return s.viewable && s.id != main && s.id != box; });
    }

    static void xdo(const QStringList& args) { desktop::tool(QStringLiteral("xdotool"), args); }

    // A drag with the left button, as a hand does it.
    static void drag(QPoint from, QPoint to) {
        xdo({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTest::qWait(100);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = from + (to - from) * step / 4;
            xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
            QTest::qWait(50);
        }
        xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTest::qWait(300);
    }

    void bossKey() const {
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                  QStringLiteral("ctrl+alt+w")});
    }

    // Right button on the tray icon, then `downs` entries down and Return.
    void trayMenu(int downs) const {
        const QRect icon = waitForTrayIcon();
        ASSERT_FALSE(icon.isEmpty()) << "no tray icon";
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                                                  QString::number(icon.center().y()), QStringLiteral("click"),
                                                  QStringLiteral("3")});
        QTest::qWait(700);
        QStringList keys{QStringLiteral("key")};
        for (int i = 0; i < downs; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        desktop::tool(QStringLiteral("xdotool"), keys);
    }

    void goOut(Out out, const QString& main) const {
        switch (out) {
        case Out::Minimise:
        case Out::Tray:
            desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), main});
            break;
        case Out::BossKey:
            bossKey();
            break;
        }
    }

    void comeBack(Back back) {
        switch (back) {
        case Back::TrayIcon:
            desktop::clickAt(waitForTrayIcon().center());
            break;
        case Back::TrayMenu:
            trayMenu(1); // "显示程序"
            break;
        case Back::MiniWindow: {
            // Docked at the top: the pointer on its sliver slides it out; a click there would dock
            // it again, so it is dragged down first, then double clicked.
            const QList<Seen> minis = titled(look(), "^Mini$");
            ASSERT_FALSE(minis.isEmpty()) << "no mini window";
            const QRect at = minis.first().client;
            const int x = at.left() + 20;
            const int sliver = std::max(at.bottom() - 1, 0);
            xdo({QStringLiteral("mousemove"), QString::number(x), QString::number(sliver)});
            xdo({QStringLiteral("mousemove"), QString::number(x + 2), QString::number(sliver)});
            QTest::qWait(500);
            drag(QPoint(x, 12), QPoint(x, 212));
            xdo({QStringLiteral("mousemove"), QString::number(x), QStringLiteral("212"), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                 QStringLiteral("1")});
            QTest::qWait(400);
            // Taken back to its dock by the next row, once the main window is away again.
            m_miniLeftAt = QPoint(x, 212);
            break;
        }
        case Back::BossKey:
            bossKey();
            break;
        case Back::HandOver: {
            // A second start in the same folder hands over and ends.
            QProcess& second = program.start(hostsOf(*service));
            EXPECT_TRUE(endsWithin(second, 20000)) << "the second start did not end";
            EXPECT_EQ(second.exitCode(), 0);
            break;
        }
        }
    }

    // The tray icon of the running copy (a second start's copy has none).
    [[nodiscard]] QRect trayIcon() const {
        for (const QString& w : desktop::windowsOf(m_pid)) {
            const desktop::Placement p = desktop::placement(w);
            if (p.viewable && p.client.width() <= 32 && p.client.height() <= 32)
                return p.client;
        }
        return {};
    }

    // The tray icon to click: on a busy machine the tray can take a moment to show it again after
    // the window manager re-embeds it.
    [[nodiscard]] QRect waitForTrayIcon() const {
        QRect icon;
        (void)QTest::qWaitFor([&] { return !(icon = trayIcon()).isEmpty(); }, 5000);
        return icon;
    }

    static void pointerToTheMiddle() {
        const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
        desktop::tool(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())});
    }

    // A member's run with an alert that rings at the first quote and the mini window docked at the
    // top of the screen, its main window on screen with the notices of the log-in, the settings
    // dialog and two tool windows open. `taskbar`: a minimised start, minimised to the taskbar
    // rather than the tray, the mini window not kept on top.
    void startRun(bool taskbar, QString& main) {
        program.stop();
        QList<std::pair<QString, QString>> settings{{QStringLiteral("tx"), QStringLiteral("1")},
                                                    {QStringLiteral("tx1"), QStringLiteral("0,0,0.01")},
                                                    {QStringLiteral("minix"), QStringLiteral("9000")},
                                                    {QStringLiteral("miniy"), QStringLiteral("0")},
                                                    // Not a first run, whose defaults keep the mini window from docking.
                                                    {QStringLiteral("setup"), QStringLiteral("1")},
                                                    {QStringLiteral("ma"), makeClientId()},
                                                    {QStringLiteral("NoAutohide"), QStringLiteral("0")}};
        if (taskbar)
            settings += {{QStringLiteral("armin"), QStringLiteral("1")},
                         {QStringLiteral("minnohide"), QStringLiteral("1")},
                         {QStringLiteral("InAllTop"), QStringLiteral("0")}};
        pointerToTheMiddle();
        startRemembered(settings, QStringLiteral("vip"), QStringLiteral("vip888"));
        m_pid = process->processId();
        if (taskbar) {
            // Started minimised: nothing but the alert, the mini window and the tray icon in sight.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !trayIcon().isEmpty(); }, kPatienceMs)) << program.output();
            ASSERT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^提醒$"); }, kPatienceMs)) << "the alert did not ring";
            QTest::qWait(2500);
            const QList<Seen> started = look();
            EXPECT_FALSE(inSight(started, "^Quillor V"));
            EXPECT_FALSE(inSight(started, "重要播报")) << "a notice stands on the desktop while the main window is minimised";
            // Dropped where it is, at the top of the screen, the mini window docks there.
            const QList<Seen> minis = titled(started, "^Mini$");
            ASSERT_FALSE(minis.isEmpty()) << "no mini window";
            desktop::clickAt(minis.first().client.topLeft() + QPoint(20, 10));
            pointerToTheMiddle();
            desktop::clickAt(waitForTrayIcon().center());
        }
        main = desktop::waitForWindow(*process, QStringLiteral("^Quillor V"), {}, kPatienceMs);
        ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
        // A minimised start comes back in the state it had before it was minimised: none yet.
        if (!taskbar) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main); }, kPatienceMs));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^提醒$"); }, kPatienceMs)) << "the alert did not ring";
        QStringList notices;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(notices = desktop::shownWindows(m_pid, QStringLiteral("重要播报"))).isEmpty(); },
                                    kPatienceMs))
            << "no notices at log-in";
        // The alert rang after the notices of the log-in came: the newest box, it stands in front
        // of them with the focus, above every window, they not.
        // (Mapped again after the windows that came back with the main window, it may be on its
        // way back on screen for a moment.)
        QString alert;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const Seen& s : titled(look(), "^提醒$"))
                    if (s.viewable)
                        alert = s.id;
                return !alert.isEmpty() && activeWindow() == alert && above(alert);
            },
            5000))
            << "the focus is on " << desktop::windowName(activeWindow()).toStdString() << ", not the alert, or "
            << desktop::netWmState(alert).join(u' ').toStdString();
        const QList<Seen> opened = look();
        for (const Seen& notice : titled(opened, "重要播报"))
            EXPECT_FALSE(notice.state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << "a notice above other programs";
        if (taskbar) {
            // Enter answers the notice it is given to, and the focus goes back to the newest box:
            // all notices but one are answered here.
            while (notices.size() > 1) {
                desktop::press(notices.first(), QStringLiteral("Return"));
                const qsizetype before = notices.size();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        notices = desktop::shownWindows(m_pid, QStringLiteral("重要播报"));
                        return notices.size() == before - 1 && activeWindow() == alert;
                    },
                    5000))
                    << "Enter did not answer the notice: " << notices.size() << " open, the focus on "
                    << desktop::windowName(activeWindow()).toStdString();
            }
        }
        const QRect client = desktop::placement(main).client;
        for (const auto& [x, title] : {std::pair{105, "^程序设置"}, {200, "^预警提醒设置"}, {350, "^仓位计算器"}}) {
            desktop::clickAt(client.topLeft() + QPoint(x, 30));
            ASSERT_FALSE(desktop::waitForWindow(*process, QString::fromUtf8(title), {}, 10000).isEmpty())
                << title << " did not open";
            QTest::qWait(300);
        }
        // Dropped where it is, at the top of the screen, the mini window docks there.
        if (!taskbar) {
            const QList<Seen> minis = titled(look(), "^Mini$");
            ASSERT_FALSE(minis.isEmpty()) << "no mini window";
            desktop::clickAt(minis.first().client.topLeft() + QPoint(20, 10));
        }
        pointerToTheMiddle();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<Seen> minis = titled(look(), "^Mini$");
            return !minis.isEmpty() && desktop::dockedAtTheTop(minis.first().client.top());
        }, 5000)) << "the mini window did not dock";
    }

    // Another instrument chosen in the tray menu; each one's three days are not loaded yet.
    void chooseInstrument() {
        const QRect icon = waitForTrayIcon();
        xdo({QStringLiteral("mousemove"), QString::number(icon.center().x()), QString::number(icon.center().y()),
             QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(700);
        xdo({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
             QStringLiteral("Right")});
        QTest::qWait(300);
        QStringList keys{QStringLiteral("key")};
        for (int i = 0; i < m_instrument; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        xdo(keys);
        ++m_instrument;
    }

    [[nodiscard]] qsizetype threeDayRequests() const {
        return service->requestLog().filter(QStringLiteral("m=P-")).size();
    }

    // Every data server fails the three days; settled once no further server is asked for longer
    // than a late answer takes.
    void waitForEveryServerToFail(qsizetype before) const {
        qsizetype seen = threeDayRequests();
        QElapsedTimer unchanged;
        unchanged.start();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (threeDayRequests() != seen) {
                    seen = threeDayRequests();
                    unchanged.restart();
                }
                return seen > before + 1 && unchanged.elapsed() > 2500;
            },
            20000))
            << "the three days were not asked of every server";
    }

    qint64 m_pid = 0;
    std::optional<QPoint> m_miniLeftAt; // where a row left the mini window out of its dock
    int m_instrument = 4;               // the next instrument chooseInstrument takes
};

// The windows a user leaves open beside the main window, through every road of the main window
// out (minimised, to the tray, the boss key, a log-out) and back (tray icon, tray menu, a double
// click on the mini window, the boss key, a second start's hand-over), read from the desktop after
// each step: what is in sight, the window manager's states, the active window and the main
// window's place and state. One program runs a share of the rows, kept as the user left it.
TEST_F(OwnedWindowsThroughEveryRoad, OwnedWindowsLeaveAndComeBackWithTheMainWindow) {
    service->notices().clear();
    struct Row {
        const char* run;   // the settings of the copy the row runs in; a new one starts on a change
        Out out;
        Back back;
        bool maximised;    // the main window's state when it comes back
        const char* before; // what the row does first, or ""
    };
    const char* const kTray = "to the tray";
    const char* const kTaskbar = "minimised to the taskbar";
    const Row rows[] = {
        {kTray, Out::Tray, Back::TrayIcon, true, "settings from the tray menu"},
        {kTray, Out::Tray, Back::TrayMenu, true, "quote copied from the tray menu"},
        {kTray, Out::Tray, Back::MiniWindow, true, ""},
        {kTray, Out::Tray, Back::HandOver, true, ""},
        {kTray, Out::BossKey, Back::BossKey, true, ""},
        {kTray, Out::BossKey, Back::HandOver, true, ""},
        {kTray, Out::Tray, Back::BossKey, false, ""},
        {kTray, Out::BossKey, Back::BossKey, false, "900x600"},
        {kTray, Out::BossKey, Back::HandOver, false, ""},
        {kTray, Out::Tray, Back::TrayIcon, false, ""},
        {kTaskbar, Out::Minimise, Back::TrayIcon, false, ""},
        {kTaskbar, Out::Minimise, Back::TrayMenu, false, ""},
        {kTaskbar, Out::Minimise, Back::MiniWindow, false, ""},
        {kTaskbar, Out::Minimise, Back::TrayIcon, true, "maximised after an un-maximise"},
        {kTaskbar, Out::Minimise, Back::HandOver, true, ""},
        {kTaskbar, Out::Minimise, Back::BossKey, false, ""},
    };
    const char* run = "";
    QString main;
    QSize normalSize;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.run) + ", out " + std::to_string(int(row.out)) + ", back " +
                     std::to_string(int(row.back)) + (row.before[0] != 0 ? std::string(", ") + row.before : ""));
        if (std::strcmp(run, row.run) != 0) {
            run = row.run;
            ASSERT_NO_FATAL_FAILURE(startRun(std::strcmp(run, kTaskbar) == 0, main));
        }
        // Maximised and un-maximised as a user does it, by the title bar's maximise button (left
        // of the close button): the window manager then deletes the window's state on an
        // un-maximise, which Qt does not hear of.
        const auto maximiseButton = [&] { desktop::toggleMaximisedByTheWindowManager(main, desktop::placement(main).client); };
        if (std::strcmp(row.before, "maximised after an un-maximise") == 0) {
            for (const bool maximised : {true, false, true}) {
                if (desktop::isMaximised(main) == maximised)
                    continue;
                maximiseButton();
                ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main) == maximised; }, 5000))
                    << "the title bar's button did not " << (maximised ? "maximise" : "un-maximise");
                QTest::qWait(400);
            }
        }
        if (std::strcmp(row.before, "900x600") == 0) {
            if (!desktop::isMaximised(main)) {
                maximiseButton();
                ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main); }, 5000))
                    << "the title bar's button did not maximise the main window";
                QTest::qWait(500);
            }
            maximiseButton();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::isMaximised(main); }, 5000))
                << "the title bar's button did not un-maximise the main window";
            QTest::qWait(500);
            desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), main, QStringLiteral("900"),
                                                      QStringLiteral("600")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).client.size() == QSize(900, 600); }, 5000));
            ASSERT_FALSE(desktop::isMaximised(main));
        }
        const QRect mainBefore = desktop::placement(main).client;
        const bool maximisedBefore = desktop::isMaximised(main);

        // Out: nothing of it in sight but the alert (and the mini window and the tray icon where
        // the road keeps them); no box above other programs.
        goOut(row.out, main);
        QTest::qWait(1200);
        if (m_miniLeftAt) {
            drag(*m_miniLeftAt, QPoint(m_miniLeftAt->x(), 12));
            m_miniLeftAt.reset();
            pointerToTheMiddle();
            QTest::qWait(300);
        }
        if (std::strcmp(row.before, "settings from the tray menu") == 0) {
            trayMenu(2); // "程序设置": opens at once, the main window staying in the tray
            EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^程序设置"); }, 5000))
                << "the settings chosen in the tray menu did not open";
        }
        if (std::strcmp(row.before, "quote copied from the tray menu") == 0) {
            // "复制当前行情信息": its box confirms the copy at once, in sight while the main window
            // is still in the tray, then goes by itself. How long it stays is its own timer's,
            // counted while it is in sight (the message box tests); reading the desktop under load
            // is no clock for it.
            trayMenu(4);
            EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^复制信息$"); }, 3000))
                << "the copy's box did not show while the main window is in the tray";
        }
        const QList<Seen> away = look();
        EXPECT_FALSE(inSight(away, "^Quillor V")) << "the main window is in sight";
        // The mini window stays (a slow machine may catch it between being unmapped and mapped
        // again as its flags are set), unless everything is hidden.
        EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^Mini$") == (row.out != Out::BossKey); }, 3000))
            << "the mini window is " << (row.out == Out::BossKey ? "in sight" : "gone");
        EXPECT_EQ(trayIcon().isEmpty(), row.out == Out::BossKey);
        const bool copyAsked = std::strcmp(row.before, "quote copied from the tray menu") == 0;
        for (const Tracked& t : kOwned) {
            const bool settingsAsked = std::strcmp(row.before, "settings from the tray menu") == 0 &&
                                       std::strcmp(t.kind, "settings dialog") == 0;
            // The boss key hides the alert pop-up with the rest.
            const bool wanted = (std::strcmp(t.kind, "alert pop-up") == 0 && row.out != Out::BossKey) || settingsAsked;
            EXPECT_EQ(inSight(away, t.title), wanted) << t.kind << " " << t.title;
        }
        // The copy's box, newer than the alert pop-up, stands in front of it, so above other
        // programs as it does.
        for (const Seen& s : away) {
            if (s.viewable && s.state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) {
                EXPECT_TRUE(s.title == u"提醒" || s.title == u"Mini" || (copyAsked && s.title == u"复制信息"))
                    << s.title.toStdString() << " stays above other programs";
            }
        }
        if (row.out == Out::Minimise && row.back == Back::TrayIcon)
            savePicture(screen(), QStringLiteral("owned_minimised_with_notice_open.png"));

        // Back: the main window as it was (a hand-over maximises a minimised one), every window
        // with it, out of the iconic state, the newest box in front with the focus.
        comeBack(row.back);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).viewable; }, 8000)) << "the main window did not come back";
        QTest::qWait(1500);
        const QList<Seen> back = look();
        const QRect mainAfter = desktop::placement(main).client;
        EXPECT_EQ(desktop::isMaximised(main), row.maximised) << desktop::netWmState(main).join(u' ').toStdString();
        if (!row.maximised && !maximisedBefore) {
            EXPECT_EQ(mainAfter.size(), mainBefore.size()) << "the road back changed the main window's size";
        }
        if (std::strcmp(row.before, "900x600") == 0) {
            EXPECT_EQ(mainAfter.size(), QSize(900, 600));
            savePicture(screen(), QStringLiteral("owned_main_after_boss_key_from_900x600.png"));
        }
        EXPECT_TRUE(inSight(back, "^Mini$")) << "the mini window did not come back";
        EXPECT_FALSE(trayIcon().isEmpty()) << "no tray icon";
        for (const Tracked& t : kOwned) {
            const QList<Seen> found = titled(back, t.title);
            ASSERT_FALSE(found.isEmpty()) << t.kind << " " << t.title << " is gone";
            for (const Seen& s : found) {
                EXPECT_TRUE(s.viewable) << t.kind << " " << t.title << " did not come back";
                EXPECT_FALSE(s.state.contains(QStringLiteral("_NET_WM_STATE_HIDDEN"))) << t.kind << " " << t.title;
            }
        }
        // Docked at the top, the mini window is back in its dock, not over the main window's menu.
        const QList<Seen> minis = titled(back, "^Mini$");
        if (!minis.isEmpty() && row.back != Back::MiniWindow) {
            EXPECT_TRUE(desktop::dockedAtTheTop(minis.first().client.top()))
                << "the docked mini window came back below the top of the screen: " << minis.first().client.top();
            EXPECT_TRUE(minis.first().state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
                << "a docked mini window behind the main window: " << minis.first().state.join(u' ').toStdString();
        }
        // What opened while the main window was away stands in front of it once it is back.
        if (std::strcmp(row.before, "settings from the tray menu") == 0) {
            for (const Seen& s : titled(back, "^程序设置"))
                EXPECT_GT(stacking().indexOf(s.id), stacking().indexOf(main)) << "the settings went behind the main window";
        }
        // The newest box has the focus and is in front of the others: the copy's box when it is
        // still in sight.
        if (copyAsked) {
            const QList<Seen> copies = titled(back, "^复制信息$");
            if (!copies.isEmpty() && copies.first().viewable) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == copies.first().id; }, 3000))
                    << "the focus is on " << desktop::windowName(activeWindow()).toStdString() << ", not the copy's box";
                const QStringList order = stacking();
                for (const Seen& s : back) {
                    if (s.viewable && s.title != u"Mini" && s.client.width() > 32) {
                        EXPECT_TRUE(s.id == copies.first().id || inFrontOf(copies.first().id, s.id, order))
                            << "the copy's box is behind " << s.title.toStdString();
                    }
                }
            }
        }
        QStringList boxes;
        for (const char* title : {"重要播报", "^复制信息$", "^提醒$"})
            for (const Seen& s : titled(back, title))
                if (s.viewable)
                    boxes << s.id;
        if (!boxes.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.contains(activeWindow()); }, 3000))
                << "the focus is on " << desktop::windowName(activeWindow()).toStdString() << ", not a box";
            const QStringList order = stacking();
            const QString focus = activeWindow();
            for (const QString& b : boxes)
                EXPECT_TRUE(b == focus || inFrontOf(focus, b, order)) << "the box with the focus is behind another";
        }
        if (row.out == Out::Tray && row.back == Back::TrayIcon)
            savePicture(screen(), QStringLiteral("owned_calculator_back_after_tray.png"));
        if (copyAsked) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !inSight(look(), "^复制信息$"); }, 8000))
                << "the copy's box did not close itself";
        }
    }

    // Out by a log-out ("logged in elsewhere") heard while the main window is minimised: its box
    // is in sight at once, in front of the alert pop-up (above every window as it is) with the
    // focus, while the main window's other windows stay away with it; the tray icon and the mini
    // window still there. Its "确定" logs out, and every owned window goes with the main window.
    goOut(Out::Minimise, main);
    QTest::qWait(1200);
    service->accounts().forceLoggedInElsewhere(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->accounts().forcedElsewhere() == 0; }, 20000))
        << "no keep-alive heard that the account is logged in elsewhere";
    QString box;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Seen& s : titled(look(), "^Quillor$"))
                if (s.viewable)
                    box = s.id;
            return !box.isEmpty();
        },
        5000))
        << "the \"logged in elsewhere\" box waits for the main window";
    QTest::qWait(800);
    for (const Seen& s : look()) {
        const bool keptInSight = s.client.width() <= 32 || s.title == u"Mini" || s.title == u"提醒" || s.id == box;
        EXPECT_FALSE(s.viewable && !keptInSight) << s.title.toStdString() << " is in sight while the main window is away";
    }
    EXPECT_TRUE(desktop::netWmState(box).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    const QStringList stack = stacking();
    for (const Seen& alert : titled(look(), "^提醒$"))
        EXPECT_TRUE(inFrontOf(box, alert.id, stack)) << "the box opened under the alert pop-up";
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == box; }, 3000))
        << "the focus is on " << desktop::windowName(activeWindow()).toStdString();
    EXPECT_GT(desktop::placement(box).client.width(), 200) << "the box was not laid out";
    EXPECT_FALSE(trayIcon().isEmpty()) << "no tray icon";
    savePicture(screen(), QStringLiteral("owned_logged_in_elsewhere_while_minimised.png"));
    desktop::press(box, QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginWindowInstead(main, box); }, 10000)) << "no log-in window";
    QTest::qWait(1500);
    const QList<Seen> loggedOut = look();
    for (const Tracked& t : kOwned)
        EXPECT_FALSE(inSight(loggedOut, t.title)) << t.kind << " " << t.title << " outlived the log-out";
}

// Boxes asked for while the main window is away, of every kind (a question the program asks
// without owner, a box that closes itself), and the main window's own size (maximised after an
// un-maximise, or dragged to a size), through the roads out and back. The mini window lies partly
// above the screen's top edge with docking switched off, and no notice is open: after each road
// the main window, or the newest box, has the focus, and the mini window is where it was.
TEST_F(OwnedWindowsThroughEveryRoad, BoxesAndTheMainWindowsSizeThroughEveryRoad) {
    service->notices().clear();
    enum class Size { Maximised, Dragged };
    enum class Box { None, Question, Copy };
    struct Row {
        Out out;
        Back back;
        Size size;
        Box box;        // asked for while the main window is away
        bool maximised; // the main window's state when it is back
    };
    const Row rows[] = {
        {Out::Tray, Back::TrayIcon, Size::Maximised, Box::Question, true},
        {Out::Tray, Back::TrayMenu, Size::Dragged, Box::Copy, false},
        {Out::Tray, Back::MiniWindow, Size::Maximised, Box::None, true},
        {Out::BossKey, Back::BossKey, Size::Dragged, Box::None, false},
        // A hand-over maximises a minimised window, keeping its restore size.
        {Out::Tray, Back::HandOver, Size::Dragged, Box::None, true},
        {Out::BossKey, Back::BossKey, Size::Maximised, Box::Question, true},
        {Out::BossKey, Back::HandOver, Size::Dragged, Box::None, false},
        // The boss key restores a minimised window to its restore size.
        {Out::Tray, Back::BossKey, Size::Maximised, Box::None, false},
    };
    pointerToTheMiddle();
    startRemembered({{QStringLiteral("setup"), QStringLiteral("1")},
                     {QStringLiteral("ma"), makeClientId()},
                     {QStringLiteral("NoAutohide"), QStringLiteral("1")},
                     {QStringLiteral("Autoshowinfo"), QStringLiteral("0")},
                     {QStringLiteral("tab"), QStringLiteral("2")}},
                    QStringLiteral("vip"), QStringLiteral("vip888"));
    m_pid = process->processId();
    const QString main = desktop::waitForWindow(*process, QStringLiteral("^Quillor V"), {}, kPatienceMs);
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !service->requestLog().filter(QStringLiteral("m=P-")).isEmpty() && !trayIcon().isEmpty(); },
        kPatienceMs));
    // Any box of the log-in answered.
    for (const Seen& s : look())
        if (s.viewable && s.client.width() > 32 && s.title != u"Mini" && s.id != main)
            desktop::press(s.id, QStringLiteral("Return"));

    // The mini window dragged up until part of it lies above the screen's top edge.
    QList<Seen> minis;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(minis = titled(look(), "^Mini$")).isEmpty(); }, 5000));
    const QPoint grip = minis.first().client.topLeft() + QPoint(40, 16);
    drag(grip, QPoint(grip.x() - 700, 6));
    pointerToTheMiddle();
    QRect miniAt;
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::dockedAtTheTop((miniAt = titled(look(), "^Mini$").first().client).top()); }, 3000))
        << "the mini window is not partly above the screen: " << miniAt.top();

    const auto maximiseButton = [&] { desktop::toggleMaximisedByTheWindowManager(main, desktop::placement(main).client); };
    const auto toMaximised = [&](bool maximised) {
        maximiseButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main) == maximised; }, 5000))
            << "the title bar's button did not " << (maximised ? "maximise" : "un-maximise");
        QTest::qWait(350); // the window manager's frame settles
    };

    QSize dragged;
    for (const Row& row : rows) {
        SCOPED_TRACE("out " + std::to_string(int(row.out)) + ", back " + std::to_string(int(row.back)) + ", " +
                     (row.size == Size::Maximised ? "maximised" : "dragged") + ", box " + std::to_string(int(row.box)));
        // The size state, by the title bar's button as a user makes it; an un-maximise shows the
        // restore size the roads before kept.
        if (row.size == Size::Maximised) {
            if (desktop::isMaximised(main)) {
                ASSERT_NO_FATAL_FAILURE(toMaximised(false));
            }
            ASSERT_NO_FATAL_FAILURE(toMaximised(true));
        } else {
            if (desktop::isMaximised(main)) {
                ASSERT_NO_FATAL_FAILURE(toMaximised(false));
                const QSize restored = desktop::placement(main).client.size();
                const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
                if (dragged.isValid()) {
                    EXPECT_EQ(restored, dragged) << "the restore size was lost";
                } else {
                    EXPECT_LT(restored.width(), area.width() - 20) << "a restore size the size of the screen";
                }
            }
            dragged = QSize(900 - 40 * int(&row - rows), 600);
            desktop::tool(QStringLiteral("xdotool"),
                          {QStringLiteral("windowsize"), main, QString::number(dragged.width()), QString::number(dragged.height())});
            ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).client.size() == dragged; }, 5000));
            QTest::qWait(350); // the size settles as the restore size
        }
        const QRect mainBefore = desktop::placement(main).client;

        // A question under the boss key is set going before the road: the servers answer late
        // and wrongly, so the question comes once the program is out of sight.
        qsizetype requestsBefore = threeDayRequests();
        if (row.box == Box::Question) {
            service->setAnswer(QStringLiteral("*"), SimService::Endpoint::Intraday, QStringLiteral("x"));
            if (row.out == Out::BossKey) {
                service->setFaultDelayMs(1000);
                service->setFault(QStringLiteral("*"), SimService::Endpoint::Intraday, SimService::Fault::Delay);
                chooseInstrument();
                ASSERT_TRUE(QTest::qWaitFor([&] { return threeDayRequests() > requestsBefore; }, 15000))
                    << "no chart load started";
            }
        }
        goOut(row.out, main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000)) << "still in sight";
        if (row.box == Box::Question) {
            if (row.out != Out::BossKey)
                chooseInstrument();
            waitForEveryServerToFail(requestsBefore);
            service->clearFaults();
            service->clearAnswers();
        }
        if (row.box == Box::Copy) {
            trayMenu(4);
            EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^复制信息$"); }, 3000))
                << "the copy's box did not show while the main window is in the tray";
        }
        // Away: nothing but the mini window, the tray icon and a box that closes itself in sight.
        const QList<Seen> away = look();
        for (const Seen& s : away) {
            const bool kept = s.client.width() <= 32 || s.title == u"Mini" || s.title == u"复制信息";
            EXPECT_FALSE(s.viewable && !kept) << s.title.toStdString() << " is in sight while the main window is away";
        }
        // The mini window stays (a slow machine may catch it between being unmapped and mapped
        // again as its flags are set), unless everything is hidden.
        EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(look(), "^Mini$") == (row.out != Out::BossKey); }, 3000))
            << "the mini window is " << (row.out == Out::BossKey ? "in sight" : "gone");

        // Back.
        if (row.back == Back::MiniWindow) {
            // On the quote panel, the part of it below the screen's top edge.
            const QRect at = titled(look(), "^Mini$").first().client;
            xdo({QStringLiteral("mousemove"), QString::number(at.left() + 30), QString::number(std::max(at.top() + 30, 2)),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                 QStringLiteral("80"), QStringLiteral("1")});
            pointerToTheMiddle();
        } else {
            comeBack(row.back);
        }
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).viewable; }, 8000)) << "the main window did not come back";
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main) == row.maximised; }, 3000))
            << desktop::netWmState(main).join(u' ').toStdString();
        if (!row.maximised) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).client.size() == dragged; }, 3000))
                << "back at " << desktop::placement(main).client.width() << "x" << desktop::placement(main).client.height()
                << ", not at its restore size";
        }
        if (row.size == Size::Dragged && !row.maximised) {
            EXPECT_EQ(desktop::placement(main).client.topLeft(), mainBefore.topLeft()) << "the main window moved";
        }
        // The mini window where it was, not at the screen's corner.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<Seen> now = titled(look(), "^Mini$");
                return !now.isEmpty() && now.first().viewable && now.first().client.topLeft() == miniAt.topLeft();
            },
            3000))
            << "the mini window is at " << titled(look(), "^Mini$").value(0).client.left() << ","
            << titled(look(), "^Mini$").value(0).client.top() << ", not where it was";

        // The box asked for while away in front, with the focus; else the main window has it.
        const char* boxTitle = row.box == Box::Question ? "^Quillor$" : row.box == Box::Copy ? "^复制信息$" : nullptr;
        QString box;
        if (boxTitle != nullptr) {
            // The copy's box closes itself three seconds after it showed: on a busy machine the
            // road back can come later, and then the box is gone for good (no window of its title
            // left), not left behind hidden.
            bool closedItself = false;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QList<Seen> boxes = titled(look(), boxTitle);
                    for (const Seen& s : boxes)
                        if (s.viewable)
                            box = s.id;
                    closedItself = row.box == Box::Copy && boxes.isEmpty();
                    return !box.isEmpty() || closedItself;
                },
                5000))
                << boxTitle << " did not come with the main window";
        }
        const QString focus = box.isEmpty() ? main : box;
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == focus; }, 3000))
            << "the focus is on " << desktop::windowName(activeWindow()).toStdString() << ", not "
            << desktop::windowName(focus).toStdString();
        if (!box.isEmpty()) {
            const QStringList order = stacking();
            EXPECT_GT(order.indexOf(box), order.indexOf(main)) << "the box is behind the main window";
        }
        if (row.box == Box::Question && !box.isEmpty()) {
            EXPECT_GT(desktop::placement(box).client.width(), 200) << "the question was not laid out";
            if (&row == rows)
                savePicture(screen(), QStringLiteral("owned_question_back_from_the_tray.png"));
            // "是": the load is tried again, and the servers answer now.
            desktop::press(box, QStringLiteral("y"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(box).viewable; }, 5000)) << "the question stayed";
            EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == main; }, 3000));
        }
        if (row.box == Box::Copy) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !inSight(look(), "^复制信息$"); }, 8000))
                << "the copy's box did not close itself";
        }
        if (row.out == Out::BossKey && row.back == Back::BossKey && row.size == Size::Dragged)
            savePicture(screen(), QStringLiteral("owned_dragged_main_and_mini_after_boss_key.png"));
    }
}


// Boxes of different kinds arriving one after the other, from the program's own doings: the
// alert pop-up (an alert met by any price, armed in the editor while the quotes are held back and
// rung by the next quote), the service's notice "系统公告" and "logged in elsewhere" (from the
// keep-alive), and the question of a chart load that every server failed.
class BoxesOfEveryKind : public OwnedWindowsThroughEveryRoad {
protected:
    BoxesOfEveryKind() : OwnedWindowsThroughEveryRoad(withFrequentKeepAlives()) {}

    static SimService::Options withFrequentKeepAlives() {
        SimService::Options o;
        o.helloSeconds = 11; // the shortest the program takes; a member's every other second
        return o;
    }

    enum class Kind { Alert, Notice, Question, LoggedElsewhere };

    static const char* titleOf(Kind kind) {
        switch (kind) {
        case Kind::Alert:
            return "^提醒$";
        case Kind::Notice:
            return "^系统公告$";
        case Kind::Question:
        case Kind::LoggedElsewhere:
            break;
        }
        return "^Quillor$";
    }

    // The key that answers a box of the kind: the alert pop-up's Escape, a question's "是", the
    // others' "确定".
    static QString answerKey(Kind kind) {
        return kind == Kind::Alert ? QStringLiteral("Escape") : kind == Kind::Question ? QStringLiteral("y")
                                                                                        : QStringLiteral("Return");
    }

    // The one window of the kind in sight; empty when there is none.
    [[nodiscard]] QString boxInSight(Kind kind) const {
        for (const Seen& s : titled(look(), titleOf(kind)))
            if (s.viewable)
                return s.id;
        return {};
    }

    // A run of `user` with no notice open, the main window maximised on screen.
    void startRun(const QString& user, const QString& password, QList<std::pair<QString, QString>> settings,
                  QString& main) {
        program.stop();
        service->notices().clear();
        service->clearFaults();
        service->clearAnswers();
        pointerToTheMiddle();
        // On the intraday chart's tab, whose instrument's days a choice in the tray menu loads.
        settings += {{QStringLiteral("setup"), QStringLiteral("1")},
                     {QStringLiteral("ma"), makeClientId()},
                     {QStringLiteral("Autoshowinfo"), QStringLiteral("0")},
                     {QStringLiteral("tab"), QStringLiteral("2")}};
        startRemembered(settings, user, password);
        m_pid = process->processId();
        main = desktop::waitForWindow(*process, QStringLiteral("^Quillor V"), {}, kPatienceMs);
        ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.output();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !service->requestLog().filter(QStringLiteral("m=P-")).isEmpty() && !trayIcon().isEmpty(); },
            kPatienceMs));
        QTest::qWait(1500);
        for (const Seen& s : look())
            if (s.viewable && s.client.width() > 32 && s.title != u"Mini" && s.id != main)
                desktop::press(s.id, QStringLiteral("Return"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::isMaximised(main); }, kPatienceMs));
    }

    [[nodiscard]] qsizetype quoteRequests() const {
        return service->requestLog().filter(QStringLiteral("m=now-price")).size();
    }

    [[nodiscard]] qsizetype keepAlives() const {
        qsizetype n = 0;
        for (const SimService::FormPost& p : service->formPosts())
            n += QUrl::fromPercentEncoding(p.body).contains(QStringLiteral("do=stat"));
        return n;
    }

    // An alert on the first instrument met by any price, added in the editor while the quotes
    // hold that instrument without a price (a price of 0 meets no alert): it rings at the first
    // quote once the quotes are let through.
    void armAlert(const QString& main) {
        QStringList rows = service->market().snapshotText(inTradingHours({}).now()).split(u'|');
        ASSERT_GT(rows.size(), 2);
        QStringList first = rows[1].split(u',');
        ASSERT_GT(first.size(), 1);
        first[1] = QStringLiteral("0");
        rows[1] = first.join(u',');
        service->setAnswer(QStringLiteral("*"), SimService::Endpoint::Snapshot, rows.join(u'|'));
        // Held once a quote without the price has come.
        const qsizetype before = quoteRequests();
        ASSERT_TRUE(QTest::qWaitFor([&] { return quoteRequests() > before + 1; }, 15000)) << "no quote";
        desktop::clickIn(main, QPoint(200, 30));
        const QString editor = desktop::waitForWindow(*process, QStringLiteral("^预警提醒设置"), {}, 10000);
        ASSERT_FALSE(editor.isEmpty()) << "the alert editor did not open";
        QTest::qWait(500);
        desktop::clickIn(editor, QPoint(255, 17));
        xdo({QStringLiteral("type"), QStringLiteral("0.01")});
        desktop::clickIn(editor, QPoint(390, 17));
        QTest::qWait(300);
        desktop::press(editor, QStringLiteral("alt+F4"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(editor).viewable; }, 5000));
    }

    // The box of `kind` asked for now; back once the program has asked for it, in sight or not.
    void arrive(Kind kind) {
        switch (kind) {
        case Kind::Alert: {
            const qsizetype before = quoteRequests();
            service->clearAnswers();
            ASSERT_TRUE(QTest::qWaitFor([&] { return quoteRequests() > before; }, 15000)) << "no quote";
            QTest::qWait(1500);
            break;
        }
        case Kind::Notice:
        case Kind::LoggedElsewhere: {
            if (kind == Kind::Notice)
                service->notices().add(0, QStringLiteral("1第%1条测试公告").arg(++m_notices), platform::pcNow());
            else
                service->accounts().forceLoggedInElsewhere(1);
            const qsizetype before = keepAlives();
            ASSERT_TRUE(QTest::qWaitFor([&] { return keepAlives() > before; }, 25000)) << "no keep-alive";
            QTest::qWait(1500);
            break;
        }
        case Kind::Question:
            // Asked under the boss key, it was set going before the road (askLate).
            if (m_questionUnderWay) {
                m_questionUnderWay = false;
            } else {
                const qsizetype before = threeDayRequests();
                service->setAnswer(QStringLiteral("*"), SimService::Endpoint::Intraday, QStringLiteral("x"));
                chooseInstrument();
                waitForEveryServerToFail(before);
            }
            // "是" tries again, and the servers answer then.
            service->clearFaults();
            service->clearAnswers();
            break;
        }
    }

    // A question that comes only once the boss key has hidden the program: the servers answer it
    // late and wrongly, from a choice made while the tray icon is still there.
    void askLate() {
        const qsizetype before = threeDayRequests();
        service->setAnswer(QStringLiteral("*"), SimService::Endpoint::Intraday, QStringLiteral("x"));
        service->setFaultDelayMs(1000);
        service->setFault(QStringLiteral("*"), SimService::Endpoint::Intraday, SimService::Fault::Delay);
        chooseInstrument();
        ASSERT_TRUE(QTest::qWaitFor([&] { return threeDayRequests() > before; }, 15000)) << "no chart load started";
        m_questionUnderWay = true;
        m_lateBefore = before;
    }

    void questionUnderTheBossKey() { waitForEveryServerToFail(m_lateBefore); }

    int m_notices = 0;
    bool m_questionUnderWay = false;
    qsizetype m_lateBefore = 0;
};

// Box kinds in pairs, the second asked for while the first is open, with the main window on
// screen or away and back by a road: the second, the newest, stands in front of the first (above
// other programs' windows too when the first does) with the focus, so the key pressed answers it;
// the first then has the focus. An alert met while the boss key hides the program waits out of
// sight with everything else, and comes back with the program.
TEST_F(BoxesOfEveryKind, TheNewestBoxIsInFrontWithTheFocus) {
    struct Row {
        Kind first;
        Kind second;
        std::optional<Out> out; // none: the main window stays on screen
        Back back;
    };
    const Row rows[] = {
        {Kind::Alert, Kind::Notice, {}, Back::TrayIcon},
        {Kind::Alert, Kind::Notice, Out::Tray, Back::TrayIcon},
        {Kind::Alert, Kind::Notice, Out::BossKey, Back::BossKey},
        {Kind::Notice, Kind::Alert, {}, Back::TrayIcon},
        {Kind::Notice, Kind::Alert, Out::Tray, Back::TrayMenu},
        {Kind::Notice, Kind::Alert, Out::BossKey, Back::HandOver},
        {Kind::Question, Kind::Notice, {}, Back::TrayIcon},
        {Kind::Question, Kind::Notice, Out::Tray, Back::HandOver},
        {Kind::Question, Kind::Notice, Out::BossKey, Back::BossKey},
        // The last rows log out: each in a run of its own.
        {Kind::Alert, Kind::LoggedElsewhere, Out::Tray, Back::TrayMenu},
        {Kind::Alert, Kind::LoggedElsewhere, {}, Back::TrayIcon},
    };
    QString main;
    bool running = false;
    for (const Row& row : rows) {
        const int n = int(&row - rows);
        SCOPED_TRACE("row " + std::to_string(n + 1) + ": kinds " + std::to_string(int(row.first)) + " then " +
                     std::to_string(int(row.second)) + (row.out ? ", out " + std::to_string(int(*row.out)) : ", present") +
                     ", back " + std::to_string(int(row.back)));
        if (!running) {
            ASSERT_NO_FATAL_FAILURE(startRun(QStringLiteral("test"), QStringLiteral("quarmelo"), {}, main));
            running = true;
        }
        const bool withAlert = row.first == Kind::Alert || row.second == Kind::Alert;
        if (withAlert) {
            ASSERT_NO_FATAL_FAILURE(armAlert(main));
        }
        if (row.out == Out::BossKey && row.first == Kind::Question) {
            ASSERT_NO_FATAL_FAILURE(askLate());
        }
        if (row.out) {
            goOut(*row.out, main);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000)) << "still in sight";
            QTest::qWait(800);
        }
        if (row.out == Out::BossKey && row.first == Kind::Question)
            questionUnderTheBossKey();
        ASSERT_NO_FATAL_FAILURE(arrive(row.first));
        ASSERT_NO_FATAL_FAILURE(arrive(row.second));

        // Away: in sight only what stays there (the alert pop-up, "logged in elsewhere", the mini
        // window, the tray icon), nothing under the boss key.
        if (row.out) {
            for (const Seen& s : look()) {
                const bool staysInSight = s.client.width() <= 32 || s.title == u"Mini" || s.title == u"提醒" ||
                                          (row.second == Kind::LoggedElsewhere && s.title == u"Quillor");
                EXPECT_FALSE(s.viewable && (row.out == Out::BossKey || !staysInSight))
                    << s.title.toStdString() << " is in sight while the main window is away";
            }
        }
        // Back by a road that "logged in elsewhere", open and blocking nothing, leaves working.
        if (row.out) {
            comeBack(row.back);
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(QTest::qWaitFor([&] { return desktop::placement(main).viewable; }, 8000))
                << "the main window did not come back";
        }
        QString first;
        QString second;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                first = boxInSight(row.first);
                second = boxInSight(row.second);
                return !first.isEmpty() && !second.isEmpty();
            },
            8000))
            << "in sight: the first box " << !first.isEmpty() << ", the second " << !second.isEmpty();
        if (first.isEmpty() || second.isEmpty())
            return;
        QTest::qWait(800);
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == second; }, 5000))
            << "the focus is on " << desktop::windowName(activeWindow()).toStdString();
        const QStringList order = stacking();
        EXPECT_TRUE(inFrontOf(second, first, order)) << "the newer box is behind the older one";
        EXPECT_TRUE(inFrontOf(second, main, order)) << "the newer box is behind the main window";
        if (above(first)) {
            EXPECT_TRUE(above(second)) << "an older box above other programs, the newer not";
        }
        if (n == 0 || n == 6 || n == 10)
            savePicture(screen(), QStringLiteral("boxes_in_pairs_row_%1.png").arg(n + 1));

        // The key goes where the focus is: it answers the newer box, and the older one has the
        // focus then.
        xdo({QStringLiteral("key"), answerKey(row.second)});
        if (row.second == Kind::LoggedElsewhere) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return loginWindowInstead(main, second); }, 10000))
                << "no log-in window after \"确定\"";
            QTest::qWait(1000);
            EXPECT_FALSE(inSight(look(), titleOf(row.first))) << "the first box outlived the log-out";
            running = false;
            continue;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(second).viewable; }, 5000))
            << "the key did not answer the newer box";
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == first; }, 5000))
            << "the focus is on " << desktop::windowName(activeWindow()).toStdString() << ", not the older box";
        xdo({QStringLiteral("key"), answerKey(row.first)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(first).viewable; }, 5000))
            << "the key did not answer the older box";
        QTest::qWait(1000);
    }
}

// "Logged in elsewhere" heard while a member's main window is in the tray, minimised to the
// taskbar or hidden by the boss key: the box is on screen at once, above every window, with the
// focus (under the boss key it waits hidden and is in front when the program is back), and the
// member's live link is closed on the user server's side at once, box open or not; its "确定"
// brings the log-in window.
TEST_F(BoxesOfEveryKind, LoggedInElsewhereIsSeenAtOnceAndEndsTheLink) {
    struct Row {
        const char* where;
        Out out;
        bool taskbar; // minimising leaves the main window in the taskbar
    };
    const Row rows[] = {
        {"in the tray", Out::Tray, false},
        {"on the taskbar", Out::Minimise, true},
        {"under the boss key", Out::BossKey, false},
    };
    const auto links = [&] {
        int n = 0;
        for (SimUserServer* server : service->userServers())
            n += server->connectionCount();
        return n;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        QString main;
        QList<std::pair<QString, QString>> settings;
        if (row.taskbar)
            settings.append({QStringLiteral("minnohide"), QStringLiteral("1")});
        ASSERT_NO_FATAL_FAILURE(startRun(QStringLiteral("vip"), QStringLiteral("vip888"), settings, main));
        ASSERT_TRUE(QTest::qWaitFor([&] { return links() == 1; }, kPatienceMs)) << "the member's live link";
        goOut(row.out, main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000)) << "still in sight";
        QTest::qWait(800);
        ASSERT_NO_FATAL_FAILURE(arrive(Kind::LoggedElsewhere));
        EXPECT_TRUE(QTest::qWaitFor([&] { return links() == 0; }, 3000)) << "the live link stays connected";
        QString box = boxInSight(Kind::LoggedElsewhere);
        if (row.out == Out::BossKey) {
            EXPECT_TRUE(box.isEmpty()) << "the box shows through the boss key";
            for (const Seen& s : look())
                EXPECT_FALSE(s.viewable) << s.title.toStdString() << " is in sight under the boss key";
            bossKey();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !(box = boxInSight(Kind::LoggedElsewhere)).isEmpty(); }, 8000))
                << "the box did not come back with the program";
        } else {
            ASSERT_FALSE(box.isEmpty()) << "the box waits for the main window";
            EXPECT_FALSE(desktop::placement(main).viewable) << "the box brought the main window back";
            EXPECT_FALSE(trayIcon().isEmpty()) << "no tray icon";
            savePicture(screen(), QStringLiteral("logged_in_elsewhere_%1.png").arg(row.taskbar ? "taskbar" : "tray"));
        }
        if (box.isEmpty())
            continue;
        EXPECT_TRUE(above(box)) << desktop::netWmState(box).join(u' ').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == box; }, 5000))
            << "the focus is on " << desktop::windowName(activeWindow()).toStdString();
        EXPECT_GT(desktop::placement(box).client.width(), 200) << "the box was not laid out";
        // Nothing links again while the box waits for its answer.
        QTest::qWait(3000);
        EXPECT_EQ(links(), 0) << "linked again";
        xdo({QStringLiteral("key"), QStringLiteral("Return")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return loginWindowInstead(main, box); }, 10000)) << "no log-in window after \"确定\"";
        EXPECT_EQ(links(), 0);
    }
}

} // namespace
