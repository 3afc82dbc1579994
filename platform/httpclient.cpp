#include "platform/httpclient.h"

#include "platform/boundary.h"

#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace platform {

namespace {

QByteArray& certificateFile() {
    static QByteArray file;
    return file;
}

bool isSecureUrl(const char* url) { return url != nullptr && qstrnicmp(url, "https:", 6) == 0; }

bool isDigits(QByteArrayView v) {
    if (v.isEmpty() || v.size() > 18)
        return false;
    for (const char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

AnswerHead::Step AnswerHead::takeLine(QByteArrayView line, bool fromSecure) {
    m_bytes += line.size();
    if (m_bytes > kMaxHeadBytes)
        return Step::Refused;
    // White space as libcurl skips it: a Location that starts with a vertical tab, a form feed or a
    // CR is still followed, so it is read the same way here.
    const QByteArrayView text = fieldTrimmed(line);
    if (line.startsWith("HTTP/")) {
        // libcurl has read the status line already; only its code matters here.
        const qsizetype blank = text.indexOf(' ');
        const QByteArrayView code = blank < 0 ? QByteArrayView() : text.sliced(blank + 1).first(qMin<qsizetype>(3, text.size() - blank - 1));
        m_status = isDigits(code) ? code.toInt() : 0;
        m_length = -1;
        m_lengthSeen = false;
        m_location.clear();
        m_contentCoding.clear();
        m_transferCoding.clear();
        return m_status == 0 ? Step::Refused : Step::More;
    }
    if (text.isEmpty()) {
        if (m_status == 101)
            return Step::Refused; // no change of protocol is ever asked for
        if (m_status >= 100 && m_status < 200)
            return Step::Interim;
        if (m_status >= 300 && m_status < 400 && !m_location.isEmpty()) {
            // libcurl follows every move that names where to; from https never back to plain http.
            const QUrl to = QUrl::fromEncoded(m_location, QUrl::TolerantMode);
            if (fromSecure && to.scheme().compare(u"http", Qt::CaseInsensitive) == 0)
                return Step::Refused;
            return Step::Move;
        }
        return m_status == 0 ? Step::Refused : Step::Final;
    }
    if (line.front() == ' ' || line.front() == '\t')
        return Step::More; // a folded line goes on a field of no interest here
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return Step::More;
    const QByteArrayView name = fieldTrimmed(text.first(colon));
    const QByteArrayView value = fieldTrimmed(text.sliced(colon + 1));
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
        // Several lengths must agree, and a length must be a number: otherwise nothing frames the
        // body, and the answer is refused rather than read by a guess.
        if (!isDigits(value))
            return Step::Refused;
        const qint64 length = value.toLongLong();
        if (m_lengthSeen && length != m_length)
            return Step::Refused;
        m_length = length;
        m_lengthSeen = true;
    } else if (name.compare("location", Qt::CaseInsensitive) == 0 && m_location.isEmpty()) {
        m_location = value.toByteArray();
    } else if (name.compare("content-encoding", Qt::CaseInsensitive) == 0) {
        // Repeated fields make one list, in their order.
        m_contentCoding += (m_contentCoding.isEmpty() ? QByteArray() : QByteArray(",")) + value.toByteArray();
    } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
        m_transferCoding += (m_transferCoding.isEmpty() ? QByteArray() : QByteArray(",")) + value.toByteArray();
    }
    return Step::More;
}

// The thread's libcurl multi handle, driven by the event loop. It lives while transfers do.
class CurlDriver : public QObject {
public:
    static CurlDriver& get() {
        if (s_driver == nullptr)
            s_driver = new CurlDriver;
        return *s_driver;
    }

    void add(HttpTransfer* transfer) {
        ++m_transfers;
        curl_multi_add_handle(m_multi, transfer->m_easy);
    }

    // The transfer leaves libcurl, its connection closed; the driver goes with the last one.
    void detach(HttpTransfer* transfer) {
        transfer->m_detached = true;
        curl_multi_remove_handle(m_multi, transfer->m_easy);
        if (--m_transfers == 0 && m_depth == 0)
            release();
    }

    // The paused transfer takes the rest of its answer in a later turn.
    void resume(HttpTransfer* transfer) {
        const Turn turn(*this);
        const CURLcode rc = curl_easy_pause(transfer->m_easy, CURLPAUSE_CONT);
        // What libcurl held while paused went to the taker just now; a refusal there ends the
        // transfer, which libcurl itself does not do.
        if (rc != CURLE_OK && !transfer->m_detached) {
            detach(transfer);
            transfer->finish(false, curl_easy_strerror(rc));
        }
        collectFinished();
    }

    [[nodiscard]] quint64 turn() const { return m_turn; }

private:
    static inline thread_local CurlDriver* s_driver = nullptr;

    // One entry from the event loop: what the transfers hand out is counted per turn.
    struct Turn {
        explicit Turn(CurlDriver& d) : driver(d) {
            ++driver.m_turn;
            ++driver.m_depth;
        }
        ~Turn() {
            if (--driver.m_depth == 0 && driver.m_transfers == 0)
                driver.release();
        }
        CurlDriver& driver;
    };

    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CurlDriver() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_multi = curl_multi_init();
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlDriver::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlDriver::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this,
                platform::guard("http timer", [this] { act(CURL_SOCKET_TIMEOUT, 0); }));
    }

    ~CurlDriver() override {
        curl_multi_cleanup(m_multi);
        for (Watch* w : std::as_const(m_watches)) {
            delete w->read;
            delete w->write;
            delete w;
        }
    }

    void release() {
        if (s_driver == this)
            s_driver = nullptr;
        deleteLater();
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<CurlDriver*>(self)->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM*, long ms, void* self) {
        auto* driver = static_cast<CurlDriver*>(self);
        if (ms < 0)
            driver->m_timer.stop();
        else
            driver->m_timer.start(static_cast<int>(qMin<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    QSocketNotifier* notifier(curl_socket_t socket, QSocketNotifier::Type type, int mask) {
        auto* n = new QSocketNotifier(static_cast<qintptr>(socket), type, this);
        connect(n, &QSocketNotifier::activated, this,
                platform::guard("http socket", [this, socket, mask] { act(socket, mask); }));
        return n;
    }

    static void retire(QSocketNotifier*& n) {
        if (n == nullptr)
            return;
        // Possibly inside its own signal: it is switched off now and deleted later.
        n->setEnabled(false);
        n->deleteLater();
        n = nullptr;
    }

    void watch(curl_socket_t socket, int what) {
        Watch* w = m_watches.value(socket);
        if (what == CURL_POLL_REMOVE) {
            if (w != nullptr) {
                retire(w->read);
                retire(w->write);
                delete w;
                m_watches.remove(socket);
            }
            return;
        }
        if (w == nullptr) {
            w = new Watch;
            m_watches.insert(socket, w);
        }
        const bool in = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool out = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (in && w->read == nullptr)
            w->read = notifier(socket, QSocketNotifier::Read, CURL_CSELECT_IN);
        if (!in)
            retire(w->read);
        if (out && w->write == nullptr)
            w->write = notifier(socket, QSocketNotifier::Write, CURL_CSELECT_OUT);
        if (!out)
            retire(w->write);
    }

    void act(curl_socket_t socket, int mask) {
        const Turn turn(*this);
        int running = 0;
        curl_multi_socket_action(m_multi, socket, mask, &running);
        collectFinished();
    }

    void collectFinished() {
        QList<QPointer<HttpTransfer>> done;
        QList<QByteArray> errors;
        QList<bool> results;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            HttpTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (transfer == nullptr)
                continue;
            const CURLcode rc = message->data.result;
            done << transfer;
            results << (rc == CURLE_OK);
            errors << (transfer->m_errorBuffer[0] != 0 ? QByteArray(transfer->m_errorBuffer)
                                                       : QByteArray(curl_easy_strerror(rc)));
        }
        // The connection is closed here; the waiters hear of it after libcurl is left alone.
        for (qsizetype i = 0; i < done.size(); ++i)
            detach(done[i]);
        for (qsizetype i = 0; i < done.size(); ++i)
            if (done[i])
                done[i]->finish(results[i], errors[i]);
    }

    CURLM* m_multi = nullptr;
    QTimer m_timer;
    QHash<curl_socket_t, Watch*> m_watches;
    int m_transfers = 0;
    int m_depth = 0;
    quint64 m_turn = 0;
};

HttpTransfer::HttpTransfer(const Request& request, Taker taker, QObject* parent)
    : QObject(parent), m_taker(std::move(taker)), m_url(request.url), m_postBody(request.postBody) {
    CURL* easy = curl_easy_init();
    m_easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool secure = m_url.startsWith("https:") || m_url.startsWith("HTTPS:");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxMoves));
    // A POST moved by 301, 302 or 303 is asked again as a GET, as browsers do (libcurl's default).
    curl_easy_setopt(easy, CURLOPT_POSTREDIR, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // The codings are undone here, not by libcurl, which takes a stream cut short inside a body
    // framed whole as complete.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kReadBytes));
    // Every request of a chain of moves is checked before it goes out: once on https, never
    // back to plain http, whatever spelling of the address libcurl followed.
    m_secure = secure;
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpTransfer::onPrereq);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    if (!certificateFile().isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, certificateFile().constData());
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept-Encoding: gzip, deflate");
    for (const QByteArray& h : request.headers)
        headers = curl_slist_append(headers, h.constData());
    // A form is sent at once, not after a wait for an interim "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    m_headers = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (request.post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_postBody.constData());
    }
    m_driver = &CurlDriver::get();
    m_driver->add(this);
}

void HttpTransfer::setCertificateFile(const QByteArray& pemFile) { certificateFile() = pemFile; }

HttpTransfer::~HttpTransfer() {
    if (!m_detached)
        m_driver->detach(this);
    curl_easy_cleanup(static_cast<CURL*>(m_easy));
    curl_slist_free_all(static_cast<curl_slist*>(m_headers));
}

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->takeHeader(QByteArrayView(data, static_cast<qsizetype>(size * count)));
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->takeBody(QByteArrayView(data, static_cast<qsizetype>(size * count)));
}

int HttpTransfer::onPrereq(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    char* current = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(transfer->m_easy), CURLINFO_EFFECTIVE_URL, &current);
    if (isSecureUrl(current)) {
        transfer->m_secure = true;
    } else if (transfer->m_secure) {
        transfer->refuse("a move from https back to plain http");
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

size_t HttpTransfer::takeHeader(QByteArrayView line) {
    char* current = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(m_easy), CURLINFO_EFFECTIVE_URL, &current);
    switch (m_head.takeLine(line, isSecureUrl(current))) {
    case AnswerHead::Step::Refused:
        refuse("an answer head the program does not take");
        return 0;
    case AnswerHead::Step::Final:
        m_final = true;
        if (!m_decoder.setCodings(m_head.contentCoding(), m_head.transferCoding())) {
            refuse("a content coding the program cannot undo");
            return 0;
        }
        if (m_taker.head && !m_taker.head(m_head.status(), m_head.length())) {
            refuse("refused by its taker");
            return 0;
        }
        break;
    default:
        m_final = false;
        break;
    }
    return static_cast<size_t>(line.size());
}

size_t HttpTransfer::takeBody(QByteArrayView piece) {
    if (!m_final)
        return static_cast<size_t>(piece.size()); // the body of a head that is not the answer
    if (m_turn != m_driver->turn()) {
        // What a resume from carryOn() hands over counts with what that turn decoded.
        m_turn = m_driver->turn();
        if (!m_carryingOn)
            m_turnBytes = 0;
    }
    if (m_turnBytes >= kTurnBytes || m_decoder.pending()) {
        // This turn has had its share, or what came before still waits to be decoded: libcurl
        // keeps the piece and the rest of what it has read, and hands them over again when
        // resumed in a later turn.
        m_paused = true;
        carryOnLater();
        return CURL_WRITEFUNC_PAUSE;
    }
    if (m_decoder.identity()) {
        m_turnBytes += piece.size();
        if (m_taker.body && !m_taker.body(piece)) {
            refuse("refused by its taker");
            return 0;
        }
        return static_cast<size_t>(piece.size());
    }
    m_decoder.feed(piece);
    if (!decode())
        return 0;
    return static_cast<size_t>(piece.size());
}

bool HttpTransfer::decode() {
    const ContentDecoder::Status status =
        m_decoder.drain(kTurnBytes - m_turnBytes, [this](QByteArrayView piece) {
            m_turnBytes += piece.size();
            return !m_taker.body || m_taker.body(piece);
        });
    if (status == ContentDecoder::Status::Budget)
        carryOnLater();
    if (status == ContentDecoder::Status::Failed)
        refuse("a body that does not decode, or refused by its taker");
    return status != ContentDecoder::Status::Failed;
}

void HttpTransfer::carryOnLater() {
    if (m_carryOnDue)
        return;
    m_carryOnDue = true;
    QTimer::singleShot(0, this, platform::guard("http decode", [this] { carryOn(); }));
}

void HttpTransfer::carryOn() {
    m_carryOnDue = false;
    if (m_finished)
        return;
    m_turnBytes = 0;
    if (!decode()) {
        if (!m_detached)
            m_driver->detach(this);
        complete(false, {});
        return;
    }
    if (m_decoder.pending())
        return; // decode() has asked for another turn
    if (m_detached) {
        complete(true, {}); // libcurl had the whole body; its last bytes are decoded now
    } else if (m_paused) {
        m_paused = false;
        m_carryingOn = true;
        m_driver->resume(this);
        m_carryingOn = false;
    }
}

void HttpTransfer::refuse(const char* why) {
    if (m_refusal.isEmpty())
        m_refusal = why;
}

void HttpTransfer::finish(bool succeeded, const QByteArray& error) {
    if (m_finished)
        return;
    // libcurl is done with a body whose last bytes still wait to be decoded: they are, a turn's
    // share at a time, before the answer counts as complete.
    if (succeeded && m_refusal.isEmpty() && m_decoder.pending()) {
        carryOnLater();
        return;
    }
    complete(succeeded, error);
}

void HttpTransfer::complete(bool succeeded, const QByteArray& error) {
    if (m_finished)
        return;
    m_finished = true;
    const bool whole = m_decoder.ended();
    m_succeeded = succeeded && m_refusal.isEmpty() && whole;
    if (m_succeeded)
        m_error.clear();
    else if (!m_refusal.isEmpty())
        m_error = m_refusal;
    else if (succeeded)
        m_error = "the compressed stream stopped short of its end";
    else
        m_error = error;
    emit finished();
}

} // namespace platform
