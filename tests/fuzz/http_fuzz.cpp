// The checks the program makes of each answer head, a line at a time as libcurl hands the lines
// over: every byte of a head comes from a data server, a configuration host or a stranger on the
// network.
#include "tests/fuzz/fuzztarget.h"

#include "platform/contentcoding.h"
#include "platform/httpclient.h"

#include <algorithm>
#include <iterator>

namespace {

struct Reading {
    platform::AnswerHead::Step last = platform::AnswerHead::Step::More;
    int status = 0;
    qint64 length = -1;
    qsizetype fed = 0;
};

Reading readHead(QByteArrayView data, bool fromSecure) {
    using Step = platform::AnswerHead::Step;
    platform::AnswerHead head;
    Reading r;
    while (!data.isEmpty()) {
        const qsizetype eol = data.indexOf('\n');
        const QByteArrayView line = eol < 0 ? data : data.first(eol + 1);
        data = data.sliced(line.size());
        r.fed += line.size();
        r.last = head.takeLine(line, fromSecure);
        if (r.last == Step::Refused || r.last == Step::Final)
            break;
    }
    r.status = head.status();
    r.length = head.length();
    return r;
}

} // namespace

BRELTO_FUZZ_TARGET(httphead) {
    using Step = platform::AnswerHead::Step;
    for (const bool secure : {false, true}) {
        const Reading r = readHead(data, secure);
        if (r.last == Step::Final) {
            fuzz::check(r.status >= 200 || r.status < 100, "a final head is never an interim one");
            fuzz::check(r.length >= -1, "an announced length is a length or none");
        }
        fuzz::check(r.last == Step::Refused || r.fed <= platform::AnswerHead::kMaxHeadBytes,
                    "heads past their bound are refused");
    }
    // Only a move can tell a secure request from a plain one.
    const Reading plain = readHead(data, false);
    const Reading secure = readHead(data, true);
    fuzz::check(plain.last == secure.last || plain.last == Step::Move,
                "a head reads alike from http and https unless it moves");
}

namespace {

// What a decoder makes of `body` fed in pieces of `piece` bytes and drained `budget` bytes at a
// time, as a transfer does across turns.
struct Decoded {
    QByteArray out;
    bool known = false;
    bool failed = false;
    bool ended = false;
};

Decoded decode(QByteArrayView codings, QByteArrayView body, qsizetype piece, qsizetype budget) {
    platform::ContentDecoder decoder;
    Decoded d;
    d.known = decoder.setCodings(codings, {});
    if (!d.known)
        return d;
    const auto take = [&d](QByteArrayView p) {
        d.out.append(p.data(), p.size());
        return d.out.size() <= 8 * 1024 * 1024; // a bomb is refused, as the callers refuse it
    };
    for (qsizetype at = 0; at < body.size() && !d.failed; at += piece) {
        decoder.feed(body.sliced(at, std::min(piece, body.size() - at)));
        platform::ContentDecoder::Status s = platform::ContentDecoder::Status::Budget;
        while (s == platform::ContentDecoder::Status::Budget)
            s = decoder.drain(budget, take);
        d.failed = s == platform::ContentDecoder::Status::Failed;
    }
    d.ended = decoder.ended();
    return d;
}

} // namespace

// A body's content codings undone as its bytes come: whatever the pieces it arrives in and the
// share of each turn, it decodes to the same bytes, fails alike, and counts as whole alike.
BRELTO_FUZZ_TARGET(contentcoding) {
    if (data.size() < 3)
        return;
    static const QByteArrayView kCodings[] = {"gzip", "deflate", "deflate, gzip", "gzip, gzip", "x-gzip", "identity, gzip"};
    const QByteArrayView codings = kCodings[static_cast<uchar>(data[0]) % std::size(kCodings)];
    const qsizetype piece = 1 + static_cast<uchar>(data[1]) % 97;
    const qsizetype budget = 1 + static_cast<qsizetype>(static_cast<uchar>(data[2])) * 257;
    const QByteArrayView body = data.sliced(3);
    const Decoded whole = decode(codings, body, std::max<qsizetype>(body.size(), 1), 64 * 1024 * 1024);
    const Decoded pieces = decode(codings, body, piece, budget);
    fuzz::check(whole.known && pieces.known, "every listed coding is one the program undoes");
    fuzz::check(whole.failed == pieces.failed, "pieces fail as the whole does");
    if (!whole.failed) {
        fuzz::check(whole.out == pieces.out, "pieces decode to the whole's bytes");
        fuzz::check(whole.ended == pieces.ended, "pieces end as the whole does");
    }
    fuzz::check(!(whole.ended && whole.failed), "a failed body never counts as whole");
    // Once every stream ended, a byte that is neither padding nor the start of a gzip member is
    // data the body does not hold.
    if (whole.ended && !whole.failed && !body.isEmpty()) {
        const QByteArray more = body.toByteArray() + 'x';
        fuzz::check(decode(codings, more, piece, budget).failed, "data after the end fails the body");
    }
}
