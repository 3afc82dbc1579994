#include "common/http.h"

#include "platform/eventwait.h"
#include "platform/gbk.h"
#include "platform/httptransport.h"
#include "platform/savefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSaveFile>
#include <QStringDecoder>

#include <functional>
#include <memory>

namespace {

constexpr int kDefaultTimeoutSec = 20;
constexpr int kDownloadTimeoutSec = 300;
constexpr int kMaxRedirects = 5;
// No text the program reads comes near this; a larger answer is a fault, not something to hold.
// It bounds the decoded body, so a small compressed answer that unpacks past it fails as soon as
// it has.
constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;

// The deadline counts whole clock seconds from the send, so the wait ends between
// seconds - 1 and seconds after it, as the service's clients have always timed out.
int msUntilDeadline(int seconds) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return static_cast<int>(seconds * 1000 - now % 1000);
}

// The address as a URL: ASCII as the caller wrote it, each byte of the wire's code page above
// 0x7F escaped. The rest is normalised on its way out: "|", "{", "^" and their like go as "%7C",
// "%7B", "%5E", a blank as "%20", and "." and ".." segments of the path are resolved. The service
// reads either form alike, so the address is not sent byte for byte.
QUrl urlOf(const QString& address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray escaped;
    for (const char c : platform::toGbk(address)) {
        const auto b = static_cast<uchar>(c);
        if (b < 0x80) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[b >> 4];
            escaped += kHex[b & 0xF];
        }
    }
    return QUrl::fromEncoded(escaped, QUrl::TolerantMode);
}

bool isMove(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one answer's head and body go to: `head` gets the status and the announced length (-1
// when none) before any of the body; a false from either ends the request as a failure.
struct Taker {
    std::function<bool(int status, qint64 length)> head;
    std::function<bool(QByteArrayView piece)> body;
};

// Sends the request and follows moves (same origin, other plain hosts and http to https; never
// from https back to plain http), each answer on a connection of its own, read as it comes. True
// when an answer came complete before `seconds` ran out; false on a time-out, a failed or
// malformed answer, or a refusal by `take`. Each connection is closed as soon as its answer is
// complete or given up, so a server that goes on sending costs nothing after that.
bool exchange(platform::HttpExchange::Request request, int seconds, const Taker& take) {
    QDeadlineTimer deadline(msUntilDeadline(seconds), Qt::PreciseTimer);
    for (int moves = 0;; ++moves) {
        QUrl movedTo;
        int status = 0;
        const auto takeHead = [&](const platform::HttpAnswerReader& answer) {
            status = answer.status();
            const QByteArray location = answer.header("location");
            if (isMove(status) && !location.isEmpty()) {
                movedTo = request.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
                return false; // its body is not wanted
            }
            const QByteArray length = answer.header("content-length");
            return take.head(status, length.isEmpty() ? -1 : length.trimmed().toLongLong());
        };
        auto connection = std::make_unique<platform::HttpExchange>(request, takeHead, take.body);
        const bool finished = connection->isFinished() ||
                              platform::waitForSignal(connection.get(), &platform::HttpExchange::finished,
                                                      static_cast<int>(deadline.remainingTime())) ||
                              connection->isFinished();
        if (!finished)
            return false;
        if (movedTo.isEmpty())
            return connection->succeeded();
        connection.reset();
        const QString from = request.url.scheme().toLower();
        const QString to = movedTo.scheme().toLower();
        if (moves == kMaxRedirects || (to != u"http" && to != u"https") || (from == u"https" && to == u"http"))
            return false;
        if (request.method == "POST" && (status == 301 || status == 302 || status == 303)) {
            // Asked again as a GET, as every browser does, without the form.
            request.method = "GET";
            request.body.clear();
            request.headers.removeIf([](const auto& h) { return h.first == "Content-Type"; });
        }
        request.url = movedTo;
    }
}

} // namespace

static std::function<QString(const QString&)>& httpTextSource() {
    static std::function<QString(const QString&)> source;
    return source;
}

void setHttpTextSource(std::function<QString(const QString& Url)> source) { httpTextSource() = std::move(source); }

QString GetHttpText(const QString& Url, const QString& PostData, int16_t TimeoutSec,
                    const QString& Charset, const QString& Cookie, bool NoCache) {
    if (httpTextSource())
        return httpTextSource()(Url);
    const int seconds = TimeoutSec == 0 ? kDefaultTimeoutSec : TimeoutSec;
    // A program that is ending sends nothing more: its waits would return at once anyway.
    if (QCoreApplication::instance() == nullptr || platform::programEnding())
        return {};
    platform::HttpExchange::Request request;
    request.url = urlOf(Url);
    const bool post = !PostData.isEmpty();
    if (post) {
        request.method = "POST";
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
        request.body = platform::toGbk(UrlEncode(PostData + QStringLiteral("&session=0")));
    }
    if (NoCache) {
        request.headers.append({QByteArray("Cache-Control"), QByteArray("no-cache")});
        request.headers.append({QByteArray("Pragma"), QByteArray("no-cache")});
    }
    if (!Cookie.isEmpty())
        request.headers.append({QByteArray("Cookie"), QByteArray(platform::toGbk(Cookie))});

    QByteArray body;
    const bool complete = exchange(request, seconds,
                                   {[](int, qint64 length) { return length <= kMaxTextBytes; },
                                    [&body](QByteArrayView piece) {
                                        if (body.size() + piece.size() > kMaxTextBytes)
                                            return false;
                                        body += piece;
                                        return true;
                                    }});
    ClearUrlCache(Url);
    return complete ? BytesToText(body, Charset) : QString();
}

bool DownFile(const QString& Url, const QString& File) {
    if (QCoreApplication::instance() == nullptr || platform::programEnding())
        return false;
    // The body goes to a temporary file beside the target as it arrives and replaces the target
    // only when it came whole with a success status: an error page is never saved.
    platform::removeSaveLeftovers(File);
    QSaveFile out(File);
    qint64 written = 0;
    platform::HttpExchange::Request request;
    request.url = urlOf(Url);
    const bool complete = exchange(request, kDownloadTimeoutSec,
                                   {[&out](int status, qint64) {
                                        return status >= 200 && status <= 299 && out.open(QIODevice::WriteOnly);
                                    },
                                    [&](QByteArrayView piece) {
                                        written += piece.size();
                                        return out.write(piece.data(), piece.size()) == piece.size();
                                    }});
    const bool saved = complete && written > 0 && out.commit();
    if (!saved)
        out.cancelWriting();
    ClearUrlCache(Url);
    return saved;
}

QString UrlEncode(const QString& Text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(Text.size() * 2);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < Text.size() && QChar::isLowSurrogate(Text[i + 1].unicode()))
            ++i;
        const quint16 code = QChar::isSurrogate(u) ? 0 : platform::gbkCode(u);
        if (code == 0 && u != 0) {
            out += u'?'; // the code page cannot hold it; it goes out as its stand-in
        } else if (code < 0x100) {
            out += QChar(u);
        } else {
            out += u'%';
            out += QLatin1Char(kHex[code >> 12]);
            out += QLatin1Char(kHex[(code >> 8) & 0xF]);
            out += u'%';
            out += QLatin1Char(kHex[(code >> 4) & 0xF]);
            out += QLatin1Char(kHex[code & 0xF]);
        }
    }
    out.replace(u' ', QStringLiteral("%20"));
    out.replace(u'+', QStringLiteral("%2B"));
    return out;
}

QString BytesToText(const QByteArray& Bytes, const QString& Charset) {
    const QString cs = Charset.trimmed().toLower();
    if (cs == u"gb2312" || cs == u"gbk" || cs == u"cp936" || cs == u"windows-936" || cs == u"x-gbk")
        return platform::fromGbk(Bytes);
    if (cs == u"utf-8" || cs == u"utf8")
        return QString::fromUtf8(Bytes);
    QStringDecoder decoder(cs.toLatin1().constData());
    if (!decoder.isValid())
        return {};
    return decoder.decode(Bytes);
}

void ClearUrlCache(const QString& Url) {
    // No answer is ever kept (every request goes to the network), so there is no entry to drop.
    Q_UNUSED(Url);
}
