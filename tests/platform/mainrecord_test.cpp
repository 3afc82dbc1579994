// The main window's record of where it is and why: every move the program makes, every road back,
// and what the desktop reports while the window is away.
#include "platform/eventwait.h"
#include "platform/forms.h"
#include "platform/mainrecord.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <string>

using namespace platform;

namespace {

const QRect kNormal(200, 150, 1000, 600);

// A record brought to `place` the way the program gets there; `maximised` is the shape the window
// had on screen before it went.
MainWindowRecord recordAt(MainPlace place, bool maximised) {
    MainWindowRecord r;
    if (place == MainPlace::NotShown)
        return r;
    r.firstShown();
    r.desktopReports({false, kNormal, QStringLiteral("first")});
    if (maximised)
        r.desktopReports({true, QRect(), QStringLiteral("first")});
    switch (place) {
    case MainPlace::OnTaskbar:
    case MainPlace::HiddenByBossKey:
    case MainPlace::Closing:
        r.sendAway(place);
        break;
    case MainPlace::InTray:
        r.sendAway(MainPlace::OnTaskbar);
        r.sendAway(MainPlace::InTray);
        break;
    default:
        break;
    }
    return r;
}

// Waits with the event loop running until `done` holds, for at most `ms`.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms && !done(); waited += 20)
        pauseMs(20);
    return done();
}

const MainPlace kPlaces[] = {MainPlace::NotShown, MainPlace::OnScreen,        MainPlace::OnTaskbar,
                             MainPlace::InTray,   MainPlace::HiddenByBossKey, MainPlace::Closing};

} // namespace

TEST(MainWindowRecord, TheProgramSendsItAwayOnlyWhereTheRulesAllow) {
    struct Case {
        MainPlace from;
        MainPlace to;
        bool allowed;
    };
    const Case cases[] = {
        {MainPlace::OnScreen, MainPlace::OnTaskbar, true},
        {MainPlace::OnScreen, MainPlace::InTray, true},
        {MainPlace::OnScreen, MainPlace::HiddenByBossKey, true},
        {MainPlace::OnScreen, MainPlace::Closing, true},
        {MainPlace::OnTaskbar, MainPlace::InTray, true},
        {MainPlace::OnTaskbar, MainPlace::OnTaskbar, false},
        // The boss key only hides a window on screen; away, it is a road back.
        {MainPlace::OnTaskbar, MainPlace::HiddenByBossKey, false},
        {MainPlace::InTray, MainPlace::HiddenByBossKey, false},
        {MainPlace::InTray, MainPlace::OnTaskbar, false},
        {MainPlace::InTray, MainPlace::Closing, true},
        {MainPlace::HiddenByBossKey, MainPlace::InTray, false},
        {MainPlace::HiddenByBossKey, MainPlace::Closing, true},
        {MainPlace::NotShown, MainPlace::OnTaskbar, false},
        {MainPlace::NotShown, MainPlace::Closing, true},
        // Closing is for good.
        {MainPlace::Closing, MainPlace::OnTaskbar, false},
        {MainPlace::Closing, MainPlace::InTray, false},
        {MainPlace::Closing, MainPlace::HiddenByBossKey, false},
        // Nothing is sent "on screen": that is a road back.
        {MainPlace::InTray, MainPlace::OnScreen, false},
        {MainPlace::OnScreen, MainPlace::NotShown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(placeName(c.from)) + " -> " + placeName(c.to));
        MainWindowRecord r = recordAt(c.from, true);
        ASSERT_EQ(r.place(), c.from);
        const MainShape before = r.shape();
        EXPECT_EQ(r.sendAway(c.to), c.allowed);
        EXPECT_EQ(r.place(), c.allowed ? c.to : c.from);
        EXPECT_EQ(r.shape(), before) << "sending it away must keep the shape it had";
    }
}

// Every road from every place: whether it comes back, and in which shape. A second start
// maximises a minimised window and the boss key restores one to normal; every other road brings
// back the shape it had.
TEST(MainWindowRecord, EveryRoadBackRestoresTheRecordedShape) {
    const RoadBack roads[] = {RoadBack::TrayIcon, RoadBack::TrayMenu,    RoadBack::Mini,
                              RoadBack::BossKey,  RoadBack::SecondStart, RoadBack::Taskbar};
    for (const MainPlace from : kPlaces) {
        for (const RoadBack road : roads) {
            for (const bool maximised : {false, true}) {
                SCOPED_TRACE(std::string(placeName(from)) + " by " + roadName(road) +
                             (maximised ? ", maximised" : ", normal"));
                MainWindowRecord r = recordAt(from, maximised);
                const bool away = from == MainPlace::OnTaskbar || from == MainPlace::InTray ||
                                  from == MainPlace::HiddenByBossKey;
                // Only a window on the taskbar has an entry the desktop restores it from.
                const bool comes = away && (road != RoadBack::Taskbar || from == MainPlace::OnTaskbar);
                MainShape shape;
                EXPECT_EQ(r.bringBack(road, &shape), comes);
                if (!comes) {
                    EXPECT_EQ(r.place(), from);
                    continue;
                }
                EXPECT_EQ(r.place(), MainPlace::OnScreen);
                const bool minimised = from == MainPlace::OnTaskbar || from == MainPlace::InTray;
                const bool expected = minimised && road == RoadBack::SecondStart ? true
                                      : minimised && road == RoadBack::BossKey   ? false
                                                                                 : maximised;
                EXPECT_EQ(shape.maximised, expected);
                EXPECT_EQ(shape.normalGeometry, kNormal);
                EXPECT_EQ(shape.screen, QStringLiteral("first"));
                EXPECT_EQ(r.shape(), shape);
            }
        }
    }
}

// Window managers differ in what they keep of a window that is away: some withdraw it and clear
// its maximised state, some move it; none of that changes the record. On screen, the desktop's
// report is the shape.
TEST(MainWindowRecord, TheDesktopsReportsCountOnlyWhileTheWindowIsOnScreen) {
    const MainShape cleared{false, QRect(0, 0, 1280, 776), QStringLiteral("second")};
    for (const MainPlace place : kPlaces) {
        SCOPED_TRACE(placeName(place));
        MainWindowRecord r = recordAt(place, true);
        const MainShape before = r.shape();
        r.desktopReports(cleared);
        if (place == MainPlace::OnScreen)
            EXPECT_EQ(r.shape(), cleared);
        else
            EXPECT_EQ(r.shape(), before);
    }
    // A maximised window's report carries no normal geometry of its own: the last one stays.
    MainWindowRecord r = recordAt(MainPlace::OnScreen, false);
    r.desktopReports({true, QRect(), QStringLiteral("second")});
    EXPECT_TRUE(r.shape().maximised);
    EXPECT_EQ(r.shape().normalGeometry, kNormal);
    EXPECT_EQ(r.shape().screen, QStringLiteral("second"));
}

TEST(MainWindowRecord, TheNormalGeometryComesBackOnItsScreen) {
    const QRect left(0, 0, 1280, 992);    // a work area with a taskbar below
    const QRect right(1280, 0, 1024, 768);
    struct Case {
        const char* name;
        QRect normal;
        QRect workArea;
        QRect expected;
    };
    const Case cases[] = {
        {"inside stays", QRect(1400, 100, 800, 500), right, QRect(1400, 100, 800, 500)},
        {"over the right edge moves in", QRect(1700, 100, 800, 500), right, QRect(1504, 100, 800, 500)},
        {"below the taskbar moves up", QRect(100, 500, 1000, 600), left, QRect(100, 392, 1000, 600)},
        {"on the other screen is centred here", QRect(100, 100, 800, 500), right, QRect(1392, 134, 800, 500)},
        {"larger than the screen is cut to it", QRect(0, 0, 1200, 900), right, right},
        {"screen gone leaves it", QRect(1400, 100, 800, 500), QRect(), QRect(1400, 100, 800, 500)},
        {"no geometry yet stays none", QRect(), right, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalGeometryOn(c.normal, c.workArea), c.expected) << c.name;
}

TEST(MainWindowRecord, TheOwnedWindowsSeeTheRecordedPlace) {
    struct Case {
        MainPlace place;
        bool maximised;
        OwnerState state;
    };
    const Case cases[] = {
        {MainPlace::NotShown, false, OwnerState::Hidden},
        {MainPlace::OnScreen, false, OwnerState::Normal},
        {MainPlace::OnScreen, true, OwnerState::Maximised},
        {MainPlace::OnTaskbar, true, OwnerState::Minimised},
        {MainPlace::InTray, true, OwnerState::InTray},
        {MainPlace::HiddenByBossKey, true, OwnerState::Hidden},
        {MainPlace::Closing, true, OwnerState::Closing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(placeName(c.place));
        EXPECT_EQ(recordAt(c.place, c.maximised).ownerState(), c.state);
    }
}

namespace {

class RecordedMain : public Form {};

class MainRecordOnForms : public ::testing::Test {
protected:
    void SetUp() override { setQuitHandler([] {}); }
    void TearDown() override {
        setMainForm(nullptr, {});
        unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setQuitHandler(nullptr);
    }
};

} // namespace

// The main window in the tray whose window manager cleared its state (as xfwm4 and metacity do
// with a window they withdraw): its owned windows see it in the tray, where an alert opens at
// once and a tool waits; every road brings it back maximised, as it went.
TEST_F(MainRecordOnForms, TheMainWindowsStateIsItsRecordNotQtsFlags) {
    for (const RoadBack road : {RoadBack::TrayIcon, RoadBack::TrayMenu, RoadBack::Mini}) {
        SCOPED_TRACE(roadName(road));
        auto* main = new RecordedMain;
        main->setGeometry(100, 100, 600, 400);
        setMainForm(main, [](int, int) {});
        main->show();
        main->setWindowState(Qt::WindowMaximized);
        mainWindowReported(main);
        ASSERT_EQ(ownerStateOf(main), OwnerState::Maximised);
        main->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        ASSERT_TRUE(sendMainAway(MainPlace::OnTaskbar));
        EXPECT_EQ(ownerStateOf(main), OwnerState::Minimised);
        ASSERT_TRUE(sendMainAway(MainPlace::InTray));
        EXPECT_FALSE(main->isVisible());
        // What the window manager does to a window it withdrew.
        main->setWindowState(Qt::WindowNoState);
        mainWindowReported(main);
        EXPECT_EQ(ownerStateOf(main), OwnerState::InTray);

        auto* alert = new Form;
        alert->resize(200, 100);
        alert->setOwnedKind(OwnedKind::Alert);
        alert->showForm(main);
        auto* tool = new Form;
        tool->resize(200, 100);
        tool->showForm(main);
        pauseMs(0);
        EXPECT_TRUE(alert->isVisible()) << "the alert waited for a window in the tray";
        EXPECT_FALSE(tool->isVisible()) << "a tool stood on the desktop without its owner";

        ASSERT_TRUE(bringMainBack(road));
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(main->isMaximized()) << "came back un-maximised";
        EXPECT_EQ(mainRecord().place(), MainPlace::OnScreen);
        EXPECT_TRUE(waitUntil([&] { return tool->isVisible(); })) << "the tool did not come back";
        main->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A log-out's hiding is for good: no road brings the window back.
TEST_F(MainRecordOnForms, AClosingMainWindowTakesNoRoadBack) {
    auto* main = new RecordedMain;
    setMainForm(main, [](int, int) {});
    main->show();
    main->hideClosing();
    EXPECT_EQ(mainRecord().place(), MainPlace::Closing);
    EXPECT_FALSE(bringMainBack(RoadBack::TrayIcon));
    EXPECT_FALSE(bringMainBack(RoadBack::SecondStart));
    EXPECT_FALSE(main->isVisible());
}
