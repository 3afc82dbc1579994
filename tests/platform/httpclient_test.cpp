/*
 * Checks AnswerHead, which takes an answer's head one line at a time through takeLine. It reports
 * Step::More until a head ends, then says how that head ended: Final, Interim, Move or Refused.
 * feed drives it line by line, and status() and length() are read once it stops. fromSecure says
 * whether the request went over https, which decides whether a move to http is refused.
 */
#include "platform/httpclient.h"

#include <gtest/gtest.h>

namespace {

using Step = platform::AnswerHead::Step;

// What feed ends with: the last step, plus the status and Content-Length read so far; a length of
// -1 means none was taken.
struct Fed {
    Step last;
    int status;
    qint64 length;
};

Fed feed(const QByteArray& head, bool fromSecure) {
    platform::AnswerHead h;
    Step last = Step::More;
    // Splitting at '\n' removes it, so each line keeps its CR, and the blank line that ends a head
    // arrives as a lone CR rather than empty. Only the empty piece after the final '\n' is
    // skipped.
    for (const QByteArray& line : head.split('\n')) {
        if (line.isEmpty())
            continue;
        // The '\n' that the split removed is put back, so takeLine sees each line as it arrived.
        last = h.takeLine(line + '\n', fromSecure);
        // Feeding stops at the first step other than More, so lines after a head that has ended
        // are never seen.
        if (last != Step::More)
            break;
    }
    return {last, h.status(), h.length()};
}

} // namespace

// The head of each answer as libcurl hands it over: interim heads and moves are passed over, the
// final one read; lengths that disagree or are no number, a move from https to http, and heads
// past their bound are refused.
TEST(AnswerHead, EachHeadEndsAsItMust) {
    struct Case {
        const char* what;
        QByteArray head;
        bool fromSecure;
        Fed expected;
    };
    // A refused head still reports what was read before the refusal: with lengths 4 and 5 the
    // length stays 4, while a length of 4x leaves -1.
    const Case cases[] = {
        {"a final head", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", false, {Step::Final, 200, 12}},
        {"no length", "HTTP/1.0 500 Oops\r\nX-A: b\r\n\r\n", false, {Step::Final, 500, -1}},
        {"an interim head", "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n", false, {Step::Interim, 103, -1}},
        {"a change of protocol never asked for", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", false,
         {Step::Refused, 101, -1}},
        {"lengths that agree", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\ncontent-length: 4\r\n\r\n", false,
         {Step::Final, 200, 4}},
        {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\n", false,
         {Step::Refused, 200, 4}},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 4x\r\n\r\n", false, {Step::Refused, 200, -1}},
        {"a move", "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", false, {Step::Move, 302, -1}},
        {"a move from https to https", "HTTP/1.1 301 Moved\r\nLocation: https://b.test/\r\n\r\n", true,
         {Step::Move, 301, -1}},
        {"a move from https to http", "HTTP/1.1 301 Moved\r\nLocation: HTTP://b.test/\r\n\r\n", true,
         {Step::Refused, 301, -1}},
        {"a move from http to http", "HTTP/1.1 301 Moved\r\nLocation: http://b.test/\r\n\r\n", false,
         {Step::Move, 301, -1}},
        // libcurl skips any white space before the address, and follows what it finds.
        {"to http behind a vertical tab", "HTTP/1.1 302 Found\r\nLocation: \vhttp://b.test/\r\n\r\n", true,
         {Step::Refused, 302, -1}},
        {"to http behind a form feed", "HTTP/1.1 302 Found\r\nLocation:\fhttp://b.test/\r\n\r\n", true,
         {Step::Refused, 302, -1}},
        {"to http behind a CR", "HTTP/1.1 302 Found\r\nLocation: \rhttp://b.test/\r\n\r\n", true,
         {Step::Refused, 302, -1}},
        {"to http behind blanks of every kind", "HTTP/1.1 307 Temp\r\nLocation:\t \v\f\r hTtP://b.test/\r\n\r\n",
         true, {Step::Refused, 307, -1}},
        {"to https behind a vertical tab", "HTTP/1.1 302 Found\r\nLocation: \vhttps://b.test/\r\n\r\n", true,
         {Step::Move, 302, -1}},
        {"a 3xx naming nowhere", "HTTP/1.1 300 Choices\r\nContent-Length: 2\r\n\r\n", false, {Step::Final, 300, 2}},
    };
    for (const Case& c : cases) {
        const Fed got = feed(c.head, c.fromSecure);
        EXPECT_EQ(got.last, c.expected.last) << c.what;
        EXPECT_EQ(got.status, c.expected.status) << c.what;
        EXPECT_EQ(got.length, c.expected.length) << c.what;
    }
}

TEST(AnswerHead, HeadsPastTheirBoundAreRefused) {
    platform::AnswerHead h;
    Step last = Step::More;
    // The loop also stops at ten times the bound, so a head that is never refused fails the test
    // instead of running forever.
    qsizetype fed = 0;
    // Interim heads without end, as a flooding server sends them.
    while (last != Step::Refused && fed < 10 * platform::AnswerHead::kMaxHeadBytes) {
        // Each 100 Continue head is an interim head of two lines, and fed sums the bytes of every
        // head sent so far.
        for (const QByteArray& line : {QByteArray("HTTP/1.1 100 Continue\r\n"), QByteArray("\r\n")}) {
            last = h.takeLine(line, false);
            fed += line.size();
        }
    }
    EXPECT_EQ(last, Step::Refused);
    // The refusal must come no more than 64 bytes past kMaxHeadBytes, counting all the heads fed.
    EXPECT_LE(fed, platform::AnswerHead::kMaxHeadBytes + 64);
}
