// The HTTP answer reader: every byte a data server, the configuration host or a stranger on the
// network sends reaches it before anything else reads it.
#include "tests/fuzz/fuzztarget.h"

#include "platform/httptransport.h"

namespace {

struct Reading {
    platform::HttpAnswerReader::State state;
    int status = 0;
    QByteArray body;
};

// The answer fed in pieces of `step` bytes (0: in one piece), then closed by the peer.
Reading readAnswer(QByteArrayView data, qsizetype step) {
    Reading r;
    platform::HttpAnswerReader reader([](const platform::HttpAnswerReader&) { return true; },
                                      [&r](QByteArrayView piece) {
                                          r.body.append(piece);
                                          return true;
                                      });
    if (step == 0) {
        reader.feed(data);
    } else {
        for (qsizetype at = 0; at < data.size() && !reader.done(); at += step)
            reader.feed(data.sliced(at, qMin(step, data.size() - at)));
    }
    if (!reader.done())
        reader.closed();
    r.state = reader.state();
    r.status = reader.status();
    return r;
}

} // namespace

BRELTO_FUZZ_TARGET(httpanswer) {
    using State = platform::HttpAnswerReader::State;
    const Reading whole = readAnswer(data, 0);
    fuzz::check(whole.state == State::Complete || whole.state == State::Failed,
                "a closed connection leaves the answer complete or failed");
    // However the connection cuts the bytes up, the answer reads the same.
    for (const qsizetype step : {1, 7}) {
        const Reading pieces = readAnswer(data, step);
        fuzz::check(pieces.state == whole.state, "the answer's outcome does not depend on its pieces");
        if (whole.state == State::Complete) {
            fuzz::check(pieces.status == whole.status, "the status does not depend on the pieces");
            fuzz::check(pieces.body == whole.body, "the body does not depend on the pieces");
        }
    }
    if (whole.state == State::Complete)
        fuzz::check(whole.status < 100 || whole.status >= 200, "a complete answer ends on a final head, never an interim one");
}
