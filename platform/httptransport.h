#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

namespace platform {

// One HTTP/1.x answer read from a connection's bytes as they come. Every part of it has a bound
// the answer must keep, so a server that never ends a line or a head, or repeats interim heads
// without end, makes the answer fail within a few kilobytes instead of being read on and on:
// - a line of the head or of the chunk framing: kMaxLineBytes;
// - all heads of the answer together, interim 1xx heads and trailers included: kMaxHeadBytes;
// - the chunks' framing: kMaxHeadBytes and kMaxFramingPerByte bytes for each byte of the body.
// Interim heads (1xx but 101) are skipped; the body is unframed (length, chunks or up to the
// close) and decoded (gzip, deflate) and handed out in pieces, so its size is the taker's call.
class HttpAnswerReader {
public:
    static constexpr qsizetype kMaxLineBytes = 8 * 1024;
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr qint64 kMaxFramingPerByte = 2;

    enum class State { Head, Body, Complete, Failed };

    // `takeHead` sees the final head before any of the body; `takeBody` each decoded piece. A
    // false from either fails the answer there.
    HttpAnswerReader(std::function<bool(const HttpAnswerReader&)> takeHead,
                     std::function<bool(QByteArrayView)> takeBody);
    ~HttpAnswerReader();
    HttpAnswerReader(const HttpAnswerReader&) = delete;
    HttpAnswerReader& operator=(const HttpAnswerReader&) = delete;

    // The next bytes of the connection; nothing once the answer is complete or has failed.
    void feed(QByteArrayView bytes);
    // The peer closed the connection: the end of a body read up to the close, else a failure.
    void closed();

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool done() const {
        return m_state == State::Complete || m_state == State::Failed;
    }
    [[nodiscard]] int status() const { return m_status; }
    // The final head's value of a field (name in any case; several fields joined by ", ").
    [[nodiscard]] QByteArray header(QByteArrayView name) const;

private:
    enum class Phase {
        StatusLine,
        HeadLines,
        Length,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        UpToClose
    };
    class Decoder;

    void takeLine(QByteArrayView line);
    bool statusLine(QByteArrayView line);
    bool headEnded();
    bool chunkSizeLine(QByteArrayView line);
    void body(QByteArrayView bytes);
    bool flushBody();
    void complete();
    void fail();

    std::function<bool(const HttpAnswerReader&)> m_takeHead;
    std::function<bool(QByteArrayView)> m_takeBody;
    State m_state = State::Head;
    Phase m_phase = Phase::StatusLine;
    QByteArray m_line;
    qsizetype m_headBytes = 0;
    qint64 m_framingBytes = 0;
    qint64 m_bodyBytes = 0; // as framed, before decoding
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_fields;
    qint64 m_left = 0; // of the length, or of the chunk
    QByteArray m_pending;
    std::unique_ptr<Decoder> m_decoder;
};

// One request on a connection of its own, its answer read by an HttpAnswerReader as it arrives;
// `finished` once the answer is complete or has failed, and the connection is closed at that
// moment. Deleting the exchange closes the connection at once, whatever the server still sends.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method = "GET";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers; // sent after Host, in this order
        QByteArray body;
    };

    HttpExchange(const Request& request, std::function<bool(const HttpAnswerReader&)> takeHead,
                 std::function<bool(QByteArrayView)> takeBody);
    ~HttpExchange() override;

    [[nodiscard]] bool isFinished() const { return m_reader.done(); }
    [[nodiscard]] bool succeeded() const {
        return m_reader.state() == HttpAnswerReader::State::Complete;
    }

    // The bytes of the request as they go out: request line, head and body.
    [[nodiscard]] static QByteArray requestBytes(const Request& request);

signals:
    void finished();

private:
    void readSome();
    void connectionEnded();
    void finishIfDone();

    HttpAnswerReader m_reader;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_piece; // what one read takes from the connection
    bool m_announced = false;
};

} // namespace platform
