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
// no more than its share of a turn, so the window stays live until the taker refuses it.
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
    // One turn's share and one inflate step past it.
    EXPECT_LE(mostInOnePass, platform::HttpTransfer::kTurnBytes + platform::ContentDecoder::kChunkBytes);
    std::printf("[ wire     ] bomb taken %lld MB, at most %lld MB in one pass of the event loop\n",
                static_cast<long long>(taken / kMiB), static_cast<long long>(mostInOnePass / kMiB));
}

// Deflate in its zlib wrapping and bare, with the body cut in two at every byte (the first byte
// alone included), and a gzip body the same way: every cut reads alike.
TEST(HttpOnTheWire, DeflateCutAtEveryByteReadsAlike) {
    const QString text = QStringLiteral("BRELTO=1\r\nserver=http://127.0.0.1/data1/do.asp|\r\n[/BRELTO]\r\n");
    const QByteArray plain = platform::toGbk(text);
    struct Case {
        const char* coding;
        int windowBits;
    };
    const Case cases[] = {{"deflate", 15}, {"deflate", -15}, {"gzip", 15 + 16}};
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

namespace {

// A certificate for 127.0.0.1 signed by itself, made by openssl in `dir`; false without openssl.
bool makeCertificate(const QTemporaryDir& dir, QSslConfiguration& tls, QString* certFile = nullptr) {
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    QFile keyFile(key);
    QFile certFile_(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile_.open(QIODevice::ReadOnly))
        return false;
    tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certFile_.readAll()));
    if (certFile != nullptr)
        *certFile = cert;
    return true;
}

// An https peer on loopback that answers every request with `reply`, counting handshakes and
// requests.
class TlsServer {
public:
    TlsServer(const QSslConfiguration& tls, QByteArray reply) : m_reply(std::move(reply)) {
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QSslServer::startedEncryptionHandshake, [this](QSslSocket*) { ++handshakes; });
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            while (auto* s = static_cast<QSslSocket*>(m_server.nextPendingConnection())) {
                s->setParent(&m_server);
                QObject::connect(s, &QSslSocket::readyRead, [this, s] {
                    if (s->readAll().contains("HTTP/1.1"))
                        ++requests;
                    s->write(m_reply);
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int handshakes = 0;
    int requests = 0;

private:
    QSslServer m_server;
    QByteArray m_reply;
};

// The certificate file the client trusts for the scope, the system's again after it.
class TrustedCertificates {
public:
    explicit TrustedCertificates(const QString& file) { platform::HttpTransfer::setCertificateFile(file.toLocal8Bit()); }
    ~TrustedCertificates() { platform::HttpTransfer::setCertificateFile({}); }
    TrustedCertificates(const TrustedCertificates&) = delete;
    TrustedCertificates& operator=(const TrustedCertificates&) = delete;
};

} // namespace

// A server whose certificate the system does not trust (made on the spot, signed by itself) is
// refused before any request goes out: certificates are checked against the system's.
TEST(HttpOnTheWire, AnUntrustedCertificateIsRefused) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS in this Qt";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSslConfiguration tls;
    if (!makeCertificate(dir, tls))
        GTEST_SKIP() << "no openssl to make a certificate with";
    TlsServer server(tls, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    meter.start();
    const QString got = GetHttpText(server.url(QStringLiteral("/q")), {}, 10);
    meter.stop();
    EXPECT_EQ(got, QString());
    EXPECT_GE(server.handshakes, 1) << "no TLS handshake was tried";
    EXPECT_EQ(server.requests, 0) << "a request went out over an untrusted connection";
    printRow("https, certificate signed by itself", got.isEmpty() ? QStringLiteral("\"\"") : got, clock.elapsed(), meter);
}

// A chain that began on plain http, went to https and is moved back to http stops there, however
// the address is spelled (libcurl skips white space of every kind before it): no request goes
// out on plain http. The same chain moved on to https is followed, so the refusals are the
// move's, not the certificate's.
TEST(HttpOnTheWire, AChainNeverGoesBackFromHttpsToHttp) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS in this Qt";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSslConfiguration tls;
    QString certFile;
    if (!makeCertificate(dir, tls, &certFile))
        GTEST_SKIP() << "no openssl to make a certificate with";
    const TrustedCertificates trusted(certFile);
    FakeServer plainEnd;
    plainEnd.body = "over plain http";
    TlsServer secureEnd(tls, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nover https");
    struct Case {
        const char* what;
        QByteArray lead; // before the address in the Location field
        bool toPlain;
    };
    const Case cases[] = {
        {"on to https", " ", false},          {"back to http", " ", true},
        {"behind a vertical tab", " \v", true}, {"behind a form feed", "\f", true},
        {"behind a CR", " \r", true},          {"behind a tab, a vertical tab and a form feed", "\t\v\f", true},
    };
    for (const Case& c : cases) {
        const QByteArray to = c.toPlain ? plainEnd.url(QStringLiteral("/t")).toLatin1()
                                        : secureEnd.url(QStringLiteral("/t")).toLatin1();
        TlsServer middle(tls, "HTTP/1.1 302 Found\r\nLocation:" + c.lead + to +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        FakeServer first;
        first.mode = FakeServer::Mode::Script;
        first.script = {"HTTP/1.1 302 Found\r\nLocation: " + middle.url(QStringLiteral("/s")).toLatin1() +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
        const int plainBefore = plainEnd.requests;
        const QString got = GetHttpText(first.url(QStringLiteral("/f")), {}, 10);
        EXPECT_EQ(middle.requests, 1) << c.what;
        EXPECT_EQ(got, c.toPlain ? QString() : QStringLiteral("over https")) << c.what;
        EXPECT_EQ(plainEnd.requests - plainBefore, 0) << c.what << ": a request went out on plain http";
    }
}

namespace {

// A body in the framing named: its length, chunks (a few, then the last), or the close.
enum class Framing { Length, Chunked, Close };

QByteArray framed(Framing framing, const QByteArray& fields, const QByteArray& body) {
    switch (framing) {
    case Framing::Length:
        return withLength(fields, body);
    case Framing::Chunked: {
        QByteArray chunks;
        for (qsizetype at = 0; at < body.size(); at += 1000) {
            const QByteArray piece = body.mid(at, 1000);
            chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        return answer(fields + "Transfer-Encoding: chunked\r\n", chunks + "0\r\n\r\n");
    }
    case Framing::Close:
        break;
    }
    return answer(fields + "Connection: close\r\n", body);
}

const char* framingName(Framing f) {
    return f == Framing::Length ? "length" : f == Framing::Chunked ? "chunked" : "close";
}

// The outcome of one answer for both calls: the text read, and whether the download saved the
// same bytes (or, for a failure, left nothing behind).
struct Outcome {
    QString text;
    bool saved = false;
    QByteArray file;
    QStringList left; // what stayed in the folder after a failed download
};

Outcome fetchBoth(const QByteArray& scripted, const QTemporaryDir& dir) {
    Outcome o;
    {
        FakeServer server;
        server.mode = FakeServer::Mode::Script;
        server.script = {scripted};
        o.text = GetHttpText(server.url(), {}, 20);
    }
    FakeServer server;
    server.mode = FakeServer::Mode::Script;
    server.script = {scripted};
    const QString file = dir.filePath(QStringLiteral("newfile"));
    o.saved = DownFile(server.url(), file);
    QFile got(file);
    if (got.open(QIODevice::ReadOnly))
        o.file = got.readAll();
    got.close();
    QFile::remove(file);
    if (!o.saved)
        o.left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    return o;
}

} // namespace

// A compressed body is whole only when its stream ended, whatever its framing says: gzip and
// deflate (wrapped and bare) cut at several points inside a length, inside chunks that end with
// their last chunk, and before a clean close are failures of both calls with nothing saved; the
// same streams whole read right.
TEST(HttpOnTheWire, ACompressedBodyIsWholeOnlyWhenItsStreamEnded) {
    const QByteArray plain =
        platform::toGbk(QStringLiteral("人民币账户黄金,369.12,-0.35,370.01,368.55,AUCNY,0.5|\r\n").repeated(3000));
    struct Coding {
        const char* name;
        QByteArray field;
        int windowBits;
    };
    const Coding codings[] = {{"gzip", "gzip", 15 + 16}, {"deflate", "deflate", 15}, {"bare deflate", "deflate", -15}};
    struct Cut {
        const char* what;
        double share; // of the stream sent; 1 is all of it
        qsizetype less; // bytes left off the end besides
    };
    const Cut cuts[] = {{"whole", 1, 0}, {"first 10 %", 0.1, 0}, {"first 40 %", 0.4, 0}, {"first 90 %", 0.9, 0},
                        {"all but the last byte", 1, 1}, {"all but its last 4 bytes", 1, 4}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StallMeter meter;
    for (const Coding& coding : codings) {
        const QByteArray stream = compressed(plain, coding.windowBits);
        for (const Framing framing : {Framing::Length, Framing::Chunked, Framing::Close}) {
            for (const Cut& cut : cuts) {
                const QByteArray sent = stream.first(static_cast<qsizetype>(stream.size() * cut.share) - cut.less);
                const bool whole = sent.size() == stream.size();
                QElapsedTimer clock;
                clock.start();
                meter.start();
                const Outcome o = fetchBoth(framed(framing, "Content-Encoding: " + coding.field + "\r\n", sent), dir);
                meter.stop();
                const std::string row = std::string(coding.name) + ", " + framingName(framing) + ", " + cut.what;
                EXPECT_EQ(o.text, whole ? platform::fromGbk(plain) : QString()) << row;
                EXPECT_EQ(o.saved, whole) << row;
                EXPECT_EQ(o.file, whole ? plain : QByteArray()) << row;
                EXPECT_EQ(o.left, QStringList()) << row;
                printRow(row.c_str(),
                         QStringLiteral("%1 / %2").arg(o.text.isEmpty() ? QStringLiteral("\"\"") : QStringLiteral("text"),
                                                       o.saved ? QStringLiteral("saved") : QStringLiteral("False")),
                         clock.elapsed(), meter);
            }
        }
    }
}

// Codings as servers combine them: stacked, gzip members one after another, padding after the end,
// a coding on the transfer, and what cannot be undone.
TEST(HttpOnTheWire, CodingsAsServersCombineThem) {
    const QByteArray plain = platform::toGbk(QStringLiteral("[BRELTO]\r\nver=3.2\r\n新闻=黄金走强\r\n[/BRELTO]\r\n").repeated(500));
    const QByteArray half1 = plain.first(plain.size() / 2);
    const QByteArray half2 = plain.sliced(plain.size() / 2);
    const QByteArray gz = compressed(plain, 15 + 16);
    const QByteArray twoMembers = compressed(half1, 15 + 16) + compressed(half2, 15 + 16);
    const QByteArray stacked = compressed(compressed(plain, 15), 15 + 16); // deflate, then gzip
    QByteArray corrupt = gz;
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    struct Case {
        const char* what;
        QByteArray answer;
        bool whole;
    };
    const Case cases[] = {
        {"deflate, then gzip", withLength("Content-Encoding: deflate, gzip\r\n", stacked), true},
        {"deflate, then gzip, in two fields",
         withLength("Content-Encoding: deflate\r\nContent-Encoding: gzip\r\n", stacked), true},
        {"deflate, then gzip, the inner stream cut",
         withLength("Content-Encoding: deflate, gzip\r\n",
                    compressed(compressed(plain, 15).chopped(9), 15 + 16)),
         false},
        {"two gzip members", withLength("Content-Encoding: gzip\r\n", twoMembers), true},
        {"two gzip members, the second cut", withLength("Content-Encoding: gzip\r\n", twoMembers.chopped(20)), false},
        {"padding after the end", withLength("Content-Encoding: gzip\r\n", gz + "\r\n\r\n"), true},
        {"gzip on the transfer, chunked",
         answer("Transfer-Encoding: gzip, chunked\r\n",
                QByteArray::number(gz.size(), 16) + "\r\n" + gz + "\r\n0\r\n\r\n"),
         true},
        {"identity", withLength("Content-Encoding: identity\r\n", plain), true},
        {"a damaged stream", withLength("Content-Encoding: gzip\r\n", corrupt), false},
        {"a coding that cannot be undone", withLength("Content-Encoding: br\r\n", gz), false},
        {"gzip named, plain bytes sent", withLength("Content-Encoding: gzip\r\n", plain), false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const Outcome o = fetchBoth(c.answer, dir);
        EXPECT_EQ(o.text, c.whole ? platform::fromGbk(plain) : QString()) << c.what;
        EXPECT_EQ(o.saved, c.whole) << c.what;
        EXPECT_EQ(o.file, c.whole ? plain : QByteArray()) << c.what;
        EXPECT_EQ(o.left, QStringList()) << c.what;
    }
}

// Data after the end of a compressed stream is data the stream does not hold: a second zlib or
// bare deflate stream, bytes after a gzip member that begin no member (a stray 0x1f among them),
// a second stream inside the inner coding, or a member after the padding make both calls fail,
// in every framing, with nothing saved. Further gzip members and padding at the very end are
// whole.
TEST(HttpOnTheWire, DataAfterAStreamsEndIsAFailure) {
    const QByteArray plain = platform::toGbk(QStringLiteral("人民币账户白银,4.521,+0.012|\r\n").repeated(800));
    const QByteArray half1 = plain.first(plain.size() / 3);
    const QByteArray half2 = plain.sliced(plain.size() / 3);
    const QByteArray gz = compressed(plain, 15 + 16);
    const QByteArray zlib = compressed(plain, 15);
    const QByteArray raw = compressed(plain, -15);
    struct Case {
        const char* what;
        QByteArray coding;
        QByteArray body;
        bool whole;
    };
    const Case cases[] = {
        {"two zlib streams", "deflate", compressed(half1, 15) + compressed(half2, 15), false},
        {"two bare deflate streams", "deflate", compressed(half1, -15) + compressed(half2, -15), false},
        {"a zlib stream, then text", "deflate", zlib + "<html>error</html>", false},
        {"a bare deflate stream, then one byte", "deflate", raw + "x", false},
        {"a gzip member, then bytes that begin no member", "gzip", gz + "trailing junk", false},
        {"a gzip member, then a 0x1f that begins no member", "gzip", gz + QByteArray("\x1f\x00junk", 6), false},
        {"a gzip member, padding, then a member", "gzip", compressed(half1, 15 + 16) + "\r\n" + compressed(half2, 15 + 16),
         false},
        {"deflate, then gzip: two streams inside the member", "deflate, gzip",
         compressed(compressed(half1, 15) + compressed(half2, 15), 15 + 16), false},
        {"two gzip members", "gzip", compressed(half1, 15 + 16) + compressed(half2, 15 + 16), true},
        {"a zlib stream, then line ends", "deflate", zlib + "\r\n", true},
        {"a bare deflate stream, then blanks", "deflate", raw + "  \t", true},
        {"a gzip member, then zeros", "gzip", gz + QByteArray(64, '\0'), true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        for (const Framing framing : {Framing::Length, Framing::Chunked, Framing::Close}) {
            const std::string row = std::string(c.what) + ", " + framingName(framing);
            const Outcome o = fetchBoth(framed(framing, "Content-Encoding: " + c.coding + "\r\n", c.body), dir);
            EXPECT_EQ(o.text, c.whole ? platform::fromGbk(plain) : QString()) << row;
            EXPECT_EQ(o.saved, c.whole) << row;
            EXPECT_EQ(o.file, c.whole ? plain : QByteArray()) << row;
            EXPECT_EQ(o.left, QStringList()) << row;
        }
    }
}
