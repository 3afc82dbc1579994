// Server behaviours on the wire that a hand-written reader gets wrong: a connection reset in a
// body framed by the close, a compressed bomb, deflate whose first byte comes alone, a proxy. Each
// row prints its result, its time and the longest the event loop stood still meanwhile.
#include "common/http.h"

#include "platform/gbk.h"
#include "platform/httpclient.h"
#include "tests/support/compressed.h"
#include "tests/support/fakehttpserver.h"
#include "tests/support/loopbackproxy.h"
#include "tests/support/stallmeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QByteArray answer(const QByteArray& fields, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n" + body;
}

QByteArray withLength(const QByteArray& fields, const QByteArray& body) {
    return answer(fields + "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
}

// A gigabyte of zeros, gzipped: made once for the rows that need it.
const QByteArray& bomb() {
    static const QByteArray b = gzippedZeros(1024 * kMiB);
    return b;
}

void printRow(const char* what, const QString& result, qint64 ms, const StallMeter& meter) {
    std::printf("[ wire     ] %-44s %-28s %6lld ms, longest stall %4lld ms\n", what, qPrintable(result),
                static_cast<long long>(ms), static_cast<long long>(meter.longestMs()));
}

// The proxy variables of the environment for the scope, put back as they were after it.
class ProxyEnvironment {
public:
    ProxyEnvironment(const QByteArray& proxy, const QByteArray& noProxy) {
        for (const char* name : {"http_proxy", "no_proxy"})
            m_saved << qgetenv(name);
        set("http_proxy", proxy);
        set("no_proxy", noProxy);
    }
    ~ProxyEnvironment() {
        set("http_proxy", m_saved[0]);
        set("no_proxy", m_saved[1]);
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static void set(const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QList<QByteArray> m_saved;
};

} // namespace

// Each answer's outcome for the text call and the download: a body cut by a reset, a short body
// or a bomb is a failure that leaves no file; the same body ended by a clean close is whole.
TEST(HttpOnTheWire, BodiesThatDidNotArriveWholeAreFailures) {
    const QByteArray text = platform::toGbk(QStringLiteral("人民币账户黄金,369.12,-0.35|").repeated(4000));
    struct Case {
        const char* what;
        QByteArray answer;
        bool reset;
        bool whole; // the answer is taken (text and file), else both fail
    };
    const Case cases[] = {
        {"close-framed body, clean close", answer({}, text), false, true},
        {"close-framed body, reset", answer({}, text), true, false},
        {"close-framed gzip, reset", answer("Content-Encoding: gzip\r\n", compressed(text, 15 + 16)), true, false},
        {"length-framed, reset after all of it", withLength({}, text), true, true},
        {"length-framed, short, clean close", answer("Content-Length: 200000\r\n", text), false, false},
        {"chunked, reset before the last chunk",
         answer("Transfer-Encoding: chunked\r\n", QByteArray::number(text.size(), 16) + "\r\n" + text + "\r\n"), true,
         false},
        {"gzip bomb (1 GB from 1 MB)", withLength("Content-Encoding: gzip\r\n", bomb()), false, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StallMeter meter;
    for (const Case& c : cases) {
        for (const bool download : {false, true}) {
            FakeServer server;
            server.mode = FakeServer::Mode::Script;
            server.script = {c.answer};
            server.resetAtEnd = c.reset;
            const QString file = dir.filePath(QStringLiteral("newfile"));
            QElapsedTimer clock;
            clock.start();
            meter.start();
            QString result;
            if (download) {
                const bool saved = DownFile(server.url(), file);
                meter.stop();
                EXPECT_EQ(saved, c.whole) << c.what;
                if (c.whole) {
                    QFile got(file);
                    ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << c.what;
                    EXPECT_EQ(got.readAll(), text) << c.what;
                    got.remove();
                }
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.what;
                result = saved ? QStringLiteral("file saved") : QStringLiteral("False, nothing left");
            } else {
                const QString got = GetHttpText(server.url(), {}, 20);
                meter.stop();
                EXPECT_EQ(got, c.whole ? platform::fromGbk(text) : QString()) << c.what;
                result = got.isEmpty() ? QStringLiteral("\"\"") : QStringLiteral("text of %1 chars").arg(got.size());
            }
            printRow(qPrintable(QStringLiteral("%1 (%2)").arg(QLatin1String(c.what),
                                                              download ? QStringLiteral("DownFile")
                                                                       : QStringLiteral("GetHttpText"))),
                     result, clock.elapsed(), meter);
        }
    }
}

// A bomb is taken in bounded steps: between two passes of the event loop the transfer hands out
// no more than its share of a turn and what libcurl inflates from one read, so the window stays
// live until the taker refuses it.
TEST(HttpOnTheWire, ABombIsTakenInBoundedStepsUntilRefused) {
    FakeServer server;
    server.mode = FakeServer::Mode::Script;
    server.script = {withLength("Content-Encoding: gzip\r\n", bomb())};
    qint64 taken = 0;
    qint64 takenAtPass = 0;
    qint64 mostInOnePass = 0;
    QTimer pass;
    QObject::connect(&pass, &QTimer::timeout, [&] {
        mostInOnePass = std::max(mostInOnePass, taken - takenAtPass);
        takenAtPass = taken;
    });
    pass.start(0);
    constexpr qint64 kRefuseAt = 256 * kMiB;
    platform::HttpTransfer::Request request;
    request.url = server.url().toLatin1();
    platform::HttpTransfer transfer(request,
                                    {[](int, qint64) { return true; },
                                     [&](QByteArrayView piece) {
                                         taken += piece.size();
                                         return taken <= kRefuseAt;
                                     }});
    QEventLoop loop;
    QObject::connect(&transfer, &platform::HttpTransfer::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!transfer.isFinished())
        loop.exec();
    pass.stop();
    EXPECT_TRUE(transfer.isFinished());
    EXPECT_FALSE(transfer.succeeded());
    EXPECT_GT(taken, kRefuseAt);
    // One turn's share plus what a read or two can inflate to (at most about a thousandfold).
    EXPECT_LE(mostInOnePass, platform::HttpTransfer::kTurnBytes + 2 * 1100 * platform::HttpTransfer::kReadBytes);
    std::printf("[ wire     ] bomb taken %lld MB, at most %lld MB in one pass of the event loop\n",
                static_cast<long long>(taken / kMiB), static_cast<long long>(mostInOnePass / kMiB));
}

// Deflate in its zlib wrapping with the body cut in two at every byte (the first byte alone
// included), and a gzip body the same way: every cut reads alike.
TEST(HttpOnTheWire, DeflateCutAtEveryByteReadsAlike) {
    const QString text = QStringLiteral("BRELTO=1\r\nserver=http://127.0.0.1/data1/do.asp|\r\n[/BRELTO]\r\n");
    const QByteArray plain = platform::toGbk(text);
    struct Case {
        const char* coding;
        int windowBits;
    };
    const Case cases[] = {{"deflate", 15}, {"gzip", 15 + 16}};
    StallMeter meter;
    for (const Case& c : cases) {
        const QByteArray body = compressed(plain, c.windowBits);
        const QByteArray whole = withLength("Content-Encoding: " + QByteArray(c.coding) + "\r\n", body);
        const qsizetype bodyAt = whole.size() - body.size();
        QElapsedTimer clock;
        clock.start();
        meter.start();
        int read = 0;
        for (qsizetype cut = 1; cut < body.size(); ++cut) {
            FakeServer server;
            server.mode = FakeServer::Mode::Script;
            server.script = {whole};
            // The head, then the body's first `cut` bytes alone, then the rest.
            server.cuts = {bodyAt, bodyAt + cut};
            server.trickleMs = 5;
            const QString got = GetHttpText(server.url(), {}, 20);
            EXPECT_EQ(got, text) << c.coding << " " << c.windowBits << ", cut after body byte " << cut;
            read += got == text ? 1 : 0;
        }
        meter.stop();
        printRow(qPrintable(QStringLiteral("%1 (bits %2) cut at each of %3 bytes")
                                .arg(QLatin1String(c.coding))
                                .arg(c.windowBits)
                                .arg(body.size())),
                 QStringLiteral("%1 of %2 read whole").arg(read).arg(body.size() - 1), clock.elapsed(), meter);
    }
}

// The proxy named by http_proxy carries the request; a host named in no_proxy is asked directly.
TEST(HttpOnTheWire, TheEnvironmentsProxyIsUsed) {
    FakeServer server;
    server.body = "quotes";
    LoopbackProxy proxy;
    struct Case {
        const char* what;
        QByteArray noProxy;
        bool viaProxy;
    };
    const Case cases[] = {
        {"through http_proxy", {}, true},
        {"host in no_proxy", "127.0.0.1", false},
    };
    StallMeter meter;
    for (const Case& c : cases) {
        const qsizetype before = proxy.requestLines.size();
        QElapsedTimer clock;
        clock.start();
        meter.start();
        QString got;
        {
            const ProxyEnvironment env(proxy.address(), c.noProxy);
            got = GetHttpText(server.url(QStringLiteral("/data1/do.asp?m=now-price")), {}, 20);
        }
        meter.stop();
        EXPECT_EQ(got, QStringLiteral("quotes")) << c.what;
        EXPECT_EQ(proxy.requestLines.size() - before, c.viaProxy ? 1 : 0) << c.what;
        if (c.viaProxy) {
            EXPECT_EQ(proxy.requestLines.last(),
                      "GET " + server.url(QStringLiteral("/data1/do.asp?m=now-price")).toLatin1() + " HTTP/1.1");
        }
        printRow(c.what, got.isEmpty() ? QStringLiteral("\"\"") : got, clock.elapsed(), meter);
    }
}

// A server whose certificate the system does not trust (made on the spot, signed by itself) is
// refused before any request goes out: certificates are checked against the system's.
TEST(HttpOnTheWire, AnUntrustedCertificateIsRefused) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS in this Qt";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "no openssl to make a certificate with";
    QFile keyFile(key);
    QFile certFile(cert);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    QSslServer server;
    server.setSslConfiguration(tls);
    int handshakes = 0;
    int requests = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&](QSslSocket*) { ++handshakes; });
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QSslSocket* s = static_cast<QSslSocket*>(server.nextPendingConnection())) {
            s->setParent(&server);
            QObject::connect(s, &QSslSocket::readyRead, [&, s] {
                if (s->readAll().contains("HTTP/1.1"))
                    ++requests;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
            });
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    meter.start();
    const QString got = GetHttpText(QStringLiteral("https://127.0.0.1:%1/q").arg(server.serverPort()), {}, 10);
    meter.stop();
    EXPECT_EQ(got, QString());
    EXPECT_GE(handshakes, 1) << "no TLS handshake was tried";
    EXPECT_EQ(requests, 0) << "a request went out over an untrusted connection";
    printRow("https, certificate signed by itself", got.isEmpty() ? QStringLiteral("\"\"") : got, clock.elapsed(), meter);
}
