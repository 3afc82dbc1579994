#include "common/http.h"

#include "platform/eventwait.h"
#include "platform/gbk.h"
#include "platform/httpclient.h"
#include "platform/savefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSaveFile>
#include <QStringDecoder>
#include <QList>
#include <QUrl>

#include <algorithm>

#include <functional>

namespace {

constexpr int kDefaultTimeoutSec = 20;
constexpr int kDownloadTimeoutSec = 300;
// No text the program reads comes near this; a larger answer is a fault, not something to hold.
// It bounds the decoded body, so a small compressed answer that unpacks past it fails as soon as
// it has.
constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;
// The update package and the captcha picture are far smaller; past this an answer is refused,
// however little of it came over the wire.
constexpr qint64 kMaxDownloadBytes = 512 * 1024 * 1024;
constexpr qint64 kFreeStepBytes = 32 * 1024 * 1024;

// The deadline counts whole clock seconds from the send, so the wait ends between
// seconds - 1 and seconds after it, as the service's clients have always timed out.
int msUntilDeadline(int seconds) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return static_cast<int>(seconds * 1000 - now % 1000);
}

// The address as it goes out: ASCII as the caller wrote it, each byte of the wire's code page
// above 0x7F escaped, and what a URL may not hold raw ("|", "{", "^", a blank and their like)
// escaped too; no fragment. The path keeps its doubled slashes: the service's log-out and
// keep-alive addresses are written with one.
QByteArray urlOf(const QString& address) {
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
    const QUrl url = QUrl::fromEncoded(escaped, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toEncoded(QUrl::RemoveFragment | QUrl::FullyEncoded);
}

// A text body as it comes, in blocks of a megabyte: it grows without copying what came before (a
// doubling buffer copies all of it at each step, a long stall of the event loop once it is tens
// of megabytes), and is joined once, when it came whole.
class TextBody {
public:
    bool add(QByteArrayView piece) {
        if (m_size + piece.size() > kMaxTextBytes)
            return false;
        while (!piece.isEmpty()) {
            if (m_blocks.isEmpty() || m_blocks.last().size() == kBlockBytes) {
                m_blocks.append(QByteArray());
                m_blocks.last().reserve(kBlockBytes);
            }
            QByteArray& block = m_blocks.last();
            const qsizetype n = std::min(piece.size(), kBlockBytes - block.size());
            block.append(piece.first(n));
            piece = piece.sliced(n);
            m_size += n;
        }
        return true;
    }
    [[nodiscard]] QByteArray whole() const {
        if (m_blocks.size() == 1)
            return m_blocks.first();
        QByteArray all;
        all.reserve(m_size);
        for (const QByteArray& block : m_blocks)
            all += block;
        return all;
    }

private:
    static constexpr qsizetype kBlockBytes = 1024 * 1024;
    QList<QByteArray> m_blocks;
    qint64 m_size = 0;
};

// A download's body on its way to the file, written a megabyte at a time: libcurl hands a body over
// in pieces of 16 KB, and a system call for each (or for each of Qt's own 16 KB buffers) costs more
// than the one copy into a larger block.
class FileBody {
public:
    explicit FileBody(QSaveFile& out) : m_out(out) { m_block.reserve(kBlockBytes); }
    bool add(QByteArrayView piece) {
        if (m_block.size() + piece.size() > kBlockBytes && !flush())
            return false;
        if (piece.size() >= kBlockBytes)
            return m_out.write(piece.data(), piece.size()) == piece.size();
        m_block.append(piece);
        return true;
    }
    bool flush() {
        const bool written = m_out.write(m_block) == m_block.size();
        m_block.resize(0); // the block keeps its room for the next
        return written;
    }

private:
    static constexpr qsizetype kBlockBytes = 1024 * 1024;
    QSaveFile& m_out;
    QByteArray m_block;
};

// Runs the request until its answer is complete, it fails, or `seconds` run out; true only for a
// complete answer that `taker` took whole.
bool exchange(const platform::HttpTransfer::Request& request, int seconds, platform::HttpTransfer::Taker taker) {
    if (request.url.isEmpty())
        return false;
    platform::HttpTransfer transfer(request, std::move(taker));
    const bool finished = transfer.isFinished() ||
                          platform::waitForSignal(&transfer, &platform::HttpTransfer::finished, msUntilDeadline(seconds)) ||
                          transfer.isFinished();
    return finished && transfer.succeeded();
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
    // A program that is ending, or the code of an ended session, sends nothing more: its waits
    // would return at once anyway.
    if (QCoreApplication::instance() == nullptr || platform::waitsRefused())
        return {};
    const platform::WaitSession session = platform::currentWaitSession();
    platform::HttpTransfer::Request request;
    request.url = urlOf(Url);
    if (!PostData.isEmpty()) {
        request.post = true;
        request.postBody = platform::toGbk(UrlEncode(PostData + QStringLiteral("&session=0")));
    }
    if (NoCache)
        request.headers << QByteArray("Cache-Control: no-cache") << QByteArray("Pragma: no-cache");
    if (!Cookie.isEmpty())
        request.headers << "Cookie: " + platform::toGbk(Cookie);

    TextBody body;
    const bool complete = exchange(request, seconds,
                                   {[](int, qint64 length) { return length <= kMaxTextBytes; },
                                    [&body](QByteArrayView piece) { return body.add(piece); }});
    ClearUrlCache(Url);
    // Abandoned with its session: whatever came changes nothing.
    if (platform::waitSessionEnded(session))
        return {};
    return complete ? BytesToText(body.whole(), Charset) : QString();
}

bool DownFile(const QString& Url, const QString& File) {
    if (QCoreApplication::instance() == nullptr || platform::waitsRefused())
        return false;
    const platform::WaitSession session = platform::currentWaitSession();
    // The body goes to a temporary file beside the target as it arrives and replaces the target
    // only when it came whole with a success status: an error page is never saved.
    platform::removeSaveLeftovers(File);
    QSaveFile out(File);
    FileBody body(out);
    qint64 written = 0;
    platform::HttpTransfer::Request request;
    request.url = urlOf(Url);
    const bool complete = exchange(request, kDownloadTimeoutSec,
                                   {[&out](int status, qint64 length) {
                                        // Unbuffered: the body comes in blocks already.
                                        return status >= 200 && status <= 299 && length <= kMaxDownloadBytes &&
                                               out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
                                    },
                                    [&](QByteArrayView piece) {
                                        written += piece.size();
                                        return written <= kMaxDownloadBytes && body.add(piece);
                                    }});
    const bool saved =
        complete && written > 0 && !platform::waitSessionEnded(session) && body.flush() && out.commit();
    if (!saved) {
        // A large refused file is given back a piece a turn: freeing hundreds of megabytes at once
        // holds the event loop for tens of milliseconds.
        out.flush();
        for (qint64 size = written - kFreeStepBytes; size > 0 && !platform::programEnding(); size -= kFreeStepBytes) {
            out.resize(size);
            platform::pauseMs(0);
        }
        out.cancelWriting();
    }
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
