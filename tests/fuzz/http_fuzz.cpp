// The checks the program makes of each answer head, a line at a time as libcurl hands the lines
// over: every byte of a head comes from a data server, a configuration host or a stranger on the
// network.
#include "tests/fuzz/fuzztarget.h"

#include "platform/httpclient.h"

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
