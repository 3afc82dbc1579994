// The program's windows as the desktop changes under them, read from the X server, with the same
// expectations on every window manager (run under tools/displays.sh, on each): the Mini stays on
// screen while the main window is minimised or in the tray and goes only with the boss key; a move
// of the Mini made through the window manager (a drag with its modifier key) stands; a monitor
// that goes takes no window with it (two monitors, tools/twomonitors.sh); on a 640 x 480 screen
// (tools/onescreen.sh) the settings dialog keeps inside the work area (where its fixed size and a
// tall title bar do not fit, its title at the top and its buttons above the taskbar) and the
// top-most Mini covers none of its buttons. The program runs in this process; the desktops of their own are virtual
// screens that this executable runs on again. Pictures: <build dir>/gallery/desktopchanges/*.png.
#include "common/windowutil.h"
#include "companions/custring.h"
#include "companions/mainset.h"
#include "companions/mini.h"
#include "platform/desktop.h"
#include "platform/forms.h"
#include "platform/x11window.h"
#include "tests/mainwindow/mainondisplay.h"
#include "tests/support/wmstate.h"

#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kPatienceMs = 20000; // a guard against hanging, not a measure

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window manager this desktop runs (tools/wm.sh), and the key it moves a window with.
QString windowManager() { return qEnvironmentVariable("BRELTO_WM", QStringLiteral("fluxbox")); }
QString moveModifier() {
    const QString wm = windowManager();
    return wm == u"metacity" || wm == u"mutter" ? QStringLiteral("super") : QStringLiteral("alt");
}

// Runs xdotool with the event loop running, as the program runs while the user acts.
bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return waitUntil([&] { return p.state() == QProcess::NotRunning; }, kPatienceMs) &&
           p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The X window of `window` and the top-level window that holds it on the desktop (its frame, or
// itself where the window manager gave it none).
xcb_window_t nativeOf(const QWidget& window) { return static_cast<xcb_window_t>(window.windowHandle()->winId()); }
xcb_window_t topLevelOf(xcb_window_t id) {
    xcb_connection_t* c = connection();
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
        if (tree == nullptr)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return id;
        id = parent;
    }
}

// The top-level window in front at a point of the desktop: the one a click there reaches.
xcb_window_t frontWindowAt(QPoint at) {
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr)
        return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    xcb_window_t front = XCB_WINDOW_NONE;
    // Bottom to top: the last viewable one holding the point is in front.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && front == XCB_WINDOW_NONE; --i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (a != nullptr && g != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
            QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width).contains(at))
            front = children[i];
        free(a);
        free(g);
    }
    free(tree);
    return front;
}

// Where the X server has a top-level window of the desktop (relative to the root).
QPoint topLeftOnDesktop(xcb_window_t id) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), id), nullptr);
    const QPoint at = g != nullptr ? QPoint(g->x, g->y) : QPoint(-99999, -99999);
    free(g);
    return at;
}

// Whether the window manager moves a window's frame as the pointer goes (rather than an outline
// that becomes the window's place once the button is up, as fluxbox does by default).
bool framesFollowTheDrag() { return windowManager() != u"fluxbox"; }

// The user drags `window` with the window manager's own move: the modifier key held, the button
// pressed at `grab`, the window dropped with the pointer at `drop`. As a user's hand, the pointer
// goes on only once the window manager has taken the drag: it takes it once it has read the press
// and a move (events sent in one burst may all be read after the button is up, a click to it),
// so the pointer is nudged until the frame follows it.
bool dragThroughWindowManager(const QWidget& window, QPoint grab, QPoint drop) {
    const xcb_window_t frame = topLevelOf(nativeOf(window));
    const QPoint frameAt = topLeftOnDesktop(frame);
    const QString modifier = moveModifier();
    const auto pointerTo = [](QPoint at) {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    };
    if (!xdotool({QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
                  QStringLiteral("keydown"), modifier, QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    bool taken = true;
    if (framesFollowTheDrag()) {
        const QPoint halfway = grab + (drop - grab) / 2;
        int nudge = 0;
        // A window manager behind the pointer has the frame at the nudge before.
        taken = waitUntil(
            [&] {
                if (!pointerTo(halfway + QPoint(nudge++ % 2, 0)))
                    return false;
                const QPoint by = topLeftOnDesktop(frame) - frameAt - (halfway - grab);
                return by == QPoint(0, 0) || by == QPoint(1, 0);
            },
            kPatienceMs);
        taken = taken && pointerTo(drop) &&
                waitUntil([&] { return topLeftOnDesktop(frame) == frameAt + (drop - grab); }, kPatienceMs);
    } else {
        taken = pointerTo(grab + (drop - grab) / 2) && pointerTo(drop);
    }
    const bool released = xdotool({QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("keyup"), modifier});
    return taken && released;
}

// A window on the desktop as the X server has it: its own area, and whether it is in sight (mapped
// and not iconic).
struct OnDesktop {
    QRect client;
    bool inSight = false;
};
OnDesktop onDesktop(const QWidget& window) {
    OnDesktop d;
    if (const std::optional<QPoint> at = platform::placeOnDesktop(&window))
        d.client = QRect(*at, window.size());
    d.inSight = window.isVisible() && platform::mappedOnDesktop(&window).value_or(false) &&
                !platform::iconicOnDesktop(&window).value_or(true);
    return d;
}

// The frame round a window's own area where the X server has it.
QRect frameOnDesktop(const QWidget& window) {
    const QRect client = onDesktop(window).client;
    const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    return client.marginsAdded(frame);
}

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class DesktopChanges : public MainOnTheDesktop {
protected:
    DesktopChanges() : MainOnTheDesktop(QStringLiteral("DESKTOPCHANGES")) {}

    void TearDown() override {
        if (platform::isLoaded<MainSet>())
            mainSet().unload();
        if (platform::isLoaded<CustRingForm>())
            custRing().unload();
        MainOnDisplay::TearDown();
        platform::unloadAll();
        platform::pauseMs(0);
    }

    // A guest's log-in with the Mini shown and `more` settings besides; the main window once it is
    // up with the Mini beside it.
    bool logIn(const QString& more = {}) {
        write(QStringLiteral("set.ini"),
              (QStringLiteral("[Main Set]\r\nsetup=1\r\nma=%1\r\nmini=1\r\nNoAutohide=1\r\n").arg(ClientId) + more)
                  .toLatin1());
        service = startLocalService({});
        if (!service)
            return false;
        loginForm().Command2_Click();
        return waitUntil(
            [] {
                return MainStarted && platform::isLoaded<MainForm>() && platform::isLoaded<MiniForm>() &&
                       Main().isVisible() && onDesktop(Main()).inSight && onDesktop(Mini()).inSight;
            },
            kPatienceMs);
    }

    // Runs this executable's case `name` again on a desktop of its own made by `script` (with
    // `args` before the command), as the case of this desktop it is.
    static void runOnDesktop(const QString& name, const QStringList& script) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child finds its display in DISPLAY, not in the one ctest handed this test.
        env.remove(QStringLiteral("CTEST_RESOURCE_GROUP_0"));
        for (const QString& key : env.keys())
            if (key.startsWith(u"CTEST_RESOURCE_GROUP_0_"))
                env.remove(key);
        env.insert(QStringLiteral("BRELTO_DESKTOP_OF_ITS_OWN"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("bash"),
                    script + QStringList{QCoreApplication::applicationFilePath(),
                                         QStringLiteral("--gtest_filter=DesktopChanges.DISABLED_") + name,
                                         QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForFinished(10 * 60 * 1000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.right(6000).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.right(6000).toStdString();
    }
    static bool onItsOwnDesktop() { return !qEnvironmentVariableIsEmpty("BRELTO_DESKTOP_OF_ITS_OWN"); }
};

// The main window leaves the screen by each road; the Mini stays in sight (not iconic with it)
// but under the boss key, and is in sight again when the main window is back.
TEST_F(DesktopChanges, TheMiniStaysOnScreenWhileTheMainWindowIsAway) {
    struct Road {
        const char* name;
        bool keepTaskbarEntry; // 最小化时不隐藏任务栏窗口
        bool bossKey;
    };
    const Road roads[] = {
        {"minimised by its title-bar button, into the tray", false, false},
        {"minimised by its title-bar button, onto the taskbar", true, false},
        {"hidden by the boss key", false, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(logIn(road.keepTaskbarEntry ? QStringLiteral("minnohide=1\r\n") : QString()));
        MainForm& main = Main();
        MiniForm& mini = Mini();
        if (road.bossKey) {
            ShowHideMain();
            EXPECT_TRUE(waitUntil([&] { return !main.isVisible() && !onDesktop(mini).inSight; }, kPatienceMs))
                << "the boss key hides the Mini with the main window";
            ShowHideMain();
        } else {
            // The window manager minimises the main window as its title-bar button does; it is gone
            // once the window manager holds it iconic or the program has taken it into the tray.
            ASSERT_TRUE(xdotool({QStringLiteral("windowminimize"), QString::number(nativeOf(main))}));
            ASSERT_TRUE(waitUntil(
                [&] {
                    return road.keepTaskbarEntry ? platform::iconicOnDesktop(&main).value_or(false)
                                                 : !main.isVisible() && !platform::mappedOnDesktop(&main).value_or(true);
                },
                kPatienceMs))
                << "the main window " << (main.isVisible() ? "shown" : "hidden") << ", "
                << (platform::mappedOnDesktop(&main).value_or(false) ? "mapped" : "unmapped") << ", "
                << (platform::iconicOnDesktop(&main).value_or(false) ? "iconic" : "not iconic") << " on the desktop";
            // What the window manager does to the windows of the group it does as it minimises; the
            // program's own answer (into the tray) came after that.
            EXPECT_TRUE(onDesktop(mini).inSight) << "the Mini left with the main window";
            savePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                        QStringLiteral("away-%1.png").arg(road.keepTaskbarEntry ? u"taskbar" : u"tray"),
                        QStringLiteral("desktopchanges"));
            // The way back by the Mini: its double click.
            mini.TosMain();
        }
        EXPECT_TRUE(waitUntil([&] { return onDesktop(main).inSight && onDesktop(mini).inSight; }, kPatienceMs))
            << "back with the main window: the main window " << (onDesktop(main).inSight ? "in sight" : "away")
            << ", the Mini " << (onDesktop(mini).inSight ? "in sight" : "away");
        EXPECT_TRUE(onDesktop(mini).inSight);
        main.unload();
        platform::unloadAll();
        platform::pauseMs(0);
        ConfigLoaded = LoggedIn = IsVip = MainStarted = UseRealtime = PushLost = false;
        LogoutPending = LoggedInThisRun = LogoutUnderWay = false;
    }
}

// The user drags the Mini with the window manager's own move (its modifier key held): the Mini
// stays where it was dropped, also through the boss key, and is remembered there.
TEST_F(DesktopChanges, AMoveOfTheMiniThroughTheWindowManagerStands) {
    // Above the main window, where the pointer reaches it.
    ASSERT_TRUE(logIn(QStringLiteral("InAllTop=1\r\n")));
    // The log-in's notices, which stand over the middle of the screen, answered.
    closeBoxes();
    MiniForm& mini = Mini();
    mini.moveTo(QPoint(500, 300) * 15);
    ASSERT_TRUE(waitUntil([&] { return onDesktop(mini).client.topLeft() == QPoint(500, 300); }, kPatienceMs))
        << text(onDesktop(mini).client);
    for (const QPoint by : {QPoint(-300, 120), QPoint(260, -200)}) {
        const QRect before = onDesktop(mini).client;
        const QPoint grab = before.topLeft() + QPoint(20, before.height() / 2);
        const QPoint drop = grab + by;
        const bool onTop = frontWindowAt(grab) == topLevelOf(nativeOf(mini));
        ASSERT_TRUE(dragThroughWindowManager(mini, grab, drop))
            << "the window manager took no drag of the Mini at " << text(before) << " (in front at the grab: "
            << (onTop ? "the Mini" : "another window") << ")";
        const QPoint dropped = before.topLeft() + by;
        const std::string row = "moved by " + std::to_string(by.x()) + "," + std::to_string(by.y());
        // Where the user left it, the X server and the Mini's own place agree.
        EXPECT_TRUE(waitUntil(
            [&] {
                return onDesktop(mini).client.topLeft() == dropped && mini.placement().at() == dropped * 15 &&
                       mini.placement().userPlace() == dropped * 15;
            },
            kPatienceMs))
            << row << ": X has " << text(onDesktop(mini).client) << ", the Mini's place "
            << mini.placement().at().x() / 15 << "," << mini.placement().at().y() / 15;
        // Hidden and shown again, it comes back there.
        ShowHideMain();
        ASSERT_TRUE(waitUntil([&] { return !mini.isVisible() && withdrawnByWindowManager(mini); }, kPatienceMs)) << row;
        ShowHideMain();
        EXPECT_TRUE(waitUntil([&] { return onDesktop(mini).inSight && onDesktop(mini).client.topLeft() == dropped; },
                              kPatienceMs))
            << row << " and the boss key twice: X has " << text(onDesktop(mini).client);
    }
}

// Run by AMonitorThatGoesTakesNoWindowWithIt on a desktop of two monitors.
TEST_F(DesktopChanges, DISABLED_AMonitorThatGoes) {
    if (!onItsOwnDesktop())
        GTEST_SKIP() << "run by DesktopChanges.AMonitorThatGoesTakesNoWindowWithIt";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_TRUE(logIn());
    MainForm& main = Main();
    // The main window on the right monitor, with the settings and an alert pop-up on it.
    main.showNormal();
    main.setGeometry(1280 + 140, 60, 1000, 620);
    ASSERT_TRUE(waitUntil([&] { return onDesktop(main).client.left() >= 1280; }, kPatienceMs))
        << "the main window at " << text(onDesktop(main).client) << " (frame " << text(main.frameGeometry())
        << "), screens' work areas: " << [] {
               std::string areas;
               for (const platform::ScreenArea& s : platform::desktopScreens())
                   areas += text(s.geometry) + " has " + text(s.workArea) + "; ";
               return areas;
           }();
    main.openSettings();
    showCustRing(QStringLiteral("黄金 已到 350.00"), &main);
    QWidget* windows[] = {&main, &mainSet(), &custRing()};
    const char* names[] = {"the main window", "程序设置", "the alert pop-up"};
    for (QWidget* w : windows)
        ASSERT_TRUE(waitUntil([&] { return onDesktop(*w).inSight && onDesktop(*w).client.left() >= 1280; }, kPatienceMs))
            << text(onDesktop(*w).client);
    savePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), QStringLiteral("two-monitors.png"),
                QStringLiteral("desktopchanges"));

    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("second")});
    ASSERT_TRUE(xrandr.waitForFinished(kPatienceMs) && xrandr.exitCode() == 0);
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 1; }, kPatienceMs));
    const auto workArea = [] { return platform::workAreaOf(QGuiApplication::primaryScreen()); };
    for (int i = 0; i < 3; ++i) {
        QWidget* w = windows[i];
        EXPECT_TRUE(waitUntil([&] { return onDesktop(*w).inSight && workArea().contains(frameOnDesktop(*w)); },
                              kPatienceMs))
            << names[i] << " is at " << text(frameOnDesktop(*w)) << ", the work area " << text(workArea());
    }
    EXPECT_TRUE(workArea().contains(onDesktop(Mini()).client) || Mini().Ishide) << text(onDesktop(Mini()).client);
    savePicture(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1280, 800).toImage(),
                QStringLiteral("a-monitor-gone.png"), QStringLiteral("desktopchanges"));
}

// xfwm4 sees only the monitors that have an output, and the virtual display's second monitor has
// none: it keeps every window on the first (a program's move and the user's drag alike stop at its
// edge), so the two monitors cannot be set up there.
bool seesBothMonitors() { return windowManager() != u"xfwm4"; }

TEST_F(DesktopChanges, AMonitorThatGoesTakesNoWindowWithIt) {
    if (!seesBothMonitors())
        GTEST_SKIP() << "xfwm4 keeps windows off a monitor without an output, as the virtual display's second is";
    runOnDesktop(QStringLiteral("AMonitorThatGoes"), {QStringLiteral(BRELTO_SOURCE_DIR "/tools/twomonitors.sh")});
}

// Run by TheSettingsFitASmallScreen on a desktop of 640 x 480.
TEST_F(DesktopChanges, DISABLED_SettingsOnASmallScreen) {
    if (!onItsOwnDesktop())
        GTEST_SKIP() << "run by DesktopChanges.TheSettingsFitASmallScreen";
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 640, 480));
    // The Mini above all windows, at its first place: the bottom right corner of the work area.
    ASSERT_TRUE(logIn(QStringLiteral("InAllTop=1\r\n")));
    MainForm& main = Main();
    main.showMaximized();
    MiniForm& mini = Mini();
    const QRect area = platform::workAreaOf(QGuiApplication::primaryScreen());
    ASSERT_TRUE(waitUntil([&] { return area.contains(onDesktop(mini).client); }, kPatienceMs))
        << text(onDesktop(mini).client) << " in " << text(area);
    main.openSettings();
    MainSet& dialog = mainSet();
    ASSERT_TRUE(waitUntil([&] { return onDesktop(dialog).inSight; }, kPatienceMs));
    // Inside the work area, frame and all, once the window manager has framed it. Its size is
    // fixed: where its title bar makes it taller than the work area (a window manager with a tall
    // title bar), its title stands at the top of the work area and only the bottom of its frame,
    // below its buttons, reaches under the taskbar.
    const auto inPlace = [&] {
        const QRect frame = frameOnDesktop(dialog);
        if (frame.height() <= area.height())
            return area.contains(frame);
        return frame.top() == area.top() && frame.left() >= area.left() && frame.right() <= area.right();
    };
    EXPECT_TRUE(waitUntil(inPlace, kPatienceMs))
        << "the dialog at " << text(frameOnDesktop(dialog)) << ", the work area " << text(area);
    // Its buttons above the taskbar, as far as its size lets them: with a title bar of 37 pixels
    // (metacity, mutter) the dialog is 11 pixels taller than a 456-pixel work area, and the
    // buttons' lowest 3 pixels reach under the taskbar; the rest of them stays in reach.
    const QRect frame = frameOnDesktop(dialog);
    const int overflow = std::max(0, frame.height() - area.height());
    for (const SkinButton* button : {dialog.CommandButton1, dialog.CommandButton2}) {
        const QRect onScreen(onDesktop(dialog).client.topLeft() + button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_LE(onScreen.bottom() - area.bottom(), overflow)
            << button->caption().toStdString() << " at " << text(onScreen) << ", the work area " << text(area);
        EXPECT_GE((onScreen & area).height() * 4, onScreen.height() * 3)
            << button->caption().toStdString() << " at " << text(onScreen) << " is mostly under the taskbar";
    }
    // Its buttons are in front where the Mini lies over them: a click on them reaches the dialog.
    const xcb_window_t dialogOnDesktop = topLevelOf(nativeOf(dialog));
    for (const SkinButton* button : {dialog.CommandButton1, dialog.CommandButton2}) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QPoint points[] = {onScreen.center(), onScreen.topLeft() + QPoint(2, 2),
                                 onScreen.bottomRight() - QPoint(2, 2)};
        for (const QPoint at : points)
            EXPECT_TRUE(waitUntil([&] { return frontWindowAt(at) == dialogOnDesktop; }, kPatienceMs))
                << button->caption().toStdString() << " at " << at.x() << "," << at.y()
                << " is covered; the Mini at " << text(onDesktop(mini).client);
    }
    savePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), QStringLiteral("640x480-settings.png"),
                QStringLiteral("desktopchanges"));
    // The Mini is above other programs still, and above the main window.
    EXPECT_TRUE(mini.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    dialog.unload();
    const QPoint miniMiddle = onDesktop(mini).client.center();
    EXPECT_TRUE(waitUntil([&] { return frontWindowAt(miniMiddle) == topLevelOf(nativeOf(mini)); }, kPatienceMs));
}

TEST_F(DesktopChanges, TheSettingsFitASmallScreen) {
    runOnDesktop(QStringLiteral("SettingsOnASmallScreen"),
                 {QStringLiteral(BRELTO_SOURCE_DIR "/tools/onescreen.sh"), QStringLiteral("640x480")});
}

} // namespace
