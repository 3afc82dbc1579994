/*
 * Tests the refresh scheduler through the simulated market fixture, which supplies the simulated
 * service, the run state and a view that records statuses, calls, timers and alerts. Each Timer1
 * tick counts one second down, and the sixth tick loads quotes either from a fresh push or by
 * polling, depending on PushMode and the push's age. Other cases cover the closed-market rule,
 * lost live pushes, stale-quote warnings with their ten-minute repeat limit, the service clock,
 * keep-alives, delayed log-out and the secondsBehind arithmetic. Tests read and write shared
 * globals, so each case resets the ones it depends on.
 */
#include "market/scheduler.h"

#include "tests/market/simfixture.h"

#include <gtest/gtest.h>

namespace {

class SchedulerTest : public SimMarketTest {
protected:
    void SetUp() override {
        SimMarketTest::SetUp();
        // Set after the base setup so every scheduler test starts with the market data already
        // counted as loaded.
        AllDataLoaded = true;
    }
    // Each call stands for one firing of the one-second timer, so n ticks means n seconds of
    // countdown.
    void ticks(int n) {
        for (int k = 0; k < n; ++k)
            sched.Timer1_Timer();
    }
    // A pushed snapshot of the given quote time and date that arrived `age` seconds ago.
    static void push(int age, const QString& quoteTime = QStringLiteral("10:00:00"),
                     const QString& quoteDate = QStringLiteral("2024-5-15")) {
        // Builds one snapshot row named "pushed" for code gh, then swaps in the requested date.
        // The name lets a test tell a pushed load from a polled one by reading ProdName[0].
        PushData = snapshotText({row(QStringLiteral("pushed"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("gh"))},
                                125, 312, quoteTime)
                       .replace(QStringLiteral("2024-5-15"), quoteDate);
        // The push's age is measured against the service clock. The push-mode table shows that 14
        // s still counts as fresh and 15 s does not.
        PushTime = ServerNow.addSecs(-age);
    }

    // Shares the fixture's run and view, so the statuses, calls and timers the scheduler produces
    // are read back from view.
    RefreshScheduler sched{run, view};
};

// The six ticks show 5 down to 0, then the loading and done texts. Five more ticks make no
// request, and the sixth makes the second one, so the cycle is six ticks long.
TEST_F(SchedulerTest, CountsDownAndLoadsOnTheSixthTick) {
    ticks(6);
    EXPECT_EQ(view.statuses, (QStringList{QStringLiteral("计时: 5 秒"), QStringLiteral("计时: 4 秒"),
                                          QStringLiteral("计时: 3 秒"), QStringLiteral("计时: 2 秒"),
                                          QStringLiteral("计时: 1 秒"), QStringLiteral("计时: 0 秒"),
                                          QStringLiteral("正在更新..."), QStringLiteral("更新完成.")}));
    EXPECT_EQ(sched.PolledLoads, 1);
    EXPECT_EQ(ProdCount, marketSize());
    // Once the load finishes the countdown is back at 0, ready for the next cycle.
    EXPECT_EQ(RefreshCountdown, 0);
    EXPECT_TRUE(view.timer1());
    ticks(5);
    EXPECT_EQ(sim->requestLog().size(), 1);
    ticks(1);
    EXPECT_EQ(sim->requestLog().size(), 2);
}

TEST_F(SchedulerTest, FailedLoadKeepsItsText) {
    // An empty snapshot answer for every code makes the load fail.
    sim->setFault(QStringLiteral("*"), SimService::Endpoint::Snapshot, SimService::Fault::Empty);
    ticks(6);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("更新失败."));
    EXPECT_EQ(RefreshCountdown, 0);
    EXPECT_TRUE(view.timer1());
    // The failure text stays until the next tick starts a new countdown at 5.
    ticks(1);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("计时: 5 秒"));
}

TEST_F(SchedulerTest, FreshPushReplacesThePollForPushModeOne) {
    struct Case {
        int16_t mode;
        int age;
        int pushed;
        int polled;
        int requests;
        QString name;
    };
    const Case cases[] = {
        {1, 14, 1, 0, 0, QStringLiteral("pushed")},
        {1, 15, 0, 1, 1, marketName(0)},
        // Polling only: the poll still takes a fresh push instead of asking.
        {0, 14, 0, 1, 0, QStringLiteral("pushed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.age);
        // Counters, the request log and the name are reset per case, so each row of the table is
        // judged on its own six ticks.
        sched.PushedLoads = sched.PolledLoads = 0;
        sim->clearRequestLog();
        ProdName[0].clear();
        PushMode = c.mode;
        push(c.age);
        ticks(6);
        EXPECT_EQ(sched.PushedLoads, c.pushed);
        EXPECT_EQ(sched.PolledLoads, c.polled);
        EXPECT_EQ(sim->requestLog().size(), c.requests);
        EXPECT_EQ(ProdName[0], c.name);
        EXPECT_TRUE(PushData.isEmpty());
    }
}

// Thirteen ticks span more than two cycles. In mode 2 every tick only shows the live-push text,
// with no request and no load of either kind.
TEST_F(SchedulerTest, PushOnlyNeverPolls) {
    PushMode = 2;
    ticks(13);
    EXPECT_EQ(view.statuses.size(), 13);
    EXPECT_EQ(view.statuses.count(kLivePushText), 13);
    EXPECT_TRUE(sim->requestLog().isEmpty());
    EXPECT_EQ(sched.PolledLoads + sched.PushedLoads, 0);
}

// With a member who asked for the live link, a push is lost when the quote is more than 20 s
// behind the service clock, a day or more ahead, a day old, or missing. Being ahead by up to 20 s,
// or 15 s behind across midnight, keeps it.
TEST_F(SchedulerTest, LivePushHoldsTheSchedulerWhileFresh) {
    IsVip = true;
    UseRealtime = true;
    struct Case {
        const char* what;
        QString quoteDate;
        QString quoteTime;
        QDateTime now;
        bool lost;
    };
    const QString wed = QStringLiteral("2024-5-15");
    const Case cases[] = {
        {"20 s behind", wed, QStringLiteral("10:00:00"), at(2024, 5, 15, 10, 0, 20), false},
        {"21 s behind", wed, QStringLiteral("10:00:00"), at(2024, 5, 15, 10, 0, 21), true},
        {"ahead of the clock", wed, QStringLiteral("10:00:05"), at(2024, 5, 15, 10, 0, 0), false},
        {"20 s ahead", wed, QStringLiteral("10:00:20"), at(2024, 5, 15, 10, 0, 0), false},
        {"a day ahead: the service's clock moved", wed, QStringLiteral("10:00:00"), at(2024, 5, 14, 10, 0, 0), true},
        {"15 s across midnight", wed, QStringLiteral("23:59:50"), at(2024, 5, 16, 0, 0, 5), false},
        {"35 s across midnight", wed, QStringLiteral("23:59:30"), at(2024, 5, 16, 0, 0, 5), true},
        {"a day old at the same time", wed, QStringLiteral("10:00:00"), at(2024, 5, 16, 10, 0, 5), true},
        {"no quote yet", QString(), QString(), at(2024, 5, 15, 10, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PushLost = false;
        RefreshCountdown = 0;
        QuoteDate = c.quoteDate;
        QuoteTime = c.quoteTime;
        ServerNow = c.now;
        ticks(1);
        EXPECT_EQ(PushLost, c.lost);
        // A lost push falls back to polling in the same tick.
        EXPECT_EQ(run.Nextupti(), c.lost ? QStringLiteral("计时: 5 秒") : kLivePushText);
        // RefreshCountdown counts ticks since the last load: a value of 1 goes with the text 计时: 5
        // 秒.
        EXPECT_EQ(RefreshCountdown, c.lost ? 1 : 0);
    }
}

// Closed from 6:01 on Saturday through the end of Sunday. Saturday 6:00 itself still trades, and a
// null date-time counts as open.
TEST(IsJQTest, ClosedOnSundayAndSaturdayFromSix) {
    struct Case {
        QDateTime when;
        bool closed;
    };
    const Case cases[] = {
        {at(2024, 5, 17, 23, 0), false},    // Friday night
        {at(2024, 5, 18, 5, 59), false},    // Saturday morning still trades
        {at(2024, 5, 18, 6, 0), false},
        {at(2024, 5, 18, 6, 1), true},
        {at(2024, 5, 19, 0, 0), true},      // Sunday
        {at(2024, 5, 19, 23, 59, 59), true},
        {at(2024, 5, 20, 0, 0), false},     // Monday
        {QDateTime(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsJQ(c.when), c.closed) << c.when.toString().toStdString();
}

// While closed, every tick shows the notice and the countdown stays at 0. Moving the clock back to
// 5:59 Saturday resumes counting at 5 seconds.
TEST_F(SchedulerTest, ClosedMarketStopsTheCountdown) {
    ServerNow = at(2024, 5, 18, 6, 1);
    ticks(8);
    EXPECT_EQ(view.statuses.count(QStringLiteral("提示:休市时段.")), 8);
    EXPECT_EQ(RefreshCountdown, 0);
    EXPECT_TRUE(sim->requestLog().isEmpty());
    ServerNow = at(2024, 5, 18, 5, 59);
    ticks(1);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("计时: 5 秒"));
}

// A quote more than 180 s behind warns, because 9:57:00 at 10:00 is exactly 180 s and does not. A
// repeat warning needs more than 600 s since the last one: 10:10:00 is exactly 600 s after 10:00
// and stays silent, while 10:10:01 warns.
TEST_F(SchedulerTest, StaleQuotesWarnAtMostEveryTenMinutes) {
    PushMode = 1;
    // A member who asked for the live link: the warning rebuilds it.
    IsVip = UseRealtime = true;
    struct Step {
        QDateTime pc;
        QString quoteTime;
        bool warns;
        QString quoteDate = QStringLiteral("2024-5-15");
        // On a new trading day the current instrument's request is made twice instead of once.
        bool newDay = false; // the first run of a trading day reloads the three days first
    };
    // The PC and the service clock agree; each load takes a push of the given quote time.
    const Step steps[] = {
        {at(2024, 5, 15, 10, 0), QStringLiteral("9:57:00"), false}, // 180 s behind: not yet
        {at(2024, 5, 15, 10, 0), QStringLiteral("9:56:59"), true},
        {at(2024, 5, 15, 10, 10), QStringLiteral("10:00:00"), false}, // 600 s after the warning
        {at(2024, 5, 15, 10, 10, 1), QStringLiteral("10:00:00"), true},
        {at(2024, 5, 15, 10, 20, 30), QStringLiteral("10:20:29"), false}, // fresh again
        {at(2024, 5, 15, 10, 20, 30), QStringLiteral("10:10:00"), true},
        {at(2024, 5, 15, 23, 55), QStringLiteral("23:50:00"), true},
        {at(2024, 5, 16, 0, 6), QStringLiteral("0:01:00"), true, QStringLiteral("2024-5-16")}, // 11 minutes later
        {at(2024, 5, 16, 0, 30), QStringLiteral("0:29:00"), false, QStringLiteral("2024-5-16")},
        // Yesterday's quote at nearly the same time of day is 24 hours old, not 30 seconds.
        {at(2024, 5, 16, 10, 0, 30), QStringLiteral("10:00:00"), true, QStringLiteral("2024-5-15"), true},
        {at(2024, 5, 16, 22, 0), QStringLiteral("10:00:00"), true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pc.toString().toStdString());
        pcTime = s.pc;
        ServerNow = s.pc;
        view.calls.clear();
        sim->clearRequestLog();
        push(0, s.quoteTime, s.quoteDate);
        ticks(6);
        // Each six-tick load warns at most once.
        EXPECT_EQ(view.count(QStringLiteral("CustRing")), s.warns ? 1 : 0);
        if (s.warns) {
            // Then the current instrument's three days and the live link are reloaded.
            EXPECT_EQ(requests(), QStringList(s.newDay ? 2 : 1, QStringLiteral("/data1/get.shtml?ver=3.6&m=P-gh")));
            // The order required is the warning, then UnLinkUser as the next-to-last call, then
            // LinkUser last.
            const qsizetype ring = view.calls.indexOf(QStringLiteral("CustRing"));
            EXPECT_EQ(view.calls.indexOf(QStringLiteral("UnLinkUser")), view.calls.size() - 2);
            EXPECT_EQ(view.calls.last(), QStringLiteral("LinkUser"));
            EXPECT_GT(view.calls.indexOf(QStringLiteral("UnLinkUser")), ring);
        }
    }
    // The pop-up text quotes the first warning's quote time and the local time it was compared
    // with.
    EXPECT_EQ(view.alerts.first(), QStringLiteral("报价时间[9:56:59]与本地时间[10:00:00]相差过大，"
                                                  "请检查网络是否中断，或尝试重新启动程序。"));
    EXPECT_TRUE(view.warnings.isEmpty()) << "the pop-up carried every warning";
}

// Stale quotes of a session without the live link (a non-member, or a member who unticked the
// box) warn and reload the days, and link nobody to the user server.
TEST_F(SchedulerTest, StaleQuotesLinkOnlyAMemberWhoAskedForTheLink) {
    PushMode = 1;
    const struct {
        bool vip;
        bool realtime;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vip " << c.vip << ", realtime " << c.realtime);
        IsVip = c.vip;
        UseRealtime = c.realtime;
        // Cleared so each case is a first warning and the ten-minute repeat rule cannot hold it
        // back.
        sched.StaleWarnTime = {};
        pcTime = ServerNow = at(2024, 5, 15, 10, 0);
        view.calls.clear();
        // The quote is 600 s behind, well past the 180 s limit.
        push(0, QStringLiteral("9:50:00"));
        ticks(6);
        EXPECT_EQ(view.count(QStringLiteral("CustRing")), 1);
        EXPECT_EQ(view.count(QStringLiteral("LinkUser")), 0);
        EXPECT_EQ(view.count(QStringLiteral("UnLinkUser")), 0);
    }
}

TEST_F(SchedulerTest, StaleWarningReachesTheUserWithoutThePopUp) {
    PushMode = 1;
    // With the pop-up not shown, the warning text goes to view.warnings instead of view.alerts.
    view.popUpShows = false;
    pcTime = ServerNow = at(2024, 5, 15, 10, 0);
    push(0, QStringLiteral("9:50:00"));
    ticks(6);
    EXPECT_EQ(view.warnings, QStringList{QStringLiteral("报价时间[9:50:00]与本地时间[10:00:00]相差过大，"
                                                         "请检查网络是否中断，或尝试重新启动程序。")});
    EXPECT_TRUE(view.alerts.isEmpty());
    // The repeat rule holds for this road too.
    push(0, QStringLiteral("9:50:00"));
    ticks(6);
    EXPECT_EQ(view.warnings.size(), 1);
}

TEST_F(SchedulerTest, ServiceClockFollowsThePcClockAndOffset) {
    pcTime = at(2024, 5, 15, 9, 5, 3);
    // With no offset, the service clock equals the PC clock and is shown without a leading zero on
    // the hour.
    sched.Timer2_Timer();
    EXPECT_EQ(ServerNow, pcTime);
    EXPECT_EQ(view.serviceClock, QStringLiteral("9:05:03"));
    // An offset of -3600 s puts the service clock one hour behind the PC clock. Each Timer2 call
    // also sends one heartbeat.
    sched.ClockOffset = -3600;
    sched.Timer2_Timer();
    EXPECT_EQ(ServerNow, at(2024, 5, 15, 8, 5, 3));
    EXPECT_EQ(view.serviceClock, QStringLiteral("8:05:03"));
    EXPECT_EQ(view.count(QStringLiteral("heartbeat")), 2);
}

// A non-member says Hello once every 300 ticks and a member every 60, so 301 member ticks give 5.
// Timer3 stays enabled throughout.
TEST_F(SchedulerTest, KeepAliveEveryPeriodAFifthForMembers) {
    struct Case {
        bool vip;
        int ticks;
        int hellos;
    };
    for (const Case c : {Case{false, 299, 0}, Case{false, 300, 1}, Case{false, 600, 2}, Case{true, 60, 1},
                         Case{true, 301, 5}}) {
        IsVip = c.vip;
        // HelloTick is reset so each case counts from zero.
        sched.HelloTick = 0;
        view.calls.clear();
        for (int k = 0; k < c.ticks; ++k)
            sched.Timer3_Timer();
        EXPECT_EQ(view.count(QStringLiteral("Hello")), c.hellos) << c.vip << " " << c.ticks;
    }
    EXPECT_TRUE(view.timers.at(MarketTimer::Timer3));
}

// Timer4 switches itself off on its first firing and logs out exactly once.
TEST_F(SchedulerTest, DelayedLogOutRunsOnce) {
    view.timers[MarketTimer::Timer4] = true;
    sched.Timer4_Timer();
    EXPECT_FALSE(view.timers.at(MarketTimer::Timer4));
    EXPECT_EQ(view.count(QStringLiteral("LogoutUser")), 1);
}

// secondsBehind returns now minus the quote's date and time in seconds, negative when the quote is
// ahead. Slash dates are accepted. An unreadable date or time, or a null now, gives no value.
TEST(SecondsBehindTest, FullDateTimes) {
    struct Case {
        const char* date;
        const char* time;
        QDateTime now;
        std::optional<qint64> behind;
    };
    const Case cases[] = {
        {"2024-5-15", "10:00:00", at(2024, 5, 15, 10, 3, 1), 181},
        {"2024-5-15", "23:59:30", at(2024, 5, 16, 0, 0, 10), 40},
        {"2024-5-16", "0:00:10", at(2024, 5, 15, 23, 59, 50), -20},
        {"2024-5-15", "10:00:00", at(2024, 5, 16, 10, 0, 30), 24 * 3600 + 30},
        {"2024-5-15", "10:00:00", at(2024, 5, 15, 22, 0, 1), 12 * 3600 + 1},
        {"2024/5/15", "10:00:00", at(2024, 5, 15, 10, 0, 5), 5},
        {"2024-5-15", "later", at(2024, 5, 15, 10, 0), std::nullopt},
        {"", "10:00:00", at(2024, 5, 15, 10, 0), std::nullopt},
        {"soon", "10:00:00", at(2024, 5, 15, 10, 0), std::nullopt},
        {"2024-5-15", "10:00:00", QDateTime(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secondsBehind(QString::fromLatin1(c.date), QString::fromLatin1(c.time), c.now), c.behind)
            << c.date << " " << c.time;
}

} // namespace
