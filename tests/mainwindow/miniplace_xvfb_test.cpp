// The Mini's place on the desktop, read from the X server, through every road that moves it (run
// under tools/displays.sh): desktops {one screen; two monitors side by side with the taskbar on the
// first} x the Mini's state {docked at the top, docked at the right, free in the middle of each
// screen, against the seam, dropped low over the taskbar} x events {rows grown, rows shrunk, a
// quote refresh, the boss key twice, 注销 and a new log-in, a restart of the program's windows};
// and on two monitors, the second monitor going and coming back. After each the window stands docked with its sliver, or where the user left it, inside its
// screen's work area when it grew. The program runs in this process; the two monitors are a
// virtual screen of their own (tools/twomonitors.sh) that this executable runs on again.
// Windows centred on their screen keep to the same work area. Pictures:
// <build dir>/gallery/miniplace/*.png.
#include "common/windowutil.h"
#include "companions/mainset.h"
#include "companions/mini.h"
#include "market/quoterun.h"
#include "platform/desktop.h"
#include "platform/forms.h"
#include "platform/x11window.h"
#include "tests/mainwindow/mainondisplay.h"
#include "tests/support/wmstate.h"

#include <QCursor>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPatienceMs = 20000; // a guard against hanging, not a measure
constexpr int kRows = 4;
constexpr int kSliver = 3;    // pixels of a docked window left on the screen
constexpr int kRowHeight = 22;

enum class State { DockedTop, DockedRight, FreeFirst, FreeSecond, AtTheSeam, DroppedLow };
enum class Event { RowsGrown, RowsShrunk, Refresh, BossKeyTwice, LogOutAndIn, Restart };

const char* nameOf(State s) {
    switch (s) {
    case State::DockedTop:
        return "docked at the top";
    case State::DockedRight:
        return "docked at the right";
    case State::FreeFirst:
        return "free in the middle of the first screen";
    case State::FreeSecond:
        return "free in the middle of the second screen";
    case State::AtTheSeam:
        return "free against the seam";
    case State::DroppedLow:
        return "dropped low over the taskbar";
    }
    return "";
}
const char* nameOf(Event e) {
    switch (e) {
    case Event::RowsGrown:
        return "rows grown";
    case Event::RowsShrunk:
        return "rows shrunk";
    case Event::Refresh:
        return "a quote refresh";
    case Event::BossKeyTwice:
        return "the boss key twice";
    case Event::LogOutAndIn:
        return "注销 and a new log-in";
    case Event::Restart:
        return "a restart";
    }
    return "";
}

// The bottom of the desktop's work area as the window manager states it (its taskbar on the
// first screen).
// Whether the desktop's window manager keeps every window inside the work area (tools/wm.sh names
// it).
bool keepsWindowsInside() { return qEnvironmentVariable("BRELTO_WM", QStringLiteral("fluxbox")) != u"fluxbox"; }

int workAreaBottom() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_WORKAREA";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    int bottom = 0;
    if (a != nullptr) {
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (p != nullptr && xcb_get_property_value_length(p) >= 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
            bottom = static_cast<int>(v[1] + v[3]);
        }
        free(p);
        free(a);
    }
    return bottom;
}

class MiniPlaceTable : public MainOnTheDesktop {
protected:
    MiniPlaceTable() : MainOnTheDesktop(QStringLiteral("MINIPLACE")) {}

    void SetUp() override {
        MainOnTheDesktop::SetUp();
        if (IsSkipped())
            return;
        // A user who shows the Mini, with docking on, and no remembered place yet.
        write(QStringLiteral("set.ini"),
              QStringLiteral("[Main Set]\r\nsetup=1\r\nma=%1\r\nmini=1\r\nNoAutohide=0\r\n").arg(ClientId).toLatin1());
        service = startLocalService({});
        ASSERT_TRUE(service);
    }
    void TearDown() override {
        if (platform::isLoaded<MainSet>())
            mainSet().unload();
        MainOnDisplay::TearDown();
        platform::unloadAll();
        platform::pauseMs(0);
    }

    // The pointer where it touches no Mini of the table: the user's hand on the main window.
    static void pointerAway() { QCursor::setPos(60, 330); }

    // A guest's log-in: from the login window a log-out leaves open, or, at a start, as the
    // program's first window.
    bool logIn(bool atStart = false) {
        LoginForm& login = loginForm();
        if (!atStart && !waitUntil([&login] { return login.Command1->isEnabled(); }, kPatienceMs))
            return false;
        login.Command2_Click();
        // Until the first complete load is in, each refresh takes the Mini's rows from the stored
        // settings again: the rows are set once it is.
        if (!waitUntil([] { return MainStarted && platform::isLoaded<MainForm>() && platform::isLoaded<MiniForm>() &&
                                   Mini().isVisible() && ProdCount > kRows && AllDataLoaded; },
                       kPatienceMs))
            return false;
        Main().showNormal();
        Main().setGeometry(0, 0, 1280, 800);
        pointerAway();
        return true;
    }

    bool logOut() {
        Main().MainBar_ButtonClick(0, QStringLiteral("login"));
        const bool out = waitUntil(
            [] { return !MainStarted && !platform::isLoaded<MainForm>() && platform::isLoaded<LoginForm>(); },
            kPatienceMs);
        closeBoxes();
        return out;
    }

    // The program's windows end as at its close (the settings written by the main window's
    // unloading), and it starts again from its login window.
    void restart() {
        Main().unload();
        platform::unloadAll();
        platform::pauseMs(0);
        // What a new process starts with.
        ConfigLoaded = LoggedIn = IsVip = MainStarted = UseRealtime = PushLost = false;
        LogoutPending = LoggedInThisRun = LogoutUnderWay = AllDataLoaded = false;
        UserName.clear();
    }

    // The user drags the Mini by its quote panel until its top-left corner is at `to`.
    static void drag(QPoint to) {
        MiniForm& mini = Mini();
        if (mini.Ishide)
            mini.ShowMe();
        const QPoint grab(12, 8);
        const QPoint from = mini.clientAt() + grab;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&mini, &press);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to + grab - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(at - mini.clientAt()), QPointF(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&mini, &move);
            platform::pauseMs(10);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to + grab - mini.clientAt()), QPointF(to + grab),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&mini, &release);
        pointerAway();
    }

    // Ticks or unticks the first rows of 扩展显示 in the settings dialog, as the user does.
    void setRows(bool ticked) {
        Main().openSettings();
        MainSet& dialog = mainSet();
        for (int i = 0; i < kRows && i < dialog.List1->count(); ++i)
            dialog.List1->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        dialog.unload();
        pointerAway();
    }

    // Waits until the X server has the Mini at `expected` (docked or not as said), mapped by the
    // window manager; a failure names the place it has instead. A window manager that keeps every
    // window inside the work area (all those tested but fluxbox) refuses the Mini a place behind
    // the screen's edge (docked) or over the taskbar (dropped low): it stands where that window
    // manager allows, between its place and its place kept inside the work area, and the Mini
    // leaves it there rather than fight.
    static void expectPlace(QPoint expected, bool docked, const std::string& row) {
        std::optional<QPoint> seen;
        const auto allowed = [&](QPoint at) {
            if (at == expected)
                return true;
            if (!keepsWindowsInside())
                return false;
            const QRect meant(expected, Mini().size());
            const QPoint inside = platform::keptInside(meant, platform::workAreaFor(meant, platform::desktopScreens()));
            return at.x() >= std::min(expected.x(), inside.x()) && at.x() <= std::max(expected.x(), inside.x()) &&
                   at.y() >= std::min(expected.y(), inside.y()) && at.y() <= std::max(expected.y(), inside.y());
        };
        const auto there = [&] {
            seen = platform::isLoaded<MiniForm>() && Mini().isVisible() ? platform::placeOnDesktop(&Mini()) : std::nullopt;
            return seen && allowed(*seen) && Mini().Ishide == docked &&
                   platform::mappedOnDesktop(&Mini()).value_or(false) && !platform::iconicOnDesktop(&Mini()).value_or(true);
        };
        const auto seenText = [&] {
            return std::to_string(seen ? seen->x() : -9999) + "," + std::to_string(seen ? seen->y() : -9999) +
                   (platform::isLoaded<MiniForm>() && Mini().Ishide ? " docked" : " free");
        };
        const bool settled = waitUntil(there, kPatienceMs);
        EXPECT_TRUE(settled) << row << ": expected " << (docked ? "docked " : "free ") << expected.x() << ","
                             << expected.y() << ", X has " << seenText();
        if (!settled)
            return;
        // A look later, past a quote refresh's worth of the watch: the Mini means to stand where it
        // stood, and stands there once what the window manager may still have been doing with it
        // as it mapped it (a busy machine's window manager can be late) is undone.
        platform::pauseMs(120);
        const QPoint meant(Mini().placement().at().x() / 15, Mini().placement().at().y() / 15);
        EXPECT_TRUE(allowed(meant)) << row << ": its place changed after settling, to " << meant.x() << ","
                                    << meant.y();
        EXPECT_TRUE(waitUntil(there, kPatienceMs)) << row << ": moved after settling, X has " << seenText();
    }

    void runTable(bool twoMonitors);
};

void MiniPlaceTable::runTable(bool twoMonitors) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), twoMonitors ? 2 : 1) << "screens Qt sees";
    const QRect first(0, 0, 1280, 800);
    const QRect second = twoMonitors ? QRect(1280, 0, 1280, 800) : first;
    const QRect outer = twoMonitors ? second : first; // the screen with the desktop's right edge
    // A tray of its own (trayer) on a busy machine can take its place after the window manager
    // is up: its strut comes when it does.
    int workBottom = 0;
    waitUntil([&] { return (workBottom = workAreaBottom()) < 800; }, kPatienceMs);
    ASSERT_GT(workBottom, 600);
    ASSERT_LT(workBottom, 800) << "no taskbar on the first screen";
    // The other windows the program places keep to the same work area: one about as tall as it,
    // centred on the screen, leaves the taskbar free (centred on the whole screen it would not).
    {
        EXPECT_EQ(platform::workAreaOf(QGuiApplication::primaryScreen()).bottom() + 1, workBottom);
        QWidget probe;
        probe.setWindowFlag(Qt::Window);
        probe.resize(400, workBottom - 10);
        platform::centreOnScreen(&probe);
        EXPECT_GE(probe.frameGeometry().top(), 0);
        EXPECT_LE(probe.frameGeometry().bottom() + 1, workBottom) << "a window centred on its screen covers the taskbar";
    }

    ASSERT_TRUE(logIn(true));
    MiniForm& mini = Mini();
    // Without a remembered place: the first screen's bottom right corner, above its taskbar.
    {
        const QSize size = mini.size();
        expectPlace({first.right() + 1 - 20 - size.width(), workBottom - size.height()}, false, "first opening");
        savePicture(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, outer.right() + 1, 800).toImage(),
                    twoMonitors ? QStringLiteral("two-first-opening.png") : QStringLiteral("one-first-opening.png"),
                    QStringLiteral("miniplace"));
    }

    std::vector<State> states{State::DockedTop, State::DockedRight, State::FreeFirst, State::DroppedLow};
    if (twoMonitors) {
        states.push_back(State::FreeSecond);
        states.push_back(State::AtTheSeam);
    }
    const Event events[] = {Event::RowsGrown,    Event::RowsShrunk,  Event::Refresh,
                            Event::BossKeyTwice, Event::LogOutAndIn, Event::Restart};
    for (const State state : states) {
        const QSize size = Mini().size();
        const int h0 = size.height();
        // Where the user drops it: docked at the top of the screen with the outer right edge, at
        // the right of that screen, in the middle of a screen, its right edge 2 pixels short of
        // the seam, or with its bottom 12 pixels down into the taskbar.
        QPoint drop;
        switch (state) {
        case State::DockedTop:
            drop = {outer.left() + 500, outer.top() + 4};
            break;
        case State::DockedRight:
            drop = {outer.right() + 1 - size.width() + 2, 300};
            break;
        case State::FreeFirst:
            drop = first.center() - QPoint(size.width() / 2, size.height() / 2);
            break;
        case State::FreeSecond:
            drop = second.center() - QPoint(size.width() / 2, size.height() / 2);
            break;
        case State::AtTheSeam:
            drop = {first.right() + 1 - 2 - size.width(), 300};
            break;
        case State::DroppedLow:
            drop = {200, workBottom + 12 - h0};
            break;
        }
        drag(drop);
        const bool docked = state == State::DockedTop || state == State::DockedRight;
        // The model's answer, written out: docked with its sliver, else where it was left, moved
        // up only as far as the work area needs when it grew.
        const auto expected = [&](int height) {
            switch (state) {
            case State::DockedTop:
                return QPoint(drop.x(), outer.top() + kSliver - height);
            case State::DockedRight:
                return QPoint(outer.right() + 1 - kSliver, drop.y());
            case State::DroppedLow:
                return QPoint(drop.x(), height > h0 ? std::min(drop.y(), workBottom - height) : drop.y());
            default:
                return drop;
            }
        };
        const std::string stateRow = std::string(twoMonitors ? "two monitors" : "one screen") + " x " + nameOf(state);
        expectPlace(expected(h0), docked, stateRow + " x the drop");
        for (const Event event : events) {
            const std::string row = stateRow + " x " + nameOf(event);
            int height = h0;
            switch (event) {
            case Event::RowsGrown:
                setRows(true);
                height = h0 + kRows * kRowHeight;
                break;
            case Event::RowsShrunk:
                setRows(false);
                break;
            case Event::Refresh:
                Main().quotes().DoCaption();
                break;
            case Event::BossKeyTwice:
                ShowHideMain();
                // The second press once the window manager has let the Mini go, as a user's hand is
                // slower than a window manager on a busy machine.
                ASSERT_TRUE(waitUntil([] { return !Mini().isVisible() && withdrawnByWindowManager(Mini()); },
                                      kPatienceMs))
                    << row;
                ShowHideMain();
                ASSERT_TRUE(waitUntil([] { return Mini().isVisible(); }, kPatienceMs)) << row;
                pointerAway();
                break;
            case Event::LogOutAndIn:
                ASSERT_TRUE(logOut()) << row;
                ASSERT_TRUE(logIn()) << row;
                break;
            case Event::Restart:
                restart();
                ASSERT_TRUE(logIn(true)) << row;
                break;
            }
            ASSERT_EQ(Mini().height(), height) << row;
            expectPlace(expected(height), docked, row);
            if (event == Event::RowsGrown && !docked) {
                const QRect on = Mini().geometry();
                const QRect work(0, 0, outer.right() + 1, workBottom);
                EXPECT_TRUE(work.contains(on)) << row << ": grown out of the work area";
            }
            if (event == Event::RowsGrown && (state == State::DockedTop || state == State::FreeSecond))
                savePicture(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, outer.right() + 1, 800).toImage(),
                            QStringLiteral("%1-%2-grown.png")
                                .arg(twoMonitors ? QStringLiteral("two") : QStringLiteral("one"),
                                     state == State::DockedTop ? QStringLiteral("docked-top")
                                                               : QStringLiteral("second-screen")),
                            QStringLiteral("miniplace"));
        }
    }
    if (!twoMonitors)
        return;
    // A change of screens: docked at the second monitor's right edge when the second monitor
    // goes, it docks at the first's; when the second comes back, that edge is a seam again and
    // the window comes out flush with it.
    drag({second.right() + 1 - Mini().width() + 2, 300});
    expectPlace({second.right() + 1 - kSliver, 300}, true, "docked at the second's right");
    const auto xrandr = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xrandr"), args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(xrandr({QStringLiteral("--delmonitor"), QStringLiteral("second")}));
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 1; }, kPatienceMs));
    expectPlace({first.right() + 1 - kSliver, 300}, true, "the second monitor gone");
    ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("second"),
                        QStringLiteral("1280/338x800/211+1280+0"), QStringLiteral("none")}));
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 2; }, kPatienceMs));
    expectPlace({first.right() + 1 - Mini().width(), 300}, false, "the second monitor back");
}

} // namespace

TEST_F(MiniPlaceTable, OneScreen) { runTable(false); }

// Run by TwoMonitorsSideBySide on a desktop of two monitors.
TEST_F(MiniPlaceTable, DISABLED_OnThisDesktop) {
    if (qEnvironmentVariableIsEmpty("BRELTO_TWO_MONITORS"))
        GTEST_SKIP() << "run by MiniPlaceTable.TwoMonitorsSideBySide";
    runTable(true);
}

TEST_F(MiniPlaceTable, TwoMonitorsSideBySide) {
    // xfwm4 sees only the monitors that have an output, and the virtual display's second monitor
    // has none: it keeps every window on the first monitor.
    if (qEnvironmentVariable("BRELTO_WM") == u"xfwm4")
        GTEST_SKIP() << "xfwm4 keeps windows off a monitor without an output, as the virtual display's second is";
    runOnTwoMonitors(QStringLiteral("MiniPlaceTable.DISABLED_OnThisDesktop"));
}
