#include "platform/httptransport.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {

namespace {

// What one pass of the event loop takes from a connection: a server that sends without pause
// still leaves the thread its turn for timers, input and the other connections.
constexpr qint64 kSocketBufferBytes = 256 * 1024;
constexpr qsizetype kPieceBytes = 64 * 1024;

QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.chop(1);
    return v;
}

bool isDigits(QByteArrayView v) {
    if (v.isEmpty()) return false;
    for (const char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// Inflates a gzip or deflate body piece by piece; the taker's refusal stops it, so a body that
// decodes to far more than the taker keeps costs no more than what it kept.
class HttpAnswerReader::Decoder {
public:
    enum class Kind { Gzip, Deflate };

    explicit Decoder(Kind kind) : m_kind(kind) {}
    ~Decoder() {
        if (m_open) inflateEnd(&m_z);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool decode(QByteArrayView in, const std::function<bool(QByteArrayView)>& take) {
        if (in.isEmpty()) return true;
        if (m_ended) return true; // what follows the end of the stream is not part of it
        if (!m_open && !open(in)) return false;
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        QByteArray out(kPieceBytes, Qt::Uninitialized);
        while (m_z.avail_in > 0 && !m_ended) {
            m_z.next_out = reinterpret_cast<Bytef*>(out.data());
            m_z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
            const qsizetype made = out.size() - static_cast<qsizetype>(m_z.avail_out);
            if (made > 0 && !take(QByteArrayView(out.constData(), made))) return false;
            m_ended = rc == Z_STREAM_END;
            if (rc == Z_BUF_ERROR && made == 0) return false;
        }
        return true;
    }

    [[nodiscard]] bool started() const { return m_open; }
    [[nodiscard]] bool ended() const { return m_ended; }

private:
    bool open(QByteArrayView first) {
        m_z = {};
        int bits = 15 + 16; // gzip
        if (m_kind == Kind::Deflate) {
            // "deflate" is meant to be zlib-wrapped, but servers send the raw stream as often.
            const bool wrapped =
                first.size() >= 2 && (static_cast<uchar>(first[0]) & 0x0F) == 8 &&
                ((static_cast<uchar>(first[0]) << 8) | static_cast<uchar>(first[1])) % 31 == 0;
            bits = wrapped ? 15 : -15;
        }
        m_open = inflateInit2(&m_z, bits) == Z_OK;
        return m_open;
    }

    const Kind m_kind;
    z_stream m_z{};
    bool m_open = false;
    bool m_ended = false;
};

HttpAnswerReader::HttpAnswerReader(std::function<bool(const HttpAnswerReader&)> takeHead,
                                   std::function<bool(QByteArrayView)> takeBody)
    : m_takeHead(std::move(takeHead)), m_takeBody(std::move(takeBody)) {}

HttpAnswerReader::~HttpAnswerReader() = default;

QByteArray HttpAnswerReader::header(QByteArrayView name) const {
    QByteArray value;
    for (const auto& [field, v] : m_fields) {
        if (field.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (!value.isEmpty()) value += ", ";
        value += v;
    }
    return value;
}

void HttpAnswerReader::feed(QByteArrayView bytes) {
    while (!bytes.isEmpty() && !done()) {
        switch (m_phase) {
        case Phase::Length:
        case Phase::ChunkData: {
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(m_left, bytes.size()));
            body(bytes.first(n));
            bytes = bytes.sliced(n);
            m_left -= n;
            m_bodyBytes += n;
            if (m_left == 0 && m_phase == Phase::Length)
                complete();
            else if (m_left == 0)
                m_phase = Phase::ChunkEnd;
            break;
        }
        case Phase::UpToClose:
            body(bytes);
            bytes = {};
            break;
        default: {
            // A line: up to its line feed, which may come in a later piece.
            const auto* at = static_cast<const char*>(
                std::memchr(bytes.data(), '\n', static_cast<size_t>(bytes.size())));
            const qsizetype n = at == nullptr ? bytes.size() : at - bytes.data() + 1;
            // Heads and trailers count against one bound, the chunks' framing against the body
            // it frames: a few thousand tiny chunks pass, a flood of them or of extensions does
            // not.
            const bool inHead = m_state == State::Head || m_phase == Phase::Trailer;
            if (inHead)
                m_headBytes += n;
            else
                m_framingBytes += n;
            if (m_line.size() + n > kMaxLineBytes + 1 || m_headBytes > kMaxHeadBytes ||
                m_framingBytes > kMaxHeadBytes + kMaxFramingPerByte * m_bodyBytes) {
                fail();
                break;
            }
            if (at == nullptr) {
                m_line += bytes;
                bytes = {};
                break;
            }
            const QByteArrayView end = bytes.first(n - 1);
            bytes = bytes.sliced(n);
            if (m_line.isEmpty()) {
                takeLine(end);
            } else {
                m_line += end;
                const QByteArray line = std::move(m_line);
                m_line.clear();
                takeLine(line);
            }
            break;
        }
        }
    }
    if (!done() && !flushBody()) fail();
}

void HttpAnswerReader::closed() {
    if (done()) return;
    if (m_phase != Phase::UpToClose || !flushBody()) {
        fail();
        return;
    }
    complete();
}

void HttpAnswerReader::takeLine(QByteArrayView line) {
    if (line.endsWith('\r')) line.chop(1);
    switch (m_phase) {
    case Phase::StatusLine:
        // Blank lines before a status line are tolerated, as browsers do.
        if (!line.isEmpty() && !statusLine(line)) fail();
        return;
    case Phase::HeadLines:
        if (line.isEmpty()) {
            if (!headEnded()) fail();
        } else if ((line.front() == ' ' || line.front() == '\t') && !m_fields.isEmpty()) {
            m_fields.last().second += ' ' + trimmed(line).toByteArray();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            m_fields.append({trimmed(line.first(colon)).toByteArray(),
                             trimmed(line.sliced(colon + 1)).toByteArray()});
        }
        return;
    case Phase::ChunkSize:
        if (!chunkSizeLine(line)) fail();
        return;
    case Phase::ChunkEnd:
        if (!line.isEmpty())
            fail();
        else
            m_phase = Phase::ChunkSize;
        return;
    case Phase::Trailer:
        if (line.isEmpty()) complete();
        return;
    default:
        return;
    }
}

bool HttpAnswerReader::statusLine(QByteArrayView line) {
    // "HTTP/" digit "." digit, a blank, three digits, then a blank and the reason or nothing.
    if (line.size() < 12 || !line.startsWith("HTTP/") || line[6] != '.' || line[8] != ' ')
        return false;
    const QByteArrayView code = line.sliced(9, 3);
    if (!isDigits(line.sliced(5, 1)) || !isDigits(line.sliced(7, 1)) || !isDigits(code) ||
        (line.size() > 12 && line[12] != ' '))
        return false;
    m_status = code.toInt();
    m_fields.clear();
    m_phase = Phase::HeadLines;
    return true;
}

bool HttpAnswerReader::headEnded() {
    if (m_status >= 100 && m_status < 200) {
        // An interim answer; what counts comes after it. No upgrade is ever asked for.
        if (m_status == 101) return false;
        m_phase = Phase::StatusLine;
        return true;
    }
    if (!m_takeHead(*this)) return false;
    m_state = State::Body;
    const QByteArray coding = header("content-encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip")
        m_decoder = std::make_unique<Decoder>(Decoder::Kind::Gzip);
    else if (coding == "deflate")
        m_decoder = std::make_unique<Decoder>(Decoder::Kind::Deflate);
    else if (!coding.isEmpty() && coding != "identity")
        return false; // a body that cannot be decoded is no answer

    if (m_status == 204 || m_status == 304) {
        complete();
        return true;
    }
    const QByteArray transfer = header("transfer-encoding").trimmed().toLower();
    if (!transfer.isEmpty()) {
        // Chunks frame the body; a transfer coding besides them is never asked for, and a body
        // that cannot be undone is no answer.
        if (transfer != "chunked") return false;
        m_phase = Phase::ChunkSize;
        return true;
    }
    const QByteArray length = header("content-length");
    if (length.isEmpty()) {
        m_phase = Phase::UpToClose;
        return true;
    }
    // Several fields must agree; a length that is not a number frames nothing.
    const QList<QByteArray> lengths = length.split(',');
    for (const QByteArray& l : lengths)
        if (l.trimmed() != lengths.first().trimmed() || !isDigits(l.trimmed()) ||
            l.trimmed().size() > 18)
            return false;
    m_left = lengths.first().trimmed().toLongLong();
    m_phase = Phase::Length;
    if (m_left == 0) complete();
    return true;
}

bool HttpAnswerReader::chunkSizeLine(QByteArrayView line) {
    qsizetype end = 0;
    while (end < line.size() && std::isxdigit(static_cast<uchar>(line[end])))
        ++end;
    const QByteArrayView rest = trimmed(line.sliced(end));
    if (end == 0 || (!rest.isEmpty() && rest.front() != ';')) return false;
    QByteArrayView digits = line.first(end);
    while (digits.size() > 1 && digits.front() == '0')
        digits = digits.sliced(1);
    if (digits.size() > 15) return false;
    bool ok = false;
    m_left = digits.toLongLong(&ok, 16);
    if (!ok) return false;
    m_phase = m_left == 0 ? Phase::Trailer : Phase::ChunkData;
    return true;
}

void HttpAnswerReader::body(QByteArrayView bytes) {
    // Small parts are gathered and handed on in pieces, so a body of tiny chunks costs no call
    // per chunk; a large part goes on as it stands, without a copy.
    if (m_pending.isEmpty() && bytes.size() >= kPieceBytes) {
        if (!(m_decoder ? m_decoder->decode(bytes, m_takeBody) : m_takeBody(bytes))) fail();
        return;
    }
    m_pending += bytes;
    if (m_pending.size() >= kPieceBytes && !flushBody()) fail();
}

bool HttpAnswerReader::flushBody() {
    if (m_pending.isEmpty()) return true;
    const QByteArray piece = std::move(m_pending);
    m_pending.clear();
    return m_decoder ? m_decoder->decode(piece, m_takeBody) : m_takeBody(piece);
}

void HttpAnswerReader::complete() {
    // A coded body must come to the end of its stream: one cut short is not the answer.
    if (!flushBody() || (m_decoder && m_decoder->started() && !m_decoder->ended())) {
        fail();
        return;
    }
    m_state = State::Complete;
}

void HttpAnswerReader::fail() {
    m_state = State::Failed;
    m_pending.clear();
}

HttpExchange::HttpExchange(const Request& request,
                           std::function<bool(const HttpAnswerReader&)> takeHead,
                           std::function<bool(QByteArrayView)> takeBody)
    : m_reader(std::move(takeHead), std::move(takeBody)) {
    const QString scheme = request.url.scheme().toLower();
    const bool secure = scheme == u"https";
    if (!request.url.isValid() || request.url.host().isEmpty() || (scheme != u"http" && !secure) ||
        (secure && !QSslSocket::supportsSsl())) {
        m_reader.closed();
        return;
    }
    m_socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    const QByteArray bytes = requestBytes(request);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpExchange::readSome);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpExchange::connectionEnded);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HttpExchange::connectionEnded);
    const quint16 port = static_cast<quint16>(request.url.port(secure ? 443 : 80));
    if (secure) {
        auto* tls = static_cast<QSslSocket*>(m_socket);
        connect(tls, &QSslSocket::encrypted, this, [tls, bytes] { tls->write(bytes); });
        tls->connectToHostEncrypted(request.url.host(), port);
    } else {
        connect(m_socket, &QTcpSocket::connected, this, [this, bytes] { m_socket->write(bytes); });
        m_socket->connectToHost(request.url.host(), port);
    }
}

HttpExchange::~HttpExchange() {
    if (m_socket != nullptr) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QByteArray HttpExchange::requestBytes(const Request& request) {
    // The target as a browser's stack writes it: the path with "." and ".." resolved, whatever a
    // URL may not hold raw escaped, and no fragment.
    QUrl::FormattingOptions format(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                   QUrl::RemoveFragment | QUrl::FullyEncoded);
    QUrl target = request.url;
    if (target.path().isEmpty())
        target.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    QByteArray out = request.method + ' ' + target.toEncoded(format) + " HTTP/1.1\r\n";
    out += "Host: " +
           request.url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
           "\r\n";
    for (const auto& [name, value] : request.headers)
        out += name + ": " + value + "\r\n";
    if (!request.body.isEmpty() || request.method == "POST")
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    out += "Accept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n\r\n";
    out += request.body;
    return out;
}

void HttpExchange::readSome() {
    if (m_piece.isEmpty()) m_piece.resize(kPieceBytes);
    while (!m_reader.done()) {
        const qint64 n = m_socket->read(m_piece.data(), m_piece.size());
        if (n <= 0) break;
        m_reader.feed(QByteArrayView(m_piece.constData(), n));
    }
    finishIfDone();
}

void HttpExchange::connectionEnded() {
    if (m_reader.done()) return;
    readSome();
    m_reader.closed();
    finishIfDone();
}

void HttpExchange::finishIfDone() {
    if (!m_reader.done() || m_announced) return;
    m_announced = true;
    // Closed at once: the rest of whatever the server still sends is never read.
    m_socket->disconnect(this);
    m_socket->abort();
    emit finished();
}

} // namespace platform
