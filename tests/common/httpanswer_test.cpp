// The answer reader under the HTTP helper, fed directly: the same answer read whole, at every
// split into two pieces and a byte at a time gives the same result.
#include "platform/httptransport.h"
#include "tests/support/compressed.h"

#include <gtest/gtest.h>


namespace {

// What one reading ends with. The defaulted == compares state, status and body member by member,
// so EXPECT_EQ can check a whole outcome at once.
struct Outcome {
    platform::HttpAnswerReader::State state;
    int status = 0;
    QByteArray body;
    bool operator==(const Outcome&) const = default;
};

// Feeds the answer in pieces that end at each offset in cuts, then feeds the rest. For a 10-byte
// answer with cuts {3, 7}, the pieces are [0,3), [3,7) and [7,10); empty cuts feeds the answer
// whole. closeAtEnd reports the peer's close, which ends a body framed by the close and fails one
// that stopped short.
Outcome readPieces(const QByteArray& answer, const QList<qsizetype>& cuts, bool closeAtEnd) {
    QByteArray body;
    // Every head is accepted, and each body piece is appended and accepted, so the reader is never
    // stopped by its taker.
    platform::HttpAnswerReader reader([](const platform::HttpAnswerReader&) { return true; },
                                      [&body](QByteArrayView piece) {
                                          body += piece;
                                          return true;
                                      });
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // sliced needs cuts in ascending order and no greater than the answer's size; the callers
        // only pass offsets from 1 to size - 1.
        reader.feed(QByteArrayView(answer).sliced(from, cut - from));
        from = cut;
    }
    reader.feed(QByteArrayView(answer).sliced(from));
    if (closeAtEnd) reader.closed();
    // What a failed answer handed out before it failed depends on where the pieces were cut.
    if (reader.state() == platform::HttpAnswerReader::State::Failed) body.clear();
    return {reader.state(), reader.status(), body};
}

// The cases below pair 15 + 16 with gzip, as opposed to 15 for zlib wrapping and -15 for bare
// deflate.
QByteArray gzipped(const QByteArray& text) { return compressed(text, 15 + 16); }

} // namespace

TEST(HttpAnswerReader, EverySplitReadsAlike) {
    using State = platform::HttpAnswerReader::State;
    // Its size, written in hex, becomes the chunk-size line of the "gzip in chunks" case.
    const QByteArray zipped = gzipped("quotes|quotes|quotes");
    struct Case {
        const char* what;
        QByteArray answer;
        bool closeAtEnd;
        Outcome expected;
    };
    // The failures still expect status 200 because the status line was read before the failure.
    // The HTTP/2 line is not taken as a status line, so its status stays 0.
    const Case cases[] = {
        {"by length",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
         false,
         {State::Complete, 200, "hello"}},
        {"chunked, extensions and trailers",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n4;a=b\r\nwiki\r\nA \r\npedia "
         "1234\r\n0\r\nX-T: 1\r\n\r\n",
         false,
         {State::Complete, 201, "wikipedia 1234"}},
        {"interim heads, bare line feeds",
         "HTTP/1.1 103 Early\nLink: x\n\nHTTP/1.0 100 Go\r\n\r\nHTTP/1.0 404 No\nX: y\n\nup to the "
         "close",
         true,
         {State::Complete, 404, "up to the close"}},
        {"gzip in chunks",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
             QByteArray::number(zipped.size(), 16) + "\r\n" + zipped + "\r\n0\r\n\r\n",
         false,
         {State::Complete, 200, "quotes|quotes|quotes"}},
        {"a folded field line",
         "HTTP/1.1 200 OK\r\nX-Long: a\r\n  b\r\nContent-Length: 2\r\n\r\nok",
         false,
         {State::Complete, 200, "ok"}},
        {"closed before the length",
         "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf",
         true,
         {State::Failed, 200, ""}},
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-Le", true, {State::Failed, 200, ""}},
        {"a chunk not ended by its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
         false,
         {State::Failed, 200, ""}},
        {"a transfer coding besides chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         false,
         {State::Failed, 200, ""}},
        {"not a chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         false,
         {State::Failed, 200, ""}},
        {"a length that is no number",
         "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx",
         false,
         {State::Failed, 200, ""}},
        {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", true, {State::Failed, 0, ""}},
    };
    // The answer is read whole, then cut in two at every offset, then fed a byte at a time. ASSERT
    // stops at the first bad cut rather than reporting the same fault once per cut.
    for (const Case& c : cases) {
        EXPECT_EQ(readPieces(c.answer, {}, c.closeAtEnd), c.expected) << c.what << ", whole";
        for (qsizetype cut = 1; cut < c.answer.size(); ++cut)
            ASSERT_EQ(readPieces(c.answer, {cut}, c.closeAtEnd), c.expected)
                << c.what << ", cut at " << cut;
        // Holds every offset from 1 to size - 1, so each feed is a single byte.
        QList<qsizetype> bytes;
        for (qsizetype cut = 1; cut < c.answer.size(); ++cut)
            bytes << cut;
        EXPECT_EQ(readPieces(c.answer, bytes, c.closeAtEnd), c.expected)
            << c.what << ", a byte at a time";
    }
}

// A line, a head or the framing that runs past its bound fails at the bound, not at the end of
// what the server sends.
TEST(HttpAnswerReader, BoundsEndAFloodWhereItPassesThem) {
    using Reader = platform::HttpAnswerReader;
    // mostRead is the most bytes that may be fed before the reader fails; the added 64 leaves room
    // for the flood unit that crosses the bound.
    struct Case {
        const char* what;
        QByteArray prefix;
        QByteArray flood;
        qint64 mostRead;
    };
    // Each chunk-framing unit is 1007 bytes and carries one body byte, so almost everything sent
    // is framing.
    const Case cases[] = {
        {"a line", "HTTP/1.1 200 OK\r\nX-A: ", "a", Reader::kMaxLineBytes + 64},
        {"the head", "HTTP/1.1 200 OK\r\n", "X-A: a\r\n", Reader::kMaxHeadBytes + 64},
        {"interim heads", "", "HTTP/1.1 100 Continue\r\n\r\n", Reader::kMaxHeadBytes + 64},
        {"chunk framing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1;" + QByteArray(1000, 'e') + "\r\nx\r\n",
         Reader::kMaxHeadBytes + 64 * Reader::kMaxFramingPerByte + 2048},
    };
    for (const Case& c : cases) {
        Reader reader([](const Reader&) { return true; }, [](QByteArrayView) { return true; });
        reader.feed(c.prefix);
        qint64 read = c.prefix.size();
        // The loop stops when the reader is done, or after 100 times the bound, so a reader that
        // never fails ends the loop and fails the EXPECT_LE instead of running on forever.
        while (!reader.done() && read < 100 * c.mostRead) {
            reader.feed(c.flood);
            read += c.flood.size();
        }
        // Failing is not enough: read must also stay within mostRead, which shows the failure came
        // at the bound.
        EXPECT_EQ(reader.state(), Reader::State::Failed) << c.what;
        EXPECT_LE(read, c.mostRead) << c.what;
    }
}
