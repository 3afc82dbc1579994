#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>

#include <pthread.h>
#include <time.h>

// A loopback peer on a thread of its own: it takes one connection at a time, reads the request's
// head and hands the connection to `serve`. Being on its own thread, it keeps sending whatever the
// client's thread is doing, as a remote server does. A subclass calls start() at the end of its
// constructor and stop() first in its destructor, so the thread never meets half a peer.
class LoopbackPeer {
public:
    LoopbackPeer() = default;
    virtual ~LoopbackPeer() = default;
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    [[nodiscard]] QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    // Bytes the connections have taken so far.
    [[nodiscard]] qint64 bytesSent() const { return m_sent; }
    [[nodiscard]] int connections() const { return m_connections; }
    // The CPU time the peer's thread has used so far, so that a measurement of its client can
    // leave it out.
    [[nodiscard]] qint64 cpuNs() const {
        clockid_t clock{};
        timespec t{};
        if (pthread_getcpuclockid(m_handle, &clock) != 0 || clock_gettime(clock, &t) != 0)
            return 0;
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

protected:
    static constexpr qsizetype kPieceBytes = 64 * 1024;
    static constexpr int kPollMs = 50;

    void start() {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread.reset(QThread::create([this, &listening] { run(listening); }));
        m_thread->start();
        m_port = port.get();
    }

    void stop() {
        m_stop = true;
        if (m_thread)
            m_thread->wait();
    }

    [[nodiscard]] bool stopping() const { return m_stop; }

    // The connection once its request's head (`head`) is in; the peer drops it when this returns.
    virtual void serve(QTcpSocket& socket, const QByteArray& head) = 0;

private:
    void run(std::promise<quint16>& listening) {
        m_handle = pthread_self();
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        listening.set_value(server.serverPort());
        while (!m_stop) {
            if (!server.waitForNewConnection(kPollMs))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            ++m_connections;
            QObject::connect(socket.get(), &QTcpSocket::bytesWritten, [this](qint64 n) { m_sent += n; });
            if (const std::optional<QByteArray> head = readRequestHead(*socket))
                serve(*socket, *head);
            socket->abort();
        }
    }

    std::optional<QByteArray> readRequestHead(QTcpSocket& socket) {
        QByteArray request;
        while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.waitForReadyRead(kPollMs))
                request += socket.readAll();
            if (request.contains("\r\n\r\n"))
                return request;
        }
        return std::nullopt;
    }

    std::unique_ptr<QThread> m_thread;
    pthread_t m_handle{}; // set by the thread before start() returns
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<qint64> m_sent{0};
};

// A loopback HTTP peer that answers every request with one head and a body made up as it goes
// out, of any size: nothing of it is held beyond the piece being sent, and it is sent only as
// fast as the client takes it.
class StreamingServer : public LoopbackPeer {
public:
    enum class Framing { Length, Chunked, UpToClose };

    struct Answer {
        QByteArray status = "200 OK";
        qint64 bodyBytes = 0;
        Framing framing = Framing::Length;
    };

    explicit StreamingServer(Answer answer) : m_answer(std::move(answer)) { start(); }
    ~StreamingServer() override { stop(); }

    [[nodiscard]] QString url(const QString& path = QStringLiteral("/big")) const { return LoopbackPeer::url(path); }

    // The body's bytes from `offset` on, the same for every answer.
    // A byte is seven times its place plus the number of its 4 KiB block, so a piece lost,
    // repeated or moved shows.
    static QByteArray bodyAt(qint64 offset, qsizetype size) {
        QByteArray piece(size, Qt::Uninitialized);
        auto* out = reinterpret_cast<uchar*>(piece.data());
        for (qsizetype i = 0; i < size;) {
            const qint64 at = offset + i;
            const qsizetype blockEnd = std::min<qsizetype>(size, i + (4096 - (at & 4095)));
            const auto first = static_cast<uchar>(at * 7 + (at >> 12));
            for (qsizetype k = 0; i + k < blockEnd; ++k)
                out[i + k] = static_cast<uchar>(first + 7 * k);
            i = blockEnd;
        }
        return piece;
    }

private:
    void serve(QTcpSocket& socket, const QByteArray&) override { sendAnswer(socket); }

    // False once the client has left or the server is stopping.
    bool send(QTcpSocket& socket, const QByteArray& bytes) {
        socket.write(bytes);
        while (socket.bytesToWrite() > 4 * kPieceBytes) {
            if (stopping() || socket.state() != QAbstractSocket::ConnectedState)
                return false;
            socket.waitForBytesWritten(kPollMs);
        }
        return socket.state() == QAbstractSocket::ConnectedState;
    }

    void sendAnswer(QTcpSocket& socket) {
        const qint64 total = m_answer.bodyBytes;
        QByteArray head = "HTTP/1.1 " + m_answer.status + "\r\nContent-Type: application/octet-stream\r\n";
        if (m_answer.framing == Framing::Length)
            head += "Content-Length: " + QByteArray::number(total) + "\r\n";
        if (m_answer.framing == Framing::Chunked)
            head += "Transfer-Encoding: chunked\r\n";
        head += "Connection: close\r\n\r\n";
        if (!send(socket, head))
            return;
        for (qint64 at = 0; at < total; at += kPieceBytes) {
            QByteArray piece = bodyAt(at, static_cast<qsizetype>(std::min<qint64>(kPieceBytes, total - at)));
            if (m_answer.framing == Framing::Chunked)
                piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            if (!send(socket, piece))
                return;
        }
        if (m_answer.framing == Framing::Chunked && !send(socket, "0\r\n\r\n"))
            return;
        socket.disconnectFromHost();
        while (!stopping() && socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(kPollMs);
    }

    const Answer m_answer;
};

// A loopback peer that, to every request, sends `prefix` and then `flood`
// again and again until the client leaves: an answer that never ends where a well-formed one
// would. It sends as fast as the client takes it, or one `flood` every `gapMs` when that is not 0.
// It records when the client closed the connection.
class FloodServer : public LoopbackPeer {
public:
    // A request whose first line holds `sparedTarget` (when not empty) gets `sparedAnswer` whole
    // instead of the flood.
    FloodServer(QByteArray prefix, QByteArray flood, int gapMs = 0, QByteArray sparedTarget = {},
                QByteArray sparedAnswer = {})
        : m_prefix(std::move(prefix)), m_gapMs(gapMs), m_sparedTarget(std::move(sparedTarget)),
          m_sparedAnswer(std::move(sparedAnswer)) {
        while (m_flood.size() < (gapMs > 0 ? 1 : kPieceBytes))
            m_flood += flood;
        start();
    }
    ~FloodServer() override { stop(); }

    [[nodiscard]] QString url(const QString& path = QStringLiteral("/q")) const { return LoopbackPeer::url(path); }

    // Connections whose client went away while the flood was going out.
    [[nodiscard]] int peersClosed() const { return m_peersClosed; }
    // Connections that got the flood (the spared requests' not counted).
    [[nodiscard]] int connections() const { return LoopbackPeer::connections() - m_spared; }

private:
    void serve(QTcpSocket& socket, const QByteArray& head) override {
        if (!m_sparedTarget.isEmpty() && head.left(head.indexOf("\r\n")).contains(m_sparedTarget)) {
            ++m_spared;
            socket.write(m_sparedAnswer);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kPollMs)) {
            }
            return;
        }
        if (flood(socket))
            ++m_peersClosed;
    }

    // True when the client closed the connection, false when the server was stopped first.
    bool flood(QTcpSocket& socket) {
        socket.write(m_prefix);
        while (!stopping()) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return true;
            if (socket.bytesToWrite() < 2 * kPieceBytes)
                socket.write(m_flood);
            socket.waitForBytesWritten(kPollMs);
            if (m_gapMs > 0)
                QThread::msleep(static_cast<unsigned long>(m_gapMs));
            // Whatever the client sends is read, so its close shows as soon as it happens.
            socket.readAll();
        }
        return false;
    }

    const QByteArray m_prefix;
    const int m_gapMs;
    const QByteArray m_sparedTarget;
    const QByteArray m_sparedAnswer;
    QByteArray m_flood;
    std::atomic<int> m_peersClosed{0};
    std::atomic<int> m_spared{0};
};
