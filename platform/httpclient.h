#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>

#include "platform/contentcoding.h"

#include <functional>

namespace platform {

class CurlDriver;

// What the program checks of each answer head libcurl hands over, a line at a time: the heads of
// interim answers and of followed moves are passed over, the final one is read for its status and
// the length it announces. A head may not grow past kMaxHeadBytes, all heads of one request
// together included, so a server repeating interim heads or header lines without end is given up
// within a few kilobytes.
class AnswerHead {
public:
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    enum class Step {
        More,    // the head goes on
        Interim, // an interim (1xx) head ended; another head follows
        Move,    // a move's head ended; libcurl asks the new address
        Final,   // the final head ended: status() and length() hold
        Refused, // not an answer the program takes
    };

    // `fromSecure`: the head answers an https request, so a move to plain http is refused.
    Step takeLine(QByteArrayView line, bool fromSecure);

    [[nodiscard]] int status() const { return m_status; }
    // The announced body length; -1 when none was.
    [[nodiscard]] qint64 length() const { return m_length; }
    // The Content-Encoding and Transfer-Encoding lists of the head, as they came.
    [[nodiscard]] QByteArray contentCoding() const { return m_contentCoding; }
    [[nodiscard]] QByteArray transferCoding() const { return m_transferCoding; }

private:
    qsizetype m_bytes = 0;
    int m_status = 0;
    qint64 m_length = -1;
    bool m_lengthSeen = false;
    QByteArray m_location;
    QByteArray m_contentCoding;
    QByteArray m_transferCoding;
};

// One HTTP request carried by libcurl, whose multi interface the thread's event loop drives (a
// socket notifier per socket, one timer): libcurl frames the answer, follows moves and verifies
// certificates against the system's; the proxy comes from the environment (http_proxy,
// https_proxy, no_proxy) as libcurl reads it. The content coding (gzip, deflate) is undone here,
// and a compressed answer is complete only once its stream ended. The answer is handed out as it
// arrives; `finished` comes once, when it is complete or has failed. Each request has a connection
// of its own, closed when the request ends or is deleted, so one server's trouble holds up no
// other request and costs nothing once the request is given up.
//
// No turn of the event loop spends long on one answer: once a turn has handed out kTurnBytes of
// it (plus one read, or one inflate step), the transfer pauses and goes on in a later turn, so a
// small compressed answer that inflates to gigabytes is taken in bounded steps until its taker
// refuses it.
class HttpTransfer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpTransfer)
public:
    static constexpr qsizetype kTurnBytes = 2 * 1024 * 1024;
    // What one read from the socket may take: large reads keep a big download to few passes of
    // the event loop; decoding no longer grows with it, as it goes an inflate step at a time.
    static constexpr qsizetype kReadBytes = 1024 * 1024;
    static constexpr int kMaxMoves = 5;

    struct Request {
        QByteArray url; // fully encoded, http or https
        // Sent as a form POST when not null (libcurl adds its form Content-Type), else a GET.
        QByteArray postBody;
        bool post = false;
        QList<QByteArray> headers; // "Name: value", in this order
    };

    // Where the final answer goes: `head` gets its status and announced length (-1: none) before
    // any of the body, `body` each decoded piece; a false from either fails the request there.
    struct Taker {
        std::function<bool(int status, qint64 length)> head;
        std::function<bool(QByteArrayView piece)> body;
    };

    HttpTransfer(const Request& request, Taker taker, QObject* parent = nullptr);

    // Certificates of later requests are checked against this PEM file instead of the system's
    // (empty: the system's again); tests serve https with a certificate of their own this way.
    static void setCertificateFile(const QByteArray& pemFile);
    // Ends the request at once, closing its connection, whatever the server still sends.
    ~HttpTransfer() override;

    [[nodiscard]] bool isFinished() const { return m_finished; }
    // Complete: every byte of the answer arrived, was decoded and taken.
    [[nodiscard]] bool succeeded() const { return m_succeeded; }
    // libcurl's reason for a failure, for the log; empty after a success.
    [[nodiscard]] QByteArray error() const { return m_error; }

signals:
    void finished();

private:
    friend class CurlDriver;
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onPrereq(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
    size_t takeHeader(QByteArrayView line);
    size_t takeBody(QByteArrayView piece);
    // Decodes what is held within the turn's share; false when the body fails.
    bool decode();
    // The next turn decodes what is held and then, once nothing is, lets libcurl go on.
    void carryOnLater();
    void carryOn();
    void refuse(const char* why);
    // libcurl is done with the request (ended or failed).
    void finish(bool succeeded, const QByteArray& error);
    // The answer is done: decoded whole, or failed.
    void complete(bool succeeded, const QByteArray& error);

    Taker m_taker;
    CurlDriver* m_driver = nullptr;
    void* m_easy = nullptr;  // CURL*
    void* m_headers = nullptr; // curl_slist*
    QByteArray m_url;
    QByteArray m_postBody;
    AnswerHead m_head;
    ContentDecoder m_decoder;
    bool m_final = false;
    bool m_secure = false;   // a request of the chain went out on https
    bool m_detached = false; // libcurl let the request go
    bool m_paused = false;
    bool m_carryOnDue = false;
    bool m_carryingOn = false;
    QByteArray m_refusal; // why the program gave the answer up
    quint64 m_turn = 0;
    qsizetype m_turnBytes = 0;
    bool m_finished = false;
    bool m_succeeded = false;
    QByteArray m_error;
    char m_errorBuffer[256] = {};
};

} // namespace platform
