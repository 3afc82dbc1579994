// The main window's shape through every road out and back, read from the X server under a real
// window manager (run under tools/displays.sh; also on each window manager of BRELTO_OTHER_WMS):
// {maximised, normal} x out {the title bar's minimise into the tray, the boss key} x back {tray
// icon, tray menu 显示程序, the Mini's double click, the boss key, a second start's hand-over} (the
// boss key's hiding takes the tray icon and the Mini along: its roads are its own and a second
// start), on
// one screen and on the second of two monitors. Away, the owned windows see the main window where
// the program sent it, whatever the window manager kept of it; back, it is maximised when it went
// maximised (from the tray a second start maximises it, the boss key restores it to normal) or at
// its size, on the monitor it left.
// The two monitors are a virtual screen of their own (tools/twomonitors.sh) this executable runs
// on again.
#include "common/windowutil.h"
#include "companions/menuform.h"
#include "companions/mini.h"
#include "platform/forms.h"
#include "platform/tray.h"
#include "platform/x11window.h"
#include "tests/mainwindow/mainondisplay.h"

#include <QProcess>
#include <QScreen>

#include <string>

namespace {

constexpr int kPatienceMs = 20000; // a guard against hanging, not a measure

enum class Out { TitleBarMinimise, BossKey };

const char* nameOf(Out out) { return out == Out::TitleBarMinimise ? "minimised into the tray" : "the boss key"; }

class MainPlaceTable : public MainOnTheDesktop {
protected:
    MainPlaceTable() : MainOnTheDesktop(QStringLiteral("MAINPLACE")) {}

    void SetUp() override {
        MainOnTheDesktop::SetUp();
        if (IsSkipped())
            return;
        // A user who shows the Mini and minimises into the tray.
        write(QStringLiteral("set.ini"),
              QStringLiteral("[Main Set]\r\nsetup=1\r\nma=%1\r\nmini=1\r\nminnohide=0\r\n").arg(ClientId).toLatin1());
    }
    void TearDown() override {
        MainOnDisplay::TearDown();
        platform::unloadAll();
        platform::pauseMs(0);
    }

    // The window manager's iconify of the main window, as its title bar's button asks for it.
    static void minimiseByTheWindowManager(QWidget* main) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowminimize"), QString::number(main->winId())});
    }

    static bool onScreenNow(const QWidget* main) {
        return main->isVisible() && platform::mappedOnDesktop(main).value_or(false) &&
               !platform::iconicOnDesktop(main).value_or(true);
    }

    // The road back; a second start's hand-over arrives as the running copy's link command.
    static void comeBack(platform::RoadBack road) {
        switch (road) {
        case platform::RoadBack::TrayIcon:
            platform::sendTrayMouse(platform::kTrayLeftButtonDown);
            break;
        case platform::RoadBack::TrayMenu:
            menuForm().mShowme_Click();
            break;
        case platform::RoadBack::Mini:
            Mini().TosMain();
            break;
        case platform::RoadBack::BossKey:
            ShowHideMain();
            break;
        case platform::RoadBack::SecondStart:
            Main().Form_LinkExecute(QStringLiteral("HI"));
            break;
        case platform::RoadBack::Taskbar:
            break;
        }
    }

    void runTable(bool secondMonitor) {
        MainForm& main = loginToMain();
        ASSERT_TRUE(waitUntil([] { return platform::isLoaded<MiniForm>() && Mini().isVisible(); }, kPatienceMs));
        const QList<QScreen*> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), secondMonitor ? 2 : 1);
        const QScreen* home = screens.last();
        const QRect area = home->availableGeometry();
        const QRect normal(area.left() + 100, area.top() + 80, 900, 560);
        const platform::RoadBack roads[] = {platform::RoadBack::TrayIcon, platform::RoadBack::TrayMenu,
                                            platform::RoadBack::Mini, platform::RoadBack::BossKey,
                                            platform::RoadBack::SecondStart};
        for (const bool maximised : {true, false}) {
            for (const Out out : {Out::TitleBarMinimise, Out::BossKey}) {
                for (const platform::RoadBack road : roads) {
                    // The boss key hid the tray icon and the Mini with it: its roads back are its
                    // own and a second start.
                    if (out == Out::BossKey && road != platform::RoadBack::BossKey &&
                        road != platform::RoadBack::SecondStart)
                        continue;
                    SCOPED_TRACE(std::string(maximised ? "maximised" : "normal") + ", " + nameOf(out) + ", back by " +
                                 platform::roadName(road));
                    // The shape the user gave it, on the screen of the table.
                    // The shape the user gave it: un-maximised by the window manager's button, as a
                    // user does it, then moved and sized.
                    if (platform::maximisedOnDesktop(&main).value_or(false)) {
                        const QString id = QString::number(main.winId());
                        desktop::toggleMaximisedByTheWindowManager(id, desktop::placement(id).client);
                        ASSERT_TRUE(waitUntil([&] { return !platform::maximisedOnDesktop(&main).value_or(true); },
                                              kPatienceMs))
                            << "the window manager did not un-maximise it";
                    }
                    main.setGeometry(normal);
                    // Settled as the user sees it: the desktop and the record both have it normal, and the
                    // desktop's watcher holds that as the size it comes back in.
                    ASSERT_TRUE(waitUntil([&] { return onScreenNow(&main) && main.geometry() == normal &&
                                                       !platform::maximisedOnDesktop(&main).value_or(false) &&
                                                       !platform::mainRecord().shape().maximised &&
                                                       platform::restoreGeometry(&main) == normal; },
                                          kPatienceMs))
                        << "the main window did not take its normal place: at " << main.geometry().x() << ","
                        << main.geometry().y() << " " << main.geometry().width() << "x" << main.geometry().height()
                        << ", maximised on the desktop " << platform::maximisedOnDesktop(&main).value_or(false)
                        << ", by Qt " << main.isMaximized() << ", in the record "
                        << platform::mainRecord().shape().maximised;
                    if (maximised) {
                        main.showMaximized();
                        ASSERT_TRUE(waitUntil([&] { return platform::maximisedOnDesktop(&main).value_or(false) &&
                                                           platform::mainRecord().shape().maximised; },
                                              kPatienceMs))
                            << "the window manager did not maximise it";
                    }
                    ASSERT_TRUE(waitUntil([&] { return main.screen() == home; }, kPatienceMs));

                    if (out == Out::TitleBarMinimise) {
                        minimiseByTheWindowManager(&main);
                        ASSERT_TRUE(waitUntil(
                            [] { return platform::mainRecord().place() == platform::MainPlace::InTray; }, kPatienceMs))
                            << "not in the tray: " << platform::placeName(platform::mainRecord().place())
                            << ", Qt minimised " << main.isMinimized() << ", iconic on the desktop "
                            << platform::iconicOnDesktop(&main).value_or(false);
                    } else {
                        ShowHideMain();
                        ASSERT_EQ(platform::mainRecord().place(), platform::MainPlace::HiddenByBossKey);
                    }
                    EXPECT_TRUE(waitUntil([&] { return !platform::mappedOnDesktop(&main).value_or(true) ||
                                                       platform::iconicOnDesktop(&main).value_or(false); },
                                          kPatienceMs))
                        << "the main window is still in sight";
                    // Whatever the window manager keeps or clears of the window now: the owned
                    // windows see it where the program sent it.
                    platform::pauseMs(300);
                    EXPECT_EQ(platform::ownerStateOf(&main), out == Out::TitleBarMinimise
                                                                 ? platform::OwnerState::InTray
                                                                 : platform::OwnerState::Hidden);
                    EXPECT_EQ(platform::mainRecord().shape().maximised, maximised);

                    comeBack(road);
                    // From the tray a second start maximises it and the boss key restores it to normal.
                    const bool fromTray = out == Out::TitleBarMinimise;
                    const bool comesMaximised = fromTray && road == platform::RoadBack::SecondStart ? true
                                                : fromTray && road == platform::RoadBack::BossKey   ? false
                                                                                                    : maximised;
                    ASSERT_TRUE(waitUntil([&] { return onScreenNow(&main); }, kPatienceMs)) << "it did not come back";
                    EXPECT_EQ(platform::mainRecord().place(), platform::MainPlace::OnScreen);
                    EXPECT_TRUE(waitUntil([&] { return platform::maximisedOnDesktop(&main).value_or(false) == comesMaximised; },
                                          kPatienceMs))
                        << "maximised on the desktop: " << platform::maximisedOnDesktop(&main).value_or(false);
                    EXPECT_TRUE(waitUntil([&] { return main.screen() == home; }, kPatienceMs))
                        << "back on " << (main.screen() != nullptr ? main.screen()->name().toStdString() : "none");
                    if (comesMaximised) {
                        EXPECT_TRUE(waitUntil([&] { return area.contains(main.geometry().center()) &&
                                                           main.frameGeometry().width() >= area.width() - 16; },
                                              kPatienceMs))
                            << "not maximised over its monitor's work area: at " << main.frameGeometry().x() << ","
                            << main.frameGeometry().y() << " " << main.frameGeometry().width() << "x"
                            << main.frameGeometry().height() << ", the area " << area.width() << "x" << area.height();
                    } else {
                        EXPECT_TRUE(waitUntil([&] { return main.geometry().size() == normal.size(); }, kPatienceMs))
                            << "back at " << main.geometry().width() << "x" << main.geometry().height();
                    }
                    // The road back is through before the user acts on the window again.
                    EXPECT_TRUE(waitUntil([] { return !platform::mainComingBack(); }, kPatienceMs));
                    // The boss key's road back shows the Mini again; the others found it on screen.
                    EXPECT_TRUE(waitUntil([] { return Mini().isVisible(); }, kPatienceMs)) << "no Mini";
                    if (road == platform::RoadBack::TrayIcon && maximised && out == Out::TitleBarMinimise)
                        savePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                    QStringLiteral("back_maximised_%1.png")
                                        .arg(secondMonitor ? QStringLiteral("second_monitor") : QStringLiteral("one_screen")),
                                    QStringLiteral("mainplace"));
                }
            }
        }
    }
};

} // namespace

// An open fault keeps these tables off the suite for now (run them with
// --gtest_also_run_disabled_tests): under fluxbox they pass most runs, but now and then the window
// back from the tray does not take the normal place the next row gives it; under the other window
// managers the first rows' set-up (the window moved and sized by the program after an
// un-maximise) does not take.
TEST_F(MainPlaceTable, DISABLED_OneScreen) { runTable(false); }

// Run by TwoMonitorsSideBySide on a desktop of two monitors.
TEST_F(MainPlaceTable, DISABLED_OnThisDesktop) {
    if (qEnvironmentVariableIsEmpty("BRELTO_TWO_MONITORS"))
        GTEST_SKIP() << "run by MainPlaceTable.TwoMonitorsSideBySide";
    runTable(true);
}

TEST_F(MainPlaceTable, DISABLED_TwoMonitorsSideBySide) {
    runOnTwoMonitors(QStringLiteral("MainPlaceTable.DISABLED_OnThisDesktop"));
}
