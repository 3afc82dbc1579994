// The snapshot run and the history loaders against the simulated service in this process: the
// service answers while the loader waits in its nested event loop.
#include "common/textcodec.h"
#include "common/tradingday.h"
#include "market/historytext.h"
#include "tests/market/simfixture.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Endpoint = SimService::Endpoint;
using Fault = SimService::Fault;

// The Wednesday of the fixture, 10:00: slot 120 of a trading day.
TEST_F(SimMarketTest, SnapshotComesFromTheCurrentServer) {
    // With AllDataLoaded already true, LoadData does the snapshot alone. With it false, the first
    // complete load also runs the nested three-day load, as
    // FirstCompleteLoadStartsTheMembersLiveLinkAndTimer1 shows.
    AllDataLoaded = true;
    run.LoadData();
    EXPECT_EQ(ProdCount, marketSize());
    EXPECT_EQ(ProdCode[0], marketCode(0));
    EXPECT_EQ(ProdName[4], marketName(4));
    EXPECT_GT(ProdPrice[0][0], 0.0f);
    // The fixture's service time is Wednesday 10:00, so the quote time read from the snapshot is
    // 10:00:00.
    EXPECT_EQ(QuoteTime, QStringLiteral("10:00:00"));
    // Exactly one request goes out, to /data1, the current server. It is expected as the path and
    // snapshot query only, while the failure log lines below expect an extra &rnd=R tail.
    EXPECT_EQ(requests(), QStringList{QStringLiteral("/data1/get.shtml") + snapshotQuery()});
    EXPECT_TRUE(logTexts().isEmpty());
    // Timer1 is on again once the run has finished.
    EXPECT_TRUE(view.timer1());
}

TEST_F(SimMarketTest, SnapshotFailsOverToTheNextServer) {
    // Each of the five faults must lead to the same fail-over, so each iteration puts the shared
    // state back to the first server before it runs.
    const Fault faults[] = {Fault::Empty, Fault::Garbage, Fault::NotFound, Fault::Close, Fault::Delay};
    for (const Fault fault : faults) {
        SCOPED_TRACE(SimService::faultName(fault).toStdString());
        clearQuoteTables();
        AllDataLoaded = true;
        // The log file is removed so that logLines() sees only this iteration's lines.
        QFile::remove(file(QStringLiteral("log.txt")));
        view.statuses.clear();
        sim->clearRequestLog();
        DataServerIndex = 0;
        // urls[0] ends in the six characters do.asp. The expected log line therefore chops six
        // characters and appends get.shtml, matching this rewritten address that LoadData asks
        // first.
        DataServer = QString(urls[0]).replace(QStringLiteral("do.asp"), QStringLiteral("get.shtml"));
        sim->setFault(QStringLiteral("/data1"), Endpoint::Snapshot, fault);

        run.LoadData();

        EXPECT_EQ(ProdCount, marketSize());
        // After one failure the current server is exactly the second list entry, taken unchanged.
        EXPECT_EQ(DataServer, urls[1]);
        EXPECT_EQ(logLines(), (QStringList{QStringLiteral("加载失败:") + urls[0].chopped(6) +
                                               QStringLiteral("get.shtml") + snapshotQuery() + QStringLiteral("&rnd=R"),
                                           QStringLiteral("Change Server to:") + urls[1]}));
        EXPECT_TRUE(view.statuses.contains(QStringLiteral("失败,切换服务器.")));
        // The answer that filled the tables came from /data2.
        EXPECT_EQ(requests().last(), QStringLiteral("/data2/get.shtml") + snapshotQuery());
        // Faults are cleared so the next fault starts against a clean service.
        sim->clearFaults();
    }
    // ServerSwitches is never reset in the loop: one switch per fault gives 5.
    EXPECT_EQ(run.ServerSwitches, 5);
}

TEST_F(SimMarketTest, RefusedServerFailsOverToo) {
    AllDataLoaded = true;
    // Port 1 has no listener, so the connection is refused rather than answered badly.
    const QString dead = QStringLiteral("http://127.0.0.1:1/data1/get.shtml"); // nothing listens
    // The trailing empty entry ends the list, as in the ChangServer cases at the end of this file.
    ServerList = {dead, urls[1], QString()};
    DataServer = dead;
    run.LoadData();
    EXPECT_EQ(ProdCount, marketSize());
    // A refused connection is logged and switched away from exactly like an answered fault.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("加载失败:") + dead + snapshotQuery() + QStringLiteral("&rnd=R"),
                                       QStringLiteral("Change Server to:") + urls[1]}));
}

TEST_F(SimMarketTest, EveryServerFailingEndsInUpdateFailed) {
    AllDataLoaded = true;
    // A marker name lets the test check that a run where every server fails leaves the stored
    // quote tables as they were.
    ProdName[0] = QStringLiteral("old");
    // The path "*" puts the fault on every server.
    sim->setFault(QStringLiteral("*"), Endpoint::Snapshot, Fault::Empty);
    run.LoadData();
    const QString tail = snapshotQuery() + QStringLiteral("&rnd=R");
    // Three failures and three switches: after the third server the walk wraps to urls[0], which
    // is logged as listed, with do.asp.
    EXPECT_EQ(logLines(), (QStringList{
                              QStringLiteral("加载失败:") + urls[0].chopped(6) + QStringLiteral("get.shtml") + tail,
                              QStringLiteral("Change Server to:") + urls[1],
                              QStringLiteral("加载失败:") + urls[1] + tail,
                              QStringLiteral("Change Server to:") + urls[2],
                              QStringLiteral("加载失败:") + urls[2] + tail,
                              // Back at the start, whose entry is taken as it stands.
                              QStringLiteral("Change Server to:") + urls[0],
                          }));
    EXPECT_EQ(run.Nextupti(), QStringLiteral("更新失败."));
    EXPECT_EQ(ProdName[0], QStringLiteral("old"));
    // Even a failed round redraws once and turns Timer1 back on.
    EXPECT_EQ(view.count(QStringLiteral("UpdateImg")), 1);
    EXPECT_TRUE(view.timer1());
    // The wrap leaves the position back at 0, where the round began.
    EXPECT_EQ(DataServerIndex, 0);
}

TEST_F(SimMarketTest, FailuresAreLoggedOnlyByTheFirstCopy) {
    AllDataLoaded = true;
    // This marks the process as not the first copy.
    NoPrevInstance = false;
    sim->setFault(QStringLiteral("/data1"), Endpoint::Snapshot, Fault::Empty);
    run.LoadData();
    // A non-first copy still logs the switch but not the failure line.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Change Server to:") + urls[1]});
    EXPECT_EQ(ProdCount, marketSize());
}

// The push stamp is aged against ServerNow. A push 14 seconds old is applied; one 15 seconds old
// is dropped and a poll runs instead.
TEST_F(SimMarketTest, PushIsUsedOnlyWhileFresh) {
    AllDataLoaded = true;
    // The row's fields follow the row() helper. The fourth field, where given in later tests, is
    // the instrument's history code.
    const QString pushed = snapshotText({row(QStringLiteral("pushed"), QStringLiteral("2"), QStringLiteral("0"))});
    struct Case {
        int age;
        bool used;
    };
    for (const Case c : {Case{14, true}, Case{15, false}}) {
        SCOPED_TRACE(c.age);
        sim->clearRequestLog();
        PushData = pushed;
        PushTime = ServerNow.addSecs(-c.age);
        run.LoadData();
        EXPECT_TRUE(PushData.isEmpty()); // taken once, used or not
        EXPECT_EQ(ProdName[0], c.used ? QStringLiteral("pushed") : marketName(0));
        // An applied push needs no request; a stale one falls back to one snapshot poll.
        EXPECT_EQ(sim->requestLog().size(), c.used ? 0 : 1);
    }
}

// LoadData waits for the poll in a nested event loop. The sim's requestServed signal fires inside
// that wait, standing in for a push arriving mid-poll.
TEST_F(SimMarketTest, PushArrivingDuringAPollIsAppliedAfterIt) {
    AllDataLoaded = true;
    int refusedCalls = 0;
    QObject::connect(sim.get(), &SimService::requestServed, sim.get(), [&](const QString& target) {
        // The handler acts only on the served target containing now-price, so it runs during the
        // snapshot poll and not on other requests.
        if (!target.contains(QStringLiteral("now-price")))
            return;
        // The live link delivers a push while the poll waits for its answer.
        PushData = snapshotText({row(QStringLiteral("pushed"), QStringLiteral("2"), QStringLiteral("0"))});
        PushTime = ServerNow;
        // This call is refused because a load is running, but the push data it was given stays
        // stored for the running load to apply when its poll ends.
        run.LoadData(PushData);
        ++refusedCalls;
        EXPECT_TRUE(run.loading());
    });
    run.LoadData();
    EXPECT_EQ(refusedCalls, 1);
    EXPECT_EQ(ProdName[0], QStringLiteral("pushed"));
    // The push carries only row 0; the poll's other rows are kept.
    EXPECT_EQ(ProdName[1], marketName(1)); // the poll's rows stay where the push has none
    EXPECT_TRUE(PushData.isEmpty());
    // One redraw for the poll and one for the push applied after it.
    EXPECT_EQ(view.count(QStringLiteral("UpdateImg")), 2);
    // Applying the stored push asks the service nothing more.
    EXPECT_EQ(sim->requestLog().size(), 1);
    EXPECT_FALSE(run.loading());
}

TEST_F(SimMarketTest, BrokenSnapshotsFromTheService) {
    struct Case {
        SimMarket::SnapshotShape shape;
        QStringList log;
        int count;
    };
    // Each shape yields one logged error and the instrument count the table keeps. An extra row
    // ends at 31 instruments, the size the out-of-range case in
    // NoHistoryIsAskedWithoutAnInstrumentCode lies just beyond.
    const Case cases[] = {
        {SimMarket::SnapshotShape::ExtraRow, {QStringLiteral("9:下标越界>LoadData>>10")}, 31},
        {SimMarket::SnapshotShape::SlotPastList, {QStringLiteral("9:下标越界>LoadData>>12")}, marketSize()},
        {SimMarket::SnapshotShape::NoGoldPartner, {QStringLiteral("13:类型不匹配>LoadData>>12")}, marketSize() - 1},
    };
    for (const Case& c : cases) {
        clearQuoteTables();
        AllDataLoaded = true;
        QFile::remove(file(QStringLiteral("log.txt")));
        view.calls.clear();
        // 719 copies of "1," plus a final 1 make 720 items, one full day of slots.
        const QString day = QStringLiteral("1,").repeated(719) + u'1';
        // Every instrument's day 0 is filled before the broken snapshot is read.
        for (auto& days : ProdSeries)
            days[0] = day;
        sim->setSnapshotShape(c.shape);
        run.LoadData();
        EXPECT_EQ(logTexts(), c.log);
        EXPECT_EQ(ProdCount, c.count);
        // An error inside the snapshot still ends with one redraw and Timer1 on.
        EXPECT_EQ(view.count(QStringLiteral("UpdateImg")), 1);
        EXPECT_TRUE(view.timer1());
    }
}

TEST_F(SimMarketTest, FirstCompleteLoadStartsTheMembersLiveLinkAndTimer1) {
    // With IsVip set, the first complete load also ticks the live box.
    IsVip = true;
    // AllDataLoaded starts false here, so this LoadData runs the three-day load nested inside it.
    run.LoadData();
    EXPECT_TRUE(AllDataLoaded);
    // ExtShow is sized to the market on that first complete load.
    EXPECT_EQ(ExtShow.size(), marketSize());
    EXPECT_TRUE(view.liveBoxEnabled);
    EXPECT_TRUE(view.liveBoxTicked);
    EXPECT_EQ(view.count(QStringLiteral("Check12_MouseUp 1")), 1);
    // Timer1 stays off through the nested three-day load and comes on once, at the end.
    EXPECT_EQ(view.count(QStringLiteral("Timer1 on")), 1);
    EXPECT_EQ(view.calls.last(), QStringLiteral("Timer1 on"));
    EXPECT_FALSE(ProdSeries[0][0].isEmpty());

    view.calls.clear();
    // A second complete load must not tick the live box again.
    run.LoadData();
    EXPECT_EQ(view.count(QStringLiteral("Check12_MouseUp 1")), 0);
}

// For a non-VIP user the box is enabled but stays unticked, and Timer1 still comes on.
TEST_F(SimMarketTest, FirstCompleteLoadLeavesTheBoxUntickedForOthers) {
    run.LoadData();
    EXPECT_TRUE(view.liveBoxEnabled);
    EXPECT_FALSE(view.liveBoxTicked);
    EXPECT_EQ(view.count(QStringLiteral("Check12_MouseUp 1")), 0);
    EXPECT_TRUE(view.timer1());
}

TEST_F(SimMarketTest, StoredInstrumentsBeyondTheMarketAreBroughtIntoIt) {
    // A market of three instruments, pushed, with the service's codes for their histories.
    const QString snapshot = snapshotText({row(QStringLiteral("a"), QStringLiteral("600"), QStringLiteral("1"), QStringLiteral("gh")),
                                           row(QStringLiteral("b"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("ying")),
                                           row(QStringLiteral("c"), QStringLiteral("2300"), QStringLiteral("2"), QStringLiteral("mgold"))});
    struct Case {
        InstrumentSelector selector;
        int16_t* prod;
        int16_t stored;
        int16_t inUse;
    };
    // The market has three instruments, 0 to 2. Every out-of-range stored index here ends at its
    // value modulo 3: 5 gives 2, 3 gives 0, 30 gives 0, 10 gives 1 and 11 gives 2. The in-market 2
    // is kept.
    const Case cases[] = {
        {InstrumentSelector::Current, &CurProd, 5, 2},
        {InstrumentSelector::Pane2, &Pane2Prod, 3, 0},
        {InstrumentSelector::Pane3, &Pane3Prod, 30, 0},
        {InstrumentSelector::Pane4, &Pane4Prod, 2, 2}, // in the market: kept
        {InstrumentSelector::Right1, &RightChart1Prod, 10, 1},
        {InstrumentSelector::Right2, &RightChart2Prod, 11, 2},
    };
    // The stored selections are written before the run, as if read back from settings.
    for (const Case& c : cases)
        *c.prod = c.stored;
    run.LoadData(snapshot);
    for (const Case& c : cases) {
        EXPECT_EQ(*c.prod, c.inUse) << c.stored;
        EXPECT_EQ(view.selected.at(c.selector), c.inUse) << c.stored;
    }
    EXPECT_TRUE(AllDataLoaded);
    // The nested three-day load asks only for the current instrument, 2. It uses mgold, the fourth
    // field of its row, not its display name.
    EXPECT_EQ(requests(), QStringList{QStringLiteral("/data1/get.shtml?ver=3.6&m=P-mgold")});
    EXPECT_TRUE(questions.isEmpty());
    // The menu check for the current instrument is set exactly once.
    EXPECT_EQ(view.count(QStringLiteral("CheckMenu 2")), 1);
}

TEST_F(SimMarketTest, SelectorsWaitForASnapshotWithInstruments) {
    CurProd = 1;
    // An empty snapshot fits no list, selects nothing and leaves CurProd as stored.
    run.LoadData(snapshotText({}));
    EXPECT_EQ(view.count(QStringLiteral("fitShortList")), 0);
    EXPECT_TRUE(view.selected.empty());
    EXPECT_EQ(CurProd, 1);
    run.LoadData(snapshotText({row(QStringLiteral("a"), QStringLiteral("600"), QStringLiteral("1"), QStringLiteral("gh")),
                               row(QStringLiteral("b"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("ying"))}));
    // The selector list is fitted once a snapshot brings instruments.
    EXPECT_EQ(view.instruments, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(view.selected.at(InstrumentSelector::Current), 1);
    EXPECT_TRUE(AllDataLoaded);
}

// Instrument 2 gets the history code mgold and is made current, so a loader given -1 resolves to
// instrument 2 and asks for P-mgold.
class ThreeDayTest : public SimMarketTest {
protected:
    void SetUp() override {
        SimMarketTest::SetUp();
        ProdCode[2] = QStringLiteral("mgold");
        CurProd = 2;
    }
};

TEST_F(ThreeDayTest, StoresThreeDaysAndFillsTodayUpToNow) {
    sim->setMissingSlots(true);
    // -1 stands for the current instrument, here 2.
    run.LoadAllData(-1);
    EXPECT_TRUE(AllDataLoaded);
    EXPECT_EQ(requests(), QStringList{QStringLiteral("/data1/get.shtml?ver=3.6&m=P-mgold")});
    // Day 0 is the newest: Wednesday, then Tuesday and Monday.
    EXPECT_EQ(ProdSeriesDate[2][0].date(), QDate(2024, 5, 15));
    EXPECT_EQ(ProdSeriesDate[2][1].date(), QDate(2024, 5, 14));
    EXPECT_EQ(ProdSeriesDate[2][2].date(), QDate(2024, 5, 13));
    const QStringList today = ProdSeries[2][0].split(u',');
    // Slots are two minutes from 06:00, so 720 make a day. At 10:00, 240 minutes in, the current
    // slot is 120.
    ASSERT_EQ(today.size(), 720);
    // The sim's missing slots are filled before slot 120; the slots after it are still to come.
    EXPECT_FALSE(today.mid(0, 120).contains(QStringLiteral("0")));
    // Slots 121 to 719, 599 items, stay 0 as not yet traded.
    EXPECT_EQ(today.mid(121).count(QStringLiteral("0")), 720 - 121);
    EXPECT_FALSE(ProdSeries[2][1].split(u',').contains(QStringLiteral("0")));
    // Yesterday's price is its last slot, the previous close.
    EXPECT_EQ(ProdPrice[2][1], ProdSeries[2][1].split(u',').last().toFloat());
    EXPECT_GT(ProdPrice[2][2], 0.0f);
    // The status line still shows the three-day loading sign set by this load.
    EXPECT_EQ(run.Nextupti(), QStringLiteral("加载日数据.."));
    EXPECT_TRUE(view.timer1());
    EXPECT_FALSE(run.LoadAllBusy);
}

// Today's missing slots are filled up to the current one and no further, also in the day's first
// slot, where nothing lies before it: the day is never drawn flat at the opening price.
TEST_F(ThreeDayTest, TodayIsFilledOnlyUpToTheCurrentSlot) {
    sim->setMissingSlots(true);
    const struct {
        QTime time;
        int slot;
    } cases[] = {{QTime(6, 0, 0), 0}, {QTime(6, 1, 59), 0}, {QTime(6, 2, 0), 1}, {QTime(6, 4, 0), 2}, {QTime(9, 0, 0), 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        ServerNow = platform::naiveDateTime(QDate(2024, 5, 15), c.time);
        ASSERT_EQ(NowSlot720(), c.slot);
        // Day 0 is cleared so each time fills from a fresh answer.
        ProdSeries[2][0].clear();
        run.LoadAllData(-1);
        ASSERT_EQ(ProdSeriesDate[2][0].date(), QDate(2024, 5, 15));
        const QStringList today = ProdSeries[2][0].split(u',');
        ASSERT_EQ(today.size(), 720);
        EXPECT_FALSE(today.mid(0, c.slot).contains(QStringLiteral("0"))) << "a gap before now is left";
        EXPECT_NE(today[c.slot], QStringLiteral("0")) << "the price of now";
        EXPECT_EQ(today.mid(c.slot + 1).count(QStringLiteral("0")), 720 - c.slot - 1) << "a slot still to come is filled";
    }
}

TEST_F(ThreeDayTest, DayZeroOfAnotherDateIsNotFilled) {
    // Saturday: the service still answers Friday's day, which is not today's trading date.
    ServerNow = at(2024, 5, 18, 10, 0);
    sim->setMissingSlots(true);
    run.LoadAllData(-1);
    EXPECT_EQ(ProdSeriesDate[2][0].date(), QDate(2024, 5, 17));
    // The first |-section is the answer's day 0. The text after its first _ is that day's prices
    // without the date.
    const QString friday = sim->market().intradayText(QStringLiteral("mgold"), ServerNow, true).section(u'|', 0, 0);
    // This makes sure the comparison below really checks unfilled gaps.
    ASSERT_TRUE(friday.split(u',').mid(1, 700).contains(QStringLiteral("0"))); // the day has holes
    // A day 0 whose date is not today's trading date is stored exactly as answered.
    EXPECT_EQ(ProdSeries[2][0], friday.section(u'_', 1));
}

TEST_F(ThreeDayTest, UnusableAnswersFailOver) {
    // A valid three-day answer of exactly 50 bytes: 100 characters in the transport code.
    QString plain = QStringLiteral("2024-5-15_1,2|2024-5-14_3|2024-5-13_4");
    // Padding with ",4" and cutting to 50 keeps the text a valid three-day answer of exact size.
    while (plain.size() < 50)
        plain += QStringLiteral(",4");
    plain.truncate(50);
    const QString encoded = EncodeText(plain);
    ASSERT_EQ(encoded.size(), 100);
    struct Case {
        const char* what;
        QString answer;
        bool encode;
        QStringList log;
    };
    // Padding to 120 characters keeps length from being the reason the last three are refused. The
    // 99-character answer is sent raw, one short of the encoded 100.
    const Case cases[] = {
        {"99 characters", encoded.left(99), false, {}},
        {"four days", QStringLiteral("2024-5-15_1|2024-5-14_2|2024-5-13_3|2024-5-10_4").leftJustified(120, u'4'), true, {}},
        {"empty day 0", QStringLiteral("2024-5-15_|2024-5-14_2|2024-5-13_3").leftJustified(120, u'3'), true, {}},
        {"date that does not convert", QStringLiteral("soon_1|2024-5-14_2|2024-5-13_3").leftJustified(120, u'3'), true,
         {QStringLiteral("13:类型不匹配>LoadALLData")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file(QStringLiteral("log.txt")));
        // Each case starts again from the first server, with the histories marked unloaded.
        DataServerIndex = 0;
        DataServer = urls[0];
        AllDataLoaded = false;
        sim->setAnswer(QStringLiteral("/data1"), Endpoint::Intraday, c.answer, c.encode);
        run.LoadAllData(-1);
        EXPECT_TRUE(AllDataLoaded);
        // Only an unconvertible date is logged before the switch. Every case then loads from
        // urls[1], which answers normally.
        EXPECT_EQ(logTexts(), QStringList(c.log) << QStringLiteral("Change Server to:") + urls[1]);
        EXPECT_EQ(ProdSeriesDate[2][1].date(), QDate(2024, 5, 14));
        sim->clearAnswers();
    }
    // The same 100 characters are taken.
    QFile::remove(file(QStringLiteral("log.txt")));
    DataServerIndex = 0;
    DataServer = urls[0];
    // The exact 100-character encoding is accepted where 99 failed over.
    sim->setAnswer(QStringLiteral("/data1"), Endpoint::Intraday, encoded, false);
    run.LoadAllData(-1);
    EXPECT_TRUE(logTexts().isEmpty());
    EXPECT_TRUE(ProdSeries[2][0].startsWith(QStringLiteral("1,2")));
}

TEST_F(ThreeDayTest, RefusedAnswersLeaveTheStoredDays) {
    // Stored days, their dates and yesterday's prices are set so the test can check that a refused
    // answer overwrites none of them.
    const QString good0 = QStringLiteral("5,6,7"), good1 = QStringLiteral("4,4,4"), good2 = QStringLiteral("3,3,3");
    struct Case {
        const char* what;
        QString answer;
    };
    const Case cases[] = {
        {"empty day 0", QStringLiteral("2024-5-15_|2024-5-14_2|2024-5-13_3").leftJustified(120, u'3')},
        {"day 2's date does not convert", QStringLiteral("2024-5-15_1|2024-5-14_2|soon_3").leftJustified(120, u'3')},
        {"four days", QStringLiteral("2024-5-15_1|2024-5-14_2|2024-5-13_3|2024-5-10_4").leftJustified(120, u'4')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProdSeries[2][0] = good0;
        ProdSeries[2][1] = good1;
        ProdSeries[2][2] = good2;
        const QDateTime wednesday = at(2024, 5, 15, 0, 0);
        for (int d = 0; d < 3; ++d)
            ProdSeriesDate[2][d] = wednesday.addDays(-d);
        ProdPrice[2][1] = 4.0f;
        ProdPrice[2][2] = 3.0f;
        // Every server sends the same bad answer, so the whole list refuses.
        sim->setAnswer(QStringLiteral("*"), Endpoint::Intraday, c.answer);
        // The one question is answered No, so no second round is asked.
        answers = {platform::BoxAnswer::No};
        run.LoadAllData(-1);
        EXPECT_EQ(questions.size(), 1); // every server refused
        questions.clear();
        EXPECT_EQ(ProdSeries[2][0], good0);
        EXPECT_EQ(ProdSeries[2][1], good1);
        EXPECT_EQ(ProdSeries[2][2], good2);
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(ProdSeriesDate[2][d], wednesday.addDays(-d)) << d;
        EXPECT_EQ(ProdPrice[2][1], 4.0f);
        EXPECT_EQ(ProdPrice[2][2], 3.0f);
        sim->clearAnswers();
        // The server position is reset for the next case.
        DataServerIndex = 0;
        DataServer = urls[0];
    }
}

TEST_F(ThreeDayTest, AllServersFailingAsksThenOpensTheWebQuotes) {
    sim->setFault(QStringLiteral("*"), Endpoint::Intraday, Fault::Empty);
    // Yes repeats the full round of three servers. The next question takes No, which ends the
    // program.
    answers = {platform::BoxAnswer::Yes}; // retry once, then No
    // Timer1 is on before the load, to show that it is left off.
    view.timers[MarketTimer::Timer1] = true;
    run.LoadAllData(-1);
    const QString question = QStringLiteral(
        "加载图表数据失败,点击[是]将进行重试连接,点击[否]将退出程序并打开进入网站浏览行情.\r\n"
        "请确认是否已经正确连接网络,或者远程服务器暂时性故障,请过一段时间再试.\r\n"
        "如果是第一次启动程序看到此提示，请尝试关闭所有软件网络防火墙和系统的网络防火墙再试一次.");
    EXPECT_EQ(questions, (QStringList{question, question}));
    // Two rounds of three servers give 6 requests.
    EXPECT_EQ(sim->requestLog().size(), 6);
    const QStringList switches{QStringLiteral("Change Server to:") + urls[1],
                               QStringLiteral("Change Server to:") + urls[2],
                               QStringLiteral("Change Server to:") + urls[0]};
    // Each round logs the same three switches, ending back at urls[0]. The web-mode line follows
    // the final No.
    EXPECT_EQ(logTexts(), QStringList(switches) << switches << QStringLiteral("加载数据失败，进入网页模式。"));
    EXPECT_EQ(run.Nextupti(), QStringLiteral("加载数据失败."));
    // The backup web quotes are opened once, and the end of the program is requested once.
    EXPECT_EQ(opened, QStringList{BackupWebUrl});
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(view.timer1()); // the program ends instead
    EXPECT_FALSE(AllDataLoaded);
}

TEST_F(ThreeDayTest, NoHistoryIsAskedWithoutAnInstrumentCode) {
    ProdCode[4].clear();
    struct Case {
        const char* what;
        int16_t prod;
        int16_t current;
    };
    // The tables end before index 31. -1 means the current instrument, here 4, whose code was
    // cleared.
    const Case cases[] = {
        {"an instrument the snapshot did not carry", 4, 2},
        {"beyond the tables", 31, 2},
        {"below them", -2, 2},
        {"the current instrument without a code", -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurProd = c.current;
        view.calls.clear();
        sim->clearRequestLog();
        run.LoadAllData(c.prod);
        // Load10Day and LoadLine take the instrument by reference and write back the one they
        // resolve (-1 becomes 2 in TenDaysWithGapsFilled), so each gets a copy.
        int16_t tenDay = c.prod;
        run.Load10Day(tenDay);
        int16_t year = c.prod;
        run.LoadLine(year);
        EXPECT_TRUE(sim->requestLog().isEmpty());
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_TRUE(view.calls.isEmpty()) << view.calls.join(u';').toStdString(); // Timer1 untouched
        // A refused call sets no busy flag, so later loads are not blocked.
        EXPECT_FALSE(run.LoadAllBusy || run.Load10Busy || run.LoadLineBusy);
    }
}

TEST_F(ThreeDayTest, RefusedWhileBusy) {
    // A load marked busy refuses a second call outright: no request and no view call.
    run.LoadAllBusy = true;
    run.LoadAllData(-1);
    EXPECT_TRUE(sim->requestLog().isEmpty());
    EXPECT_TRUE(view.calls.isEmpty());
}

TEST_F(ThreeDayTest, TenDaysWithGapsFilled) {
    // Stale daily closes and dates are set so the test can check that the ten-day load empties
    // them.
    ProdDayCloses[2] = QStringLiteral("1,");
    ProdDayDates[2] = QStringLiteral("2024-5-1,");
    int16_t prod = -1;
    run.Load10Day(prod);
    EXPECT_EQ(prod, 2);
    EXPECT_EQ(requests(), QStringList{QStringLiteral("/data1/get.shtml?ver=3.6&m=P10-mgold")});
    // Days 3 to 9 take the seven answered dates, newest first. The weekend of 4 and 5 May is
    // absent.
    const QDate expected[] = {QDate(2024, 5, 10), QDate(2024, 5, 9), QDate(2024, 5, 8), QDate(2024, 5, 7),
                              QDate(2024, 5, 6),  QDate(2024, 5, 3), QDate(2024, 5, 2)};
    for (int d = 3; d < 10; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(ProdSeriesDate[2][d].date(), expected[d - 3]);
        const QStringList items = ProdSeries[2][d].split(u',');
        EXPECT_EQ(items.size(), 720);
        EXPECT_FALSE(items.contains(QString()));
        EXPECT_FALSE(items.contains(QStringLiteral("0")));
    }
    EXPECT_TRUE(ProdDayCloses[2].isEmpty());
    EXPECT_TRUE(ProdDayDates[2].isEmpty());
    EXPECT_EQ(run.Nextupti(), QStringLiteral("加载10天数据.."));
    EXPECT_TRUE(view.timer1());
    EXPECT_FALSE(run.Load10Busy);
}

// Six days cannot fill days 3 to 9. Each of these answers leaves day 3 as it was and still clears
// the busy flag and turns Timer1 on.
TEST_F(ThreeDayTest, TenDayAnswersThatStoreNothing) {
    const QString days = QStringLiteral("2024-5-10_1|2024-5-9_2|2024-5-8_3|2024-5-7_4|2024-5-6_5|2024-5-3_6");
    struct Case {
        const char* what;
        QString answer;
        bool encode;
    };
    const Case cases[] = {
        {"six days", days, true},
        {"empty", QString(), false},
        {"not in the transport code", QStringLiteral("服务器忙"), false},
        {"first date does not convert", QStringLiteral("soon_1|") + days, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProdSeries[2][3] = QStringLiteral("kept");
        sim->setAnswer(QStringLiteral("/data1"), Endpoint::TenDay, c.answer, c.encode);
        int16_t prod = 2;
        run.Load10Day(prod);
        EXPECT_EQ(ProdSeries[2][3], QStringLiteral("kept"));
        EXPECT_TRUE(view.timer1());
        EXPECT_FALSE(run.Load10Busy);
    }
}

// fillTenDayGaps works on the raw answer, where days are joined by | and each day's first item
// carries its date and an underscore.
TEST(TenDayTextTest, GapsTakeThePriceBefore) {
    EXPECT_EQ(fillEmptyItems(QStringLiteral("1,,,2")), QStringLiteral("1,0,,2"));
    // The second slot of the first day takes the first price, not the date's year; in a later
    // day the item before the second slot is "price|date_price", read as the day before's price.
    EXPECT_EQ(fillTenDayGaps(QStringLiteral("2024-5-10_5,,6|2024-5-9_7,,8")),
              QStringLiteral("2024-5-10_5,5,6|2024-5-9_7,6,8"));
}

TEST_F(ThreeDayTest, DailyHistoryFolded) {
    sim->setMissingSlots(true);
    int16_t prod = -1;
    // LoadLine writes the resolved instrument back into prod.
    run.LoadLine(prod);
    EXPECT_EQ(prod, 2);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests()[0], QStringLiteral("/data1/get.shtml?ver=3.6&m=P365-mgold"));
    EXPECT_TRUE(LineLoaded);
    // The answer's rows start with |, and the stored text drops that leading one.
    EXPECT_FALSE(ProdDayText[2].startsWith(u'|'));
    const QStringList rows = ProdDayText[2].split(u'|');
    const QStringList dates = ProdDayDates[2].split(u',');
    const QStringList closes = ProdDayCloses[2].split(u',');
    // Two dates and one row per date follow from the trailing comma: n rows give n+1 items, the
    // last empty.
    ASSERT_EQ(dates.size(), rows.size() + 1); // each item is followed by ","
    EXPECT_EQ(dates.last(), QString());
    // Newest row first in the answer, last in the lists.
    EXPECT_EQ(dates[dates.size() - 2], QStringLiteral("2024-5-15"));
    EXPECT_EQ(dates[0], rows.last().section(u',', 0, 0));
    int missing = 0;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // Rows are walked from the end, so k runs oldest first, matching the lists.
        const QStringList f = rows[rows.size() - 1 - k].split(u',');
        const bool gap = f[2] == u"0"; // an empty close, read as 0
        missing += gap;
        EXPECT_EQ(closes[k], gap ? f[1] : f[2]);
    }
    // The sim's missing slots guarantee at least one empty close was exercised.
    EXPECT_GT(missing, 0);
    EXPECT_TRUE(view.timer1());

    sim->clearRequestLog();
    // With closes already stored, no request is made.
    run.LoadLine(prod); // loaded already: nothing is asked
    EXPECT_TRUE(sim->requestLog().isEmpty());
}

// A slow year history keeps its sign on the status line until it has come: the ticks and runs
// that come in the meantime, a nested three-day load included, do not take its place; the nested
// load shows its own sign while it waits and gives the line back when it ends.
TEST_F(ThreeDayTest, LoadingSignStaysUntilTheSlowHistoryHasCome) {
    // Instrument 3 gets a code so the nested LoadAllData(3) below can ask for it.
    ProdCode[3] = QStringLiteral("msilver");
    sim->setFaultDelayMs(1500);
    sim->setFault(QStringLiteral("/data1"), Endpoint::Year, Fault::Delay, 1);
    QStringList during;
    // After 300 ms, while LoadLine still waits out the 1500 ms delay, a tick, a nested three-day
    // load and an update message try to take the status line.
    QTimer::singleShot(300, [&] {
        run.setStatus(QStringLiteral("计时: 3 秒"));
        during << run.Nextupti();
        run.LoadAllData(3);
        during << run.Nextupti();
        run.setStatus(QStringLiteral("更新完成."));
        during << run.Nextupti();
    });
    view.statuses.clear();
    int16_t prod = 2;
    run.LoadLine(prod);
    EXPECT_TRUE(LineLoaded);
    EXPECT_FALSE(ProdSeries[3][0].isEmpty()) << "the nested load did not run";
    EXPECT_EQ(during, QStringList(3, QStringLiteral("加载月数据..")));
    // The only changes seen are the nested load's own sign and its return to the year sign.
    EXPECT_EQ(view.statuses, (QStringList{QStringLiteral("加载月数据.."), QStringLiteral("加载日数据.."),
                                          QStringLiteral("加载月数据..")}));
    EXPECT_EQ(run.Nextupti(), QStringLiteral("加载月数据.."));
    // Once the history has come, status updates take effect again.
    run.setStatus(QStringLiteral("计时: 2 秒"));
    EXPECT_EQ(run.Nextupti(), QStringLiteral("计时: 2 秒")) << "the line stayed held after the load";

    // A history that fails says so, once no other load waits.
    ProdDayCloses[2].clear();
    sim->setFault(QStringLiteral("/data1"), Endpoint::Year, Fault::Empty);
    run.LoadLine(prod);
    EXPECT_EQ(run.Nextupti(), QStringLiteral("月数据加载失败"));
}

TEST_F(ThreeDayTest, DailyAnswersOfFewRowsOrNone) {
    // Row k is dated 2024-4-(k+1) with price 10. Its close is 0 for the first row and 10+k after
    // it, so eleven rows end with close 20.
    auto rows = [](int n) {
        QString text;
        for (int k = 0; k < n; ++k)
            text += QStringLiteral("|2024-4-%1,10,%2,11,9").arg(k + 1).arg(k == 0 ? 0 : 10 + k);
        return text;
    };
    struct Case {
        const char* what;
        QString answer;
        bool filled;
        bool lineLoaded;
        QString status;
    };
    // Eleven rows fill the closes but ten do not, though ten still count as loaded. No rows, or a
    // row of two fields, count as failure.
    const Case cases[] = {
        {"eleven rows", rows(11), true, true, QStringLiteral("加载月数据..")},
        {"ten rows", rows(10), false, true, QStringLiteral("加载月数据..")},
        {"no rows", QStringLiteral("2024-4-1,10,11"), false, false, QStringLiteral("月数据加载失败")},
        {"a row of two fields", rows(11) + QStringLiteral("|2024-4-20,10"), false, false, QStringLiteral("月数据加载失败")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProdDayCloses[2].clear();
        // LineLoaded is set true beforehand to show whether a failed answer clears it.
        LineLoaded = true;
        sim->setAnswer(QStringLiteral("/data1"), Endpoint::Year, c.answer);
        int16_t prod = 2;
        run.LoadLine(prod);
        EXPECT_EQ(LineLoaded, c.lineLoaded);
        EXPECT_EQ(run.Nextupti(), c.status);
        EXPECT_EQ(ProdDayCloses[2].isEmpty(), !c.filled);
        if (c.filled) {
            // A close of 0 takes the row's price.
            EXPECT_TRUE(ProdDayCloses[2].endsWith(QStringLiteral(",10,")));
            // The list runs oldest first from the answer's end: row 10's close of 20, then row 9's
            // 19. The first row's close of 0 becomes its price of 10, last in the list.
            EXPECT_TRUE(ProdDayCloses[2].startsWith(QStringLiteral("20,19,")));
        }
        if (c.lineLoaded) {
            EXPECT_EQ(ProdDayText[2], c.answer.mid(1));
        }
        EXPECT_TRUE(view.timer1());
    }
}

TEST_F(SimMarketTest, ChangServerWalksTheListOnce) {
    struct Case {
        const char* what;
        QStringList list;
        int16_t start;
        int16_t index;
        QList<bool> results;
        QList<int16_t> indexes;
    };
    const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()};
    // Each call steps to the next entry before the empty end and wraps. Reaching DataServerStart
    // again returns false and stops there. Index -1 goes straight to the start.
    const Case cases[] = {
        {"three servers from 1", three, 1, 1, {true, true, false}, {2, 0, 1}},
        {"three servers from 0", three, 0, 0, {true, true, false}, {1, 2, 0}},
        {"one server", {QStringLiteral("a"), QString()}, 0, 0, {false}, {0}},
        {"no position", three, 2, -1, {false}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerList = c.list;
        DataServerStart = c.start;
        DataServerIndex = c.index;
        for (qsizetype k = 0; k < c.results.size(); ++k) {
            EXPECT_EQ(run.ChangServer(), c.results[k]);
            EXPECT_EQ(DataServerIndex, c.indexes[k]);
            EXPECT_EQ(DataServer, c.list[c.indexes[k]]);
        }
    }
    // Every call counts, false ones included: 3 + 3 + 1 + 1 = 8.
    EXPECT_EQ(run.ServerSwitches, 8);
    // The first call of the first case moves from b to c.
    EXPECT_EQ(logTexts().first(), QStringLiteral("Change Server to:c"));
}

class NewDayTest : public SimMarketTest {
protected:
    void SetUp() override {
        SimMarketTest::SetUp();
        // Histories are marked loaded so a run without a reset does only the snapshot.
        AllDataLoaded = true;
    }
    // One pushed run at the given service time; true when it reset the day.
    bool runAt(const QDateTime& t) {
        ServerNow = t;
        view.calls.clear();
        sim->clearRequestLog();
        // Empty days get a filler, so a reset shows as a filler that vanished.
        for (auto& days : ProdSeries)
            for (int d = 0; d < kSeriesDays; ++d)
                if (days[d].isEmpty())
                    days[d] = QStringLiteral("9,9,9");
        run.LoadData(snapshotText({row(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("gh")),
                                   row(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("mgold"))},
                                  1000));
        // The reset is recognised by ClearD being called exactly once.
        const bool reset = view.count(QStringLiteral("ClearD")) == 1;
        if (reset) {
            // After a reset, the three-day history is asked again, for gh, instrument 0's code.
            EXPECT_EQ(requests(), QStringList{QStringLiteral("/data1/get.shtml?ver=3.6&m=P-gh")});
            // Instrument 1's older days are emptied by the reset.
            EXPECT_TRUE(ProdSeries[1][5].isEmpty());
            EXPECT_FALSE(ProdSeries[0][0].isEmpty()); // reloaded
        } else {
            EXPECT_TRUE(sim->requestLog().isEmpty());
            EXPECT_EQ(ProdSeries[1][5], QStringLiteral("9,9,9"));
        }
        return reset;
    }
};

TEST_F(NewDayTest, ResetsOnceAtSlotTwo) {
    // 05:58 still belongs to the previous trading day.
    EXPECT_FALSE(runAt(at(2024, 5, 15, 5, 58))); // first run: the tables start empty anyway
    EXPECT_FALSE(runAt(at(2024, 5, 15, 6, 0)));
    EXPECT_FALSE(runAt(at(2024, 5, 15, 6, 3)));  // slot 1
    EXPECT_TRUE(runAt(at(2024, 5, 15, 6, 4)));   // slot 2
    EXPECT_FALSE(runAt(at(2024, 5, 15, 6, 5)));  // still slot 2
    EXPECT_FALSE(runAt(at(2024, 5, 15, 23, 59)));
    // The date changes at midnight but the trading day does not, so 00:01 resets nothing.
    EXPECT_FALSE(runAt(at(2024, 5, 16, 0, 1)));  // midnight is no trading-day boundary
    EXPECT_TRUE(runAt(at(2024, 5, 16, 6, 4)));
}

TEST_F(NewDayTest, ResetsOncePerTradingDayOverTheWeekend) {
    // Friday 2024-5-17, Saturday 18, Sunday 19, Monday 20.
    struct Step {
        QDateTime when;
        bool reset;
    };
    const Step steps[] = {
        {at(2024, 5, 17, 12, 0), false},   // first run
        {at(2024, 5, 18, 5, 59), false},   // Saturday's small hours still trade Friday's day
        {at(2024, 5, 20, 0, 0), false},    // Monday 00:00: the market opens, no new trading day yet
        {at(2024, 5, 20, 3, 0), false},
        {at(2024, 5, 20, 6, 4), true},     // Monday's trading day
        {at(2024, 5, 20, 6, 10), false},
        {at(2024, 5, 21, 0, 0), false},
        {at(2024, 5, 21, 6, 4), true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(runAt(s.when), s.reset) << s.when.toString().toStdString();
}

TEST_F(NewDayTest, ResetsAfterSleepingThroughSlotTwo) {
    // A run at 05:59 followed by one at 07:30, slot 45, resets the day even though slot 2 passed
    // unseen.
    EXPECT_FALSE(runAt(at(2024, 5, 15, 5, 59)));
    EXPECT_TRUE(runAt(at(2024, 5, 15, 7, 30)));
    EXPECT_FALSE(runAt(at(2024, 5, 15, 7, 31)));
    // A gap of two days crosses trading days and resets once.
    EXPECT_TRUE(runAt(at(2024, 5, 17, 12, 0))); // two days later
}

} // namespace
