#include "platform/contentcoding.h"

#include <QList>

#include <zlib.h>

#include <algorithm>

namespace platform {

namespace {

constexpr int kGzipBits = 15 + 16;
constexpr int kZlibBits = 15;
constexpr int kRawBits = -15;
// Past this much undecoded input at its front, a layer gives the consumed bytes back.
constexpr qsizetype kCompactBytes = 256 * 1024;

// What some servers put after the end of a compressed body: line ends, blanks and zeros.
bool isPadding(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0'; }

} // namespace

QByteArrayView fieldTrimmed(QByteArrayView v) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!v.isEmpty() && space(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && space(v.back()))
        v.chop(1);
    return v;
}

struct ContentDecoder::Layer {
    explicit Layer(bool gzipCoding) : gzip(gzipCoding) { open(gzip ? kGzipBits : kZlibBits); }
    ~Layer() { close(); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    bool open(int bits) {
        close();
        z = z_stream{};
        opened = inflateInit2(&z, bits) == Z_OK;
        raw = bits == kRawBits;
        return opened;
    }
    void close() {
        if (opened)
            inflateEnd(&z);
        opened = false;
    }
    [[nodiscard]] qsizetype left() const { return in.size() - at; }
    [[nodiscard]] bool hasWork() const { return left() > 0 || more; }
    void add(QByteArrayView bytes) {
        if (at > 0 && (at == in.size() || at >= kCompactBytes) && mayDrop()) {
            in.remove(0, at);
            dropped += at;
            at = 0;
        }
        in.append(bytes.data(), bytes.size());
    }
    // Until deflate's first bytes proved it wrapped, they are kept to be read again unwrapped.
    [[nodiscard]] bool mayDrop() const { return gzip || raw || z.total_in > 2; }

    const bool gzip;
    z_stream z{};
    bool opened = false;
    bool raw = false;
    bool ended = false; // the stream reached its end
    bool padded = false; // padding came after the end: nothing but padding may follow
    bool more = false;  // the last step filled its output: zlib may hold more
    QByteArray in;
    qsizetype at = 0;
    qint64 dropped = 0;
};

ContentDecoder::ContentDecoder() : m_chunk(kChunkBytes, Qt::Uninitialized) {}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::setCodings(QByteArrayView contentEncoding, QByteArrayView transferEncoding) {
    m_layers.clear();
    std::vector<bool> applied; // in the order the sender applied them
    bool known = true;
    const auto take = [&](QByteArrayView list, bool transfer) {
        for (const QByteArray& token : QByteArray(list.data(), list.size()).split(',')) {
            const QByteArrayView name = fieldTrimmed(token);
            if (name.isEmpty() || name.compare("identity", Qt::CaseInsensitive) == 0)
                continue;
            if (transfer && name.compare("chunked", Qt::CaseInsensitive) == 0)
                continue; // the transport's own framing
            if (name.compare("gzip", Qt::CaseInsensitive) == 0 || name.compare("x-gzip", Qt::CaseInsensitive) == 0)
                applied.push_back(true);
            else if (name.compare("deflate", Qt::CaseInsensitive) == 0)
                applied.push_back(false);
            else
                known = false;
        }
    };
    take(contentEncoding, false);
    take(transferEncoding, true);
    if (!known || applied.size() > static_cast<std::size_t>(kMaxCodings))
        return false;
    // The last coding applied is the first undone.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
        m_layers.push_back(std::make_unique<Layer>(*it));
        if (!m_layers.back()->opened)
            return false;
    }
    return true;
}

void ContentDecoder::feed(QByteArrayView raw) {
    if (raw.isEmpty() || m_layers.empty())
        return;
    m_fed += raw.size();
    m_layers.front()->add(raw);
}

bool ContentDecoder::pending() const {
    return !m_failed && std::any_of(m_layers.begin(), m_layers.end(), [](const auto& l) { return l->hasWork(); });
}

bool ContentDecoder::ended() const {
    if (m_failed)
        return false;
    if (m_fed == 0)
        return true;
    return std::all_of(m_layers.begin(), m_layers.end(), [](const auto& l) { return l->ended; });
}

ContentDecoder::Status ContentDecoder::drain(qsizetype budget, const std::function<bool(QByteArrayView)>& out) {
    while (!m_failed) {
        // The layer nearest the output goes first, so what one layer hands the next stays small.
        std::size_t index = m_layers.size();
        while (index > 0 && !m_layers[index - 1]->hasWork())
            --index;
        if (index == 0)
            return Status::NeedInput;
        if (budget <= 0)
            return Status::Budget;
        if (!step(index - 1, budget, out))
            m_failed = true;
    }
    return Status::Failed;
}

bool ContentDecoder::step(std::size_t index, qsizetype& budget, const std::function<bool(QByteArrayView)>& out) {
    Layer& l = *m_layers[index];
    if (l.ended) {
        // Right after a gzip member another may follow, and the body may end in padding; any other
        // byte after the end is data the stream does not hold, so the answer is not whole.
        if (l.gzip && !l.padded && l.left() > 0 && static_cast<uchar>(l.in.at(l.at)) == 0x1f) {
            if (inflateReset(&l.z) != Z_OK)
                return false;
            l.ended = false;
        } else {
            for (; l.at < l.in.size(); ++l.at) {
                if (!isPadding(l.in.at(l.at)))
                    return false;
                l.padded = true;
            }
            l.more = false;
            return true;
        }
    }
    const qsizetype before = l.left();
    l.z.next_in = reinterpret_cast<Bytef*>(l.in.data() + l.at);
    l.z.avail_in = static_cast<uInt>(std::min<qsizetype>(before, 1 << 30));
    l.z.next_out = reinterpret_cast<Bytef*>(m_chunk.data());
    l.z.avail_out = static_cast<uInt>(m_chunk.size());
    const int rc = inflate(&l.z, Z_NO_FLUSH);
    const qsizetype consumed = static_cast<qsizetype>(std::min<qsizetype>(before, 1 << 30) - l.z.avail_in);
    const qsizetype produced = m_chunk.size() - static_cast<qsizetype>(l.z.avail_out);
    l.at += consumed;
    l.more = l.z.avail_out == 0;
    if (rc == Z_DATA_ERROR && !l.gzip && !l.raw && l.z.total_out == 0 && l.dropped == 0) {
        // Some servers send deflate without its zlib wrapping: read it again from its first byte.
        l.at = 0;
        l.more = false;
        return l.open(kRawBits);
    }
    if (rc == Z_STREAM_END) {
        l.ended = true;
        l.more = false;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return false;
    } else if (consumed == 0 && produced == 0 && before > 0) {
        return false; // input that makes no progress would be offered for ever
    }
    if (produced > 0) {
        budget -= produced;
        const QByteArrayView piece(m_chunk.constData(), produced);
        if (index + 1 < m_layers.size())
            m_layers[index + 1]->add(piece);
        else if (!out(piece))
            return false;
    }
    return true;
}

} // namespace platform
