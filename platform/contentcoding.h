#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A head field's text without the white space around it, of every kind libcurl skips there (a
// vertical tab, a form feed and a CR as well as blanks and tabs).
[[nodiscard]] QByteArrayView fieldTrimmed(QByteArrayView v);

// Undoes an answer's content and transfer codings (gzip, deflate, stacked as the head lists them)
// as its bytes arrive, a bounded amount at a time. The transport library would inflate too, but
// it takes a stream that stops short inside a body framed whole as complete; here an answer is
// whole only when every stream it was packed in reached its end, and nothing follows that end
// but further gzip members or padding (line ends, blanks, zeros): data after it fails the body.
class ContentDecoder {
public:
    static constexpr qsizetype kChunkBytes = 64 * 1024; // most one inflate step hands out
    static constexpr int kMaxCodings = 5;

    enum class Status {
        NeedInput, // all that came is decoded
        Budget,    // the budget was spent; more waits to be decoded
        Failed,    // the data is not what its codings say, or the taker refused a piece
    };

    ContentDecoder();
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // The codings of the answer, from its Content-Encoding and Transfer-Encoding values (either
    // may be empty; "chunked" and "identity" are the framing's or nothing). False for a coding
    // that cannot be undone here or more than kMaxCodings of them.
    bool setCodings(QByteArrayView contentEncoding, QByteArrayView transferEncoding);
    // No coding to undo: the body is its bytes.
    [[nodiscard]] bool identity() const { return m_layers.empty(); }

    // Takes the next bytes of the body as they came over the wire; they are decoded by drain().
    void feed(QByteArrayView raw);
    // Decodes what was fed until about `budget` decoded bytes went to `out`, a piece of at most
    // kChunkBytes at a time; a false from `out` fails the decoder.
    Status drain(qsizetype budget, const std::function<bool(QByteArrayView)>& out);
    // Undecoded bytes are held (drain() has more to do).
    [[nodiscard]] bool pending() const;
    // Every stream reached its end, or no byte of the body came at all (an empty answer).
    [[nodiscard]] bool ended() const;
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    struct Layer;
    // One inflate step of a layer; false when the data or the taker fails it.
    bool step(std::size_t index, qsizetype& budget, const std::function<bool(QByteArrayView)>& out);

    std::vector<std::unique_ptr<Layer>> m_layers; // the first takes the wire's bytes
    QByteArray m_chunk;
    qint64 m_fed = 0;
    bool m_failed = false;
};

} // namespace platform
