// The real program with data servers that flood their connections first in its list: it reaches
// its main window and takes its snapshots from the healthy server after them.
#include "platform/gbk.h"
#include "simservice/simmarket.h"
#include "simservice/simservice.h"
#include "tests/support/desktopprogram.h"
#include "tests/support/streamingserver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QUrl>

namespace {

constexpr int kPatienceMs = 90000; // a guard against hanging, not a measure

class ProgramBesideFloodingServers : public DesktopProgramTest {
protected:
    // Snapshot requests the service has served so far.
    [[nodiscard]] qsizetype snapshots() const {
        return service->requestLog().filter(QStringLiteral("m=now-price")).size();
    }
};

} // namespace

TEST_F(ProgramBesideFloodingServers, ReachesTheMainWindowAndTakesItsSnapshotsFromTheOthers) {
    // The clock question at start-up goes to the server the program starts from. The floods
    // answer it as the service would: on a clock of its own the program would find the market
    // closed on a week-end and ask for no snapshots at all.
    const QByteArray clock = platform::toGbk(SimMarket::clockText(service->now()));
    const QByteArray clockAnswer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(clock.size()) +
                                   "\r\nConnection: close\r\n\r\n" + clock;
    FloodServer endlessHead("HTTP/1.1 200 OK\r\n", "X-Filler: abcdefghijklmnopqrstuvwxyz\r\n", 0, "t=6&",
                            clockAnswer);
    FloodServer oneByteChunks("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n", 0,
                              "t=6&", clockAnswer);
    const QString healthy = service->dataServerUrls().first();
    QStringList lines = service->configText().split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("server=")))
            line = QStringLiteral("server=%1|%2|%3|")
                       .arg(endlessHead.url(QStringLiteral("/data1/do.asp")),
                            oneByteChunks.url(QStringLiteral("/data2/do.asp")), healthy);
    service->setAnswer(QStringLiteral("/cons/config.txt"), SimService::Endpoint::Config,
                       lines.join(QStringLiteral("\r\n")));

    startRemembered();
    // Snapshots are asked for by the main window only.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return snapshots() >= 2 || !program.running(); }, kPatienceMs))
        << "no snapshots: " << program.output();
    ASSERT_TRUE(program.running()) << program.output();

    // The program starts from a server of the list at random; when that was the healthy one, its
    // snapshot fails once, so the fail-over walks through both floods and back to it.
    if (endlessHead.connections() == 0 || oneByteChunks.connections() == 0)
        service->setFault(QUrl(healthy).path().section(u'/', 0, 1), SimService::Endpoint::Snapshot,
                          SimService::Fault::Close, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return endlessHead.connections() > 0 && oneByteChunks.connections() > 0; },
        kPatienceMs))
        << "the fail-over never reached the flooding servers";
    // Each flood is given up and its connection closed; the snapshots go on from the healthy one.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return endlessHead.peersClosed() == endlessHead.connections() &&
                   oneByteChunks.peersClosed() == oneByteChunks.connections();
        },
        kPatienceMs))
        << endlessHead.peersClosed() << " of " << endlessHead.connections() << ", "
        << oneByteChunks.peersClosed() << " of " << oneByteChunks.connections();
    const qsizetype before = snapshots();
    EXPECT_TRUE(QTest::qWaitFor([&] { return snapshots() >= before + 3; }, kPatienceMs))
        << "the snapshots stopped after the floods";
    EXPECT_TRUE(program.running());
    EXPECT_FALSE(desktop::shownWindows(program.pid(), QStringLiteral("^Quillor V")).isEmpty())
        << "no main window";
    savePicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                QStringLiteral("beside_flooding_servers.png"));
}
