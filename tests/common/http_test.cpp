#include "common/http.h"

#include "platform/eventwait.h"
#include "platform/gbk.h"
#include "tests/support/fakehttpserver.h"
#include "tests/support/resident.h"
#include "tests/support/compressed.h"
#include "tests/support/stallmeter.h"
#include "tests/support/streamingserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>


#include <cstdio>
#include <ctime>

namespace {

// An address-sanitizer build keeps freed blocks in quarantine (256 MB by default) before it reuses
// them, so a stream's passing pieces add up to that much to the resident peak.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kQuarantineKiB = 256 * 1024;
#else
constexpr long kQuarantineKiB = 0;
#endif


QList<QByteArray> headerNames(const QByteArray& head) {
    QList<QByteArray> names;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        names << lines[i].left(lines[i].indexOf(':')).trimmed();
    return names;
}

// Whether a request given `seconds` ended by that time-out: not before its last second (the
// deadline counts whole clock seconds), and not at some later deadline or never. The bound above
// is three times the time-out, so a busy machine that runs every wait late does not count.
bool endedAtItsTimeOut(qint64 waitedMs, int seconds) {
    return waitedMs >= (seconds - 1) * 1000 - 50 && waitedMs < 3 * seconds * 1000;
}

} // namespace

TEST(GetHttpText, GetSendsNoBodyAndNoContentType) {
    FakeServer server;
    server.body = "pong";
    EXPECT_EQ(GetHttpText(server.url(QStringLiteral("/a?ver=3.6&m=now-price"))), QStringLiteral("pong"));
    EXPECT_TRUE(server.request.startsWith("GET /a?ver=3.6&m=now-price HTTP/1.1\r\n"));
    EXPECT_FALSE(headerNames(server.head()).contains("Content-Type"));
    EXPECT_TRUE(server.requestBody().isEmpty());
}

TEST(GetHttpText, TheAddressGoesOutInTheWireCodePage) {
    FakeServer server;
    server.body = "ok";
    struct Case {
        const char16_t* target;
        QByteArray requestLine;
    };
    const Case cases[] = {
        {u"/a?ver=3.6&m=P-tdhj&rnd=0.7055475", "GET /a?ver=3.6&m=P-tdhj&rnd=0.7055475 HTTP/1.1"},
        {u"/cons/config.txt?v=3.6&m=ab:cd,ef;gh", "GET /cons/config.txt?v=3.6&m=ab:cd,ef;gh HTTP/1.1"},
        // Characters beyond ASCII go as their bytes in the wire's code page, escaped, not as UTF-8.
        {u"/news.asp?k=黄金&u=中", "GET /news.asp?k=%BB%C6%BD%F0&u=%D6%D0 HTTP/1.1"},
        // Escapes the caller made stay; what a URL must not hold raw goes escaped.
        {u"/a?p=x%2By%26z%3D1&n=%D6%D0", "GET /a?p=x%2By%26z%3D1&n=%D6%D0 HTTP/1.1"},
        {u"/a?m=P-gh|P-ying&x={1}^`", "GET /a?m=P-gh%7CP-ying&x=%7B1%7D%5E%60 HTTP/1.1"},
        {u"/a b?q= 1", "GET /a%20b?q=%201 HTTP/1.1"},
        {u"/page#part", "GET /page HTTP/1.1"},
        // The log-out and keep-alive addresses join the service's address, which ends in "/", and
        // a path that begins with one: the doubled slash goes out as written.
        {u"//user/login.asp", "GET //user/login.asp HTTP/1.1"},
        {u"//soft/doing.asp?x=1", "GET //soft/doing.asp?x=1 HTTP/1.1"},
        {u"/a/./b/../c", "GET /a/c HTTP/1.1"},
        {u"?x=1", "GET /?x=1 HTTP/1.1"},
        {u"", "GET / HTTP/1.1"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GetHttpText(server.url(QString::fromUtf16(c.target))), QStringLiteral("ok")) << c.requestLine.constData();
        EXPECT_EQ(server.requestLines.last(), c.requestLine);
        EXPECT_TRUE(server.head().contains("\r\nHost: " + server.hostPort().toLatin1() + "\r\n"));
    }
}

TEST(GetHttpText, AnswerShapes) {
    const QByteArray chunk(1 << 20, 'x');
    struct Case {
        const char* what;
        QByteArray answer;
        QString body;
        QByteArray endless = {};
        bool keepOpen = false;
        int trickleBytes = 0;
    };
    const Case cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", QStringLiteral("hello")},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwiki\r\n6;x=1\r\npedia \r\n0\r\n\r\n",
         QStringLiteral("wikipedia ")},
        {"chunked and trickled",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwiki\r\n6;x=1\r\npedia \r\n0\r\n\r\n",
         QStringLiteral("wikipedia "), {}, false, 3},
        {"up to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it", QStringLiteral("all of it")},
        {"an interim 100 first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-Not-Body: 1\r\n\r\nbody",
         QStringLiteral("body")},
        {"interim 103, 102 and a second 100 first",
         "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody",
         QStringLiteral("body")},
        {"interim answers trickled", "HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody",
         QStringLiteral("body"), {}, false, 3},
        {"101 never asked for", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nbody", QString(), {}, true},
        {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nbody!", QString(), {},
         true},
        {"a chunk size past any body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\nx",
         QString(), {}, true},
        {"chunked with trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwiki\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n",
         QStringLiteral("wiki"), {}, true},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwiki\r\n", QString()},
        {"lines ended by bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 4\nX-A: b\n\nbody",
         QStringLiteral("body"), {}, true},
        {"an error status keeps its body", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops",
         QStringLiteral("oops")},
        {"204 on a connection left open", "HTTP/1.1 204 No Content\r\n\r\n", QString(), {}, true},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhalf", QString()},
        {"closed without a body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", QString()},
        {"closed without an answer", "", QString()},
        {"no head", "HTTP/1.1 200 OK\r\nContent-Len", QString()},
        {"a body up to the close larger than any text", "HTTP/1.0 200 OK\r\n\r\n", QString(), chunk},
        {"a length larger than any text", "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n", QString(), chunk},
        {"a garbage status line", "garbage here\r\nContent-Length: 4\r\n\r\nbody", QString(), {}, true},
        {"a status line without a status", "HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody", QString(), {}, true},
        {"status 999", "HTTP/1.1 999 Odd\r\nContent-Length: 4\r\n\r\nbody", QStringLiteral("body"), {}, true},
        {"304 with no copy kept", "HTTP/1.1 304 Not Modified\r\nContent-Length: 4\r\n\r\n", QString(), {}, true},
        {"a server's 407 keeps its body",
         "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
         "Content-Length: 9\r\n\r\nerror pg!",
         QStringLiteral("error pg!"), {}, true},
    };
    for (const Case& c : cases) {
        FakeServer server;
        server.mode = FakeServer::Mode::Script;
        server.script = {c.answer};
        server.endless = c.endless;
        server.keepOpen = c.keepOpen;
        server.trickleBytes = c.trickleBytes;
        server.trickleMs = 5;
        // Settled by what came, not by the time-out: well inside it, however busy the machine.
        constexpr int kTimeoutSec = 20;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(GetHttpText(server.url(QStringLiteral("/q")), {}, kTimeoutSec), c.body) << c.what;
        EXPECT_LT(clock.elapsed(), kTimeoutSec * 1000 / 2) << c.what;
    }
}

// A server that floods its connection with an answer that never ends where a well-formed one
// would: the request to it is given up and its connection closed, and a healthy server's request,
// asked while the flood goes on and right after it is given up, is answered in full. The times
// are printed for the record, not checked.
TEST(GetHttpText, AFloodingServerHoldsUpNoOtherRequest) {
    struct Case {
        const char* what;
        QByteArray prefix;
        QByteArray flood;
        int gapMs = 0;
    };
    const Case cases[] = {
        // Within every bound until the time-out: the healthy request is surely asked meanwhile.
        {"a head trickled without end", "HTTP/1.1 200 OK\r\n", "X-Filler: a\r\n", 20},
        {"header lines without end", "HTTP/1.1 200 OK\r\n", "X-Filler: abcdefghijklmnopqrstuvwxyz\r\n"},
        {"an endless status line", "HTTP/1.1 200 ", "OKOKOKOK"},
        {"a flood of 100 Continue heads", "", "HTTP/1.1 100 Continue\r\n\r\n"},
        {"a chunk-size line without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1", "00000000"},
        {"1-byte chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n"},
        {"1-byte chunks with long extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1;" + QByteArray(4000, 'e') + "\r\nx\r\n"},
        {"trailers without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwiki\r\n0\r\n",
         "X-Trailer: abcdefghijklmnopqrstuvwxyz\r\n"},
    };
    FakeServer healthy;
    healthy.body = "quotes";
    constexpr int kTimeoutSec = 3;
    for (const Case& c : cases) {
        FloodServer flood(c.prefix, c.flood, c.gapMs);
        QString during = QStringLiteral("unset");
        qint64 floodSentBefore = -1;
        qint64 floodSentAfter = -1;
        QTimer::singleShot(0, [&] {
            floodSentBefore = flood.bytesSent();
            during = GetHttpText(healthy.url(), {}, kTimeoutSec);
            floodSentAfter = flood.bytesSent();
        });
        QElapsedTimer clock;
        clock.start();
        StallMeter meter;
        meter.start();
        EXPECT_EQ(GetHttpText(flood.url(), {}, kTimeoutSec), QString()) << c.what;
        meter.stop();
        const qint64 gaveUpMs = clock.elapsed();
        EXPECT_EQ(during, QStringLiteral("quotes")) << c.what;
        EXPECT_GE(floodSentBefore, 0) << c.what << ": the healthy request was not asked during the flood";

        clock.restart();
        EXPECT_EQ(GetHttpText(healthy.url(), {}, kTimeoutSec), QStringLiteral("quotes")) << c.what;
        const qint64 nextMs = clock.elapsed();

        // The given-up connection is closed: the server sees its peer leave and stops sending.
        const std::clock_t cpuBefore = std::clock();
        QElapsedTimer settle;
        settle.start();
        while (flood.peersClosed() == 0 && settle.elapsed() < 10000)
            platform::pauseMs(10);
        EXPECT_EQ(flood.peersClosed(), 1) << c.what;
        EXPECT_EQ(flood.connections(), 1) << c.what;
        const qint64 sentAtClose = flood.bytesSent();
        QElapsedTimer idle;
        idle.start();
        platform::pauseMs(500);
        EXPECT_EQ(flood.bytesSent(), sentAtClose) << c.what << ": the flood is still being read";
        const double cpuShare = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC * 1000.0 /
                                double(settle.elapsed() + idle.elapsed());
        std::printf("[ flood    ] %-32s gave up after %5lld ms (longest stall %lld ms), next request %4lld ms, flood "
                    "sent %lld bytes (%lld while the healthy request ran), CPU afterwards %.1f%% of a core\n",
                    c.what, static_cast<long long>(gaveUpMs), static_cast<long long>(meter.longestMs()),
                    static_cast<long long>(nextMs),
                    static_cast<long long>(sentAtClose), static_cast<long long>(floodSentAfter - floodSentBefore),
                    cpuShare * 100.0);
    }
}

namespace {


QByteArray answerCoded(const QByteArray& coding, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

} // namespace

// A coded body is decoded; one that cannot be, or that decodes past the text limit, is a failure
// like any other, never its coded bytes taken as text.
TEST(GetHttpText, CodedBodies) {
    const QString text = QStringLiteral("人民币账户黄金,369.12,-0.35|").repeated(200);
    const QByteArray plain = platform::toGbk(text);
    const QByteArray gzip = compressed(plain, 15 + 16);
    const QByteArray chunkedGzip = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                   QByteArray::number(gzip.size() / 2, 16) + "\r\n" + gzip.first(gzip.size() / 2) +
                                   "\r\n" + QByteArray::number(gzip.size() - gzip.size() / 2, 16) + "\r\n" +
                                   gzip.sliced(gzip.size() / 2) + "\r\n0\r\n\r\n";
    QByteArray corrupt = gzip;
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x5A);
    struct Case {
        const char* what;
        QByteArray answer;
        QString body;
        int trickleBytes = 0;
    };
    const Case cases[] = {
        {"gzip", answerCoded("gzip", gzip), text},
        {"gzip in chunks, trickled", chunkedGzip, text, 97},
        {"deflate, zlib-wrapped", answerCoded("deflate", compressed(plain, 15)), text},
        {"deflate, raw", answerCoded("deflate", compressed(plain, -15)), text},
        {"identity", answerCoded("identity", plain), text},
        {"gzip garbled", answerCoded("gzip", corrupt), QString()},
        {"not gzip at all", answerCoded("gzip", plain), QString()},
        {"a coding not asked for", answerCoded("br", plain), QString()},
        {"a gzip bomb past the text limit", answerCoded("gzip", gzippedZeros(200LL * 1024 * 1024)), QString()},
    };
    for (const Case& c : cases) {
        FakeServer server;
        server.mode = FakeServer::Mode::Script;
        server.script = {c.answer};
        server.trickleBytes = c.trickleBytes;
        server.trickleMs = 2;
        EXPECT_EQ(GetHttpText(server.url(QStringLiteral("/q")), {}, 20), c.body) << c.what;
        EXPECT_TRUE((server.head() + "\r\n").contains("\r\nAccept-Encoding: gzip, deflate\r\n")) << c.what;
    }
}

TEST(GetHttpText, MovedAddresses) {
    FakeServer other;
    other.body = "moved here";
    FakeServer secure; // plain TCP: the TLS greeting of a followed move arrives and gets no answer
    secure.mode = FakeServer::Mode::Close;
    const auto moved = [](const QByteArray& status, const QByteArray& to) {
        return "HTTP/1.1 " + status + "\r\nLocation: " + to + "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";
    };
    const QByteArray found = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfound";
    struct Case {
        const char* what;
        QString post;
        QList<QByteArray> script;
        QString body;
        QList<QByteArray> requestLines;
        QByteArray lastBody = {};
        bool mayRepeat = false;
    };
    const Case cases[] = {
        {"same origin", {}, {moved("302 Found", "/second?a=1"), found}, QStringLiteral("found"),
         {"GET /first HTTP/1.1", "GET /second?a=1 HTTP/1.1"}},
        {"another plain host", {}, {moved("301 Moved Permanently", other.url(QStringLiteral("/third")).toLatin1())},
         QStringLiteral("moved here"), {"GET /first HTTP/1.1"}},
        {"to https, followed", {}, {moved("302 Found", "https://" + secure.hostPort().toLatin1() + "/s")}, QString(),
         {"GET /first HTTP/1.1"}},
        {"a round without end", {}, {moved("302 Found", "/first")}, QString(), QList<QByteArray>(6, "GET /first HTTP/1.1"),
         {}, true},
        {"a POST moved by 303", QStringLiteral("a=1"), {moved("303 See Other", "/second"), found}, QStringLiteral("found"),
         {"POST /first HTTP/1.1", "GET /second HTTP/1.1"}},
        {"a POST moved by 302", QStringLiteral("a=1"), {moved("302 Found", "/second"), found}, QStringLiteral("found"),
         {"POST /first HTTP/1.1", "GET /second HTTP/1.1"}},
        {"a POST moved by 301", QStringLiteral("a=1"), {moved("301 Moved Permanently", "/second"), found},
         QStringLiteral("found"), {"POST /first HTTP/1.1", "GET /second HTTP/1.1"}},
        {"a POST moved by 307 stays a POST", QStringLiteral("a=1"), {moved("307 Temporary Redirect", "/second"), found},
         QStringLiteral("found"), {"POST /first HTTP/1.1", "POST /second HTTP/1.1"}, "a=1&session=0"},
    };
    for (const Case& c : cases) {
        FakeServer server;
        server.mode = FakeServer::Mode::Script;
        server.script = c.script;
        const int secureBefore = secure.connections;
        EXPECT_EQ(GetHttpText(server.url(QStringLiteral("/first")), c.post, 5), c.body) << c.what;
        // Qt asks a request again when a closing connection races it (under load, more than once
        // in a round): each move is still asked at most twice, so the round ends.
        const qsizetype extra = server.requestLines.size() - c.requestLines.size();
        EXPECT_TRUE(extra == 0 || (c.mayRepeat && extra > 0 && extra <= c.requestLines.size()))
            << c.what << ", requests: " << server.requestLines.size();
        EXPECT_EQ(server.requestLines.mid(0, c.requestLines.size()), c.requestLines) << c.what;
        EXPECT_EQ(server.requestBody(), c.lastBody) << c.what;
        if (c.requestLines.last().startsWith("GET")) {
            EXPECT_FALSE(server.head().contains("Content-Type")) << c.what;
        }
        EXPECT_EQ(secure.connections - secureBefore, QByteArray(c.what).contains("https") ? 1 : 0) << c.what;
    }
    EXPECT_EQ(other.requestLines, QList<QByteArray>{"GET /third HTTP/1.1"});
}

// The caller's headers go in their order; the form's type is written by the client library, after
// them (the order of fields carries no meaning in HTTP).
TEST(GetHttpText, OptionalHeadersComeInTheirOrder) {
    FakeServer server;
    server.body = "ok";
    ASSERT_EQ(GetHttpText(server.url(), QStringLiteral("a=1"), 0, QStringLiteral("GB2312"),
                          QStringLiteral("sid=7"), true),
              QStringLiteral("ok"));
    const QList<QByteArray> names = headerNames(server.head());
    const qsizetype cc = names.indexOf("Cache-Control");
    const qsizetype pragma = names.indexOf("Pragma");
    const qsizetype cookie = names.indexOf("Cookie");
    ASSERT_GE(cc, 0);
    EXPECT_LT(cc, pragma);
    EXPECT_LT(pragma, cookie);
    const QByteArray head = server.head() + "\r\n";
    EXPECT_TRUE(head.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    EXPECT_TRUE(head.contains("\r\nCache-Control: no-cache\r\n"));
    EXPECT_TRUE(head.contains("\r\nPragma: no-cache\r\n"));
    EXPECT_TRUE(head.contains("\r\nCookie: sid=7\r\n"));

    // Without the switches none of them is sent.
    ASSERT_EQ(GetHttpText(server.url()), QStringLiteral("ok"));
    for (const char* name : {"Cache-Control", "Pragma", "Cookie", "Content-Type"})
        EXPECT_FALSE(headerNames(server.head()).contains(name)) << name << "\n" << server.head().constData();
}

TEST(GetHttpText, PostBodyIsTheServiceFormEncoding) {
    FakeServer server;
    server.body = "OK";
    const QString post = QStringLiteral("do=softin&u=中 a+b&p=x%y&session=1");
    ASSERT_EQ(GetHttpText(server.url(QStringLiteral("/soft/doing.asp")), post), QStringLiteral("OK"));
    EXPECT_TRUE(server.request.startsWith("POST /soft/doing.asp HTTP/1.1\r\n"));
    EXPECT_EQ(server.requestBody(), QByteArray("do=softin&u=%D6%D0%20a%2Bb&p=x%y&session=1&session=0"));
}

TEST(GetHttpText, AnswersAreReadInTheCharset) {
    FakeServer server;
    server.body = platform::toGbk(QStringLiteral("人民币账户黄金"));
    EXPECT_EQ(GetHttpText(server.url()), QStringLiteral("人民币账户黄金"));
    server.body = QStringLiteral("ü").toUtf8();
    EXPECT_EQ(GetHttpText(server.url(), {}, 0, QStringLiteral("utf-8")), QStringLiteral("ü"));
    EXPECT_EQ(GetHttpText(server.url(), {}, 0, QStringLiteral("no-such-charset")), QString());
}

TEST(GetHttpText, ErrorStatusBodyIsReturned) {
    FakeServer server;
    server.status = "404 Not Found";
    server.body = "<html><body>Not Found</body></html>";
    EXPECT_EQ(GetHttpText(server.url()), QStringLiteral("<html><body>Not Found</body></html>"));
}

TEST(GetHttpText, FailuresGiveEmptyText) {
    FakeServer server;
    server.mode = FakeServer::Mode::Close;
    EXPECT_EQ(GetHttpText(server.url()), QString());

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(GetHttpText(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
    EXPECT_EQ(GetHttpText(QStringLiteral("not a url")), QString());
}

TEST(GetHttpText, SilentServerTimesOutWithinTheLastSecond) {
    FakeServer server;
    server.mode = FakeServer::Mode::Silent;
    constexpr int kTimeoutSec = 2;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(GetHttpText(server.url(), {}, kTimeoutSec), QString());
    EXPECT_TRUE(endedAtItsTimeOut(clock.elapsed(), kTimeoutSec)) << clock.elapsed() << " ms";
}

TEST(GetHttpText, TimersKeepRunningWhileARequestWaits) {
    FakeServer server;
    server.body = "late";
    server.delayMs = 600;
    bool returned = false;
    bool tickedWhileWaiting = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { tickedWhileWaiting = tickedWhileWaiting || !returned; });
    // A tick is due long before the answer; a busy machine may run few, but one runs in the wait.
    timer.start(10);
    EXPECT_EQ(GetHttpText(server.url()), QStringLiteral("late"));
    returned = true;
    EXPECT_TRUE(tickedWhileWaiting);
}

TEST(GetHttpText, RequestsNestInsideAWait) {
    FakeServer outer;
    outer.body = "outer";
    outer.delayMs = 400;
    FakeServer inner;
    inner.body = "inner";
    QString nested;
    QTimer::singleShot(50, [&] { nested = GetHttpText(inner.url()); });
    EXPECT_EQ(GetHttpText(outer.url()), QStringLiteral("outer"));
    EXPECT_EQ(nested, QStringLiteral("inner"));
}

TEST(DownFile, WritesOnlyACompleteSuccessfulAnswer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("newfile"));
    FakeServer server;

    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents that are longer");
    old.close();

    server.body = QByteArray("\x7F" "ELF\x00\x01", 6);
    EXPECT_TRUE(DownFile(server.url(), file));
    QFile got(file);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), server.body);
    got.close();

    struct Refusal {
        QByteArray status;
        QByteArray body;
        FakeServer::Mode mode;
    };
    const Refusal refusals[] = {
        {"404 Not Found", "<html>missing</html>", FakeServer::Mode::Answer},
        {"500 Internal Server Error", "oops", FakeServer::Mode::Answer},
        {"200 OK", "", FakeServer::Mode::Answer},
        {"200 OK", "x", FakeServer::Mode::Close},
    };
    for (const Refusal& r : refusals) {
        server.status = r.status;
        server.body = r.body;
        server.mode = r.mode;
        EXPECT_FALSE(DownFile(server.url(), file)) << r.status.constData();
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), QByteArray("\x7F" "ELF\x00\x01", 6)) << r.status.constData();
        got.close();
        const QString fresh = dir.filePath(QStringLiteral("otemp"));
        EXPECT_FALSE(DownFile(server.url(), fresh));
        EXPECT_FALSE(QFile::exists(fresh)) << r.status.constData();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("newfile")});
}

TEST(UrlEncode, KeepsSingleBytesAndEscapesDoubleBytes) {
    struct Case {
        const char16_t* text;
        const char* encoded;
    };
    const Case cases[] = {
        {u"中", "%D6%D0"},
        {u"a b", "a%20b"},
        {u"a+b", "a%2Bb"},
        {u"k=v&x=%?", "k=v&x=%?"},
        {u"啊", "%B0%A1"},
        {u"€", "€"},
        {u"한", "?"},
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(QString::fromUtf16(c.text)), QString::fromUtf8(c.encoded)) << c.encoded;
}

TEST(BytesToText, NamedCharsets) {
    const QByteArray gbk = platform::toGbk(QStringLiteral("黄金"));
    EXPECT_EQ(BytesToText(gbk, QStringLiteral("GB2312")), QStringLiteral("黄金"));
    EXPECT_EQ(BytesToText(gbk, QStringLiteral("gbk")), QStringLiteral("黄金"));
    EXPECT_EQ(BytesToText(QByteArray("abc"), QStringLiteral("UTF-8")), QStringLiteral("abc"));
    EXPECT_EQ(BytesToText(gbk, QStringLiteral("bogus-charset")), QString());
}

TEST(GetHttpText, RepeatedRequestsAlwaysReachTheServer) {
    FakeServer server;
    server.body = "one";
    ASSERT_EQ(GetHttpText(server.url()), QStringLiteral("one"));
    server.body = "two";
    EXPECT_EQ(GetHttpText(server.url()), QStringLiteral("two"));
    ClearUrlCache(QStringLiteral("C:\\brelto\\yzm.gif")); // a local path is left alone
    server.body = "three";
    EXPECT_EQ(GetHttpText(server.url()), QStringLiteral("three"));
}

// Answers far larger than anything the program reads (past the text bound, and past the download
// bound), from a server on a thread of its own that
// sends as fast as the client takes them: a download streams to its file and a text past its
// limit is dropped, in bounded memory, while the waiting thread keeps handling its events.
TEST(HttpLargeAnswers, StreamInBoundedMemoryWhileTheThreadKeepsTurning) {
    constexpr qint64 kMiB = 1024 * 1024;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (QStorageInfo(dir.path()).bytesAvailable() < 3 * 1024 * kMiB)
        GTEST_SKIP() << "less than 3 GB free for the downloaded gigabyte in " << dir.path().toStdString();
    const QString file = dir.filePath(QStringLiteral("newfile"));
    using Framing = StreamingServer::Framing;
    struct Case {
        const char* what;
        StreamingServer::Answer answer;
        bool download; // DownFile, else GetHttpText
        bool taken;    // saved whole, else refused (past the text limit, an error page) and dropped
    };
    const Case cases[] = {
        {"256 MB to a file, up to the close", {"200 OK", 256 * kMiB, Framing::UpToClose}, true, true},
        {"a gigabyte to a file, past the download bound", {"200 OK", 1024 * kMiB, Framing::UpToClose}, true, false},
        {"64 MB to a file, by length", {"200 OK", 64 * kMiB, Framing::Length}, true, true},
        {"200 MB of chunked text", {"200 OK", 200 * kMiB, Framing::Chunked}, false, false},
        {"a 200 MB error page", {"500 Internal Server Error", 200 * kMiB, Framing::Length}, false, false},
        {"a 200 MB error page to a file", {"404 Not Found", 200 * kMiB, Framing::UpToClose}, true, false},
    };
    for (const Case& c : cases) {
        StreamingServer server(c.answer);
        // A zero-interval timer fires once every pass of the event loop: what the server could
        // send between two of its ticks is what one pass let the client take in.
        qint64 sentAtTick = 0;
        qint64 mostInOnePass = 0;
        QTimer pass;
        QObject::connect(&pass, &QTimer::timeout, [&] {
            const qint64 sent = server.bytesSent();
            mostInOnePass = std::max(mostInOnePass, sent - sentAtTick);
            sentAtTick = sent;
        });
        const long residentBefore = residentKiB(QCoreApplication::applicationPid());
        ASSERT_TRUE(resetResidentPeak());
        pass.start(0);
        if (c.download) {
            EXPECT_EQ(DownFile(server.url(), file), c.taken) << c.what;
        } else {
            EXPECT_EQ(GetHttpText(server.url(), {}, 60), QString()) << c.what;
        }
        pass.stop();
        const long grownKiB = residentPeakKiB() - residentBefore;
        EXPECT_LT(grownKiB, 160 * 1024 + kQuarantineKiB) << c.what << ": held, not streamed";
        EXPECT_LT(mostInOnePass, 32 * kMiB) << c.what << ": the thread stood still while the answer came";
        if (c.taken) {
            QFile got(file);
            ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << c.what;
            EXPECT_EQ(got.size(), c.answer.bodyBytes) << c.what;
            for (qint64 at = 0; at < c.answer.bodyBytes && !got.atEnd(); at += 4 * kMiB) {
                if (got.read(4 * kMiB) != StreamingServer::bodyAt(at, std::min(4 * kMiB, c.answer.bodyBytes - at))) {
                    ADD_FAILURE() << c.what << ": the file differs from the answer at " << at;
                    break;
                }
            }
            got.remove();
        } else {
            // Dropped once it was refused (past its bound, or at its head), not taken to its end.
            EXPECT_LT(server.bytesSent(), std::min(c.answer.bodyBytes, 600 * kMiB)) << c.what;
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.what;
        }
    }
}
