#include "platform/eventwait.h"

#include "platform/boundary.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

struct Ending {
    bool requested = false;
    int code = 0;
};

Ending& ending() {
    static Ending e;
    return e;
}

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> fn;
};

struct Waits {
    int open = 0;
    bool posted = false;
    std::vector<Deferred> deferred;
    // The scopes open now, innermost last.
    std::vector<WaitScope*> scopes;
    WaitSession current = 0;
    WaitSession lastBegun = 0;
    // Sessions follow one another: every session up to this one has ended.
    WaitSession lastEnded = 0;
};

Waits& waits() {
    static Waits w;
    return w;
}

void runDeferred();

// Posted rather than run at the end of a scope: the code after the wait still runs with its
// objects, and the deferred work comes once the stack is back in the event loop.
void postDeferred() {
    Waits& w = waits();
    if (w.posted || w.deferred.empty() || QCoreApplication::instance() == nullptr)
        return;
    w.posted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { runDeferred(); });
}

void runDeferred() {
    Waits& w = waits();
    w.posted = false;
    // A wait that began before this ran takes it with it: its scope's end posts again.
    if (w.open > 0)
        return;
    std::vector<Deferred> now;
    now.swap(w.deferred);
    // A wait one of them begins has ended again when it returns: scopes nest on the stack.
    for (Deferred& d : now)
        if (d.context && d.fn)
            guarded("whenNoWaits", d.fn);
}

} // namespace

WaitScope::WaitScope(QEventLoop* loop)
    : m_session(waits().current), m_loop(loop), m_ended(waitSessionEnded(m_session)) {
    ++waits().open;
    waits().scopes.push_back(this);
}

WaitScope::~WaitScope() {
    Waits& w = waits();
    std::erase(w.scopes, this);
    if (--w.open == 0)
        postDeferred();
}

WaitSession beginWaitSession() {
    Waits& w = waits();
    w.current = ++w.lastBegun;
    return w.current;
}

void endWaitSession(WaitSession session) {
    Waits& w = waits();
    if (session == 0 || waitSessionEnded(session))
        return;
    w.lastEnded = std::max(w.lastEnded, session);
    for (WaitScope* scope : w.scopes)
        if (scope->m_session != 0 && scope->m_session <= session) {
            scope->m_ended = true;
            if (scope->m_loop != nullptr)
                scope->m_loop->quit();
        }
    if (w.current != session)
        return;
    // The ended session's code unwinds with it; once the stack is back in the event loop none of
    // it runs any more, and what comes next (the log-out's own request) is no session's.
    QObject* app = QCoreApplication::instance();
    if (app == nullptr) {
        w.current = 0;
        return;
    }
    whenNoWaits(app, [session] {
        if (waits().current == session)
            waits().current = 0;
    });
}

WaitSession currentWaitSession() { return waits().current; }

bool waitSessionEnded(WaitSession session) { return session != 0 && session <= waits().lastEnded; }

bool waitsRefused() { return programEnding() || waitSessionEnded(waits().current); }

int waitsInProgress() { return waits().open; }

void whenNoWaits(QObject* context, std::function<void()> fn) {
    waits().deferred.push_back({context, std::move(fn)});
    if (waits().open == 0)
        postDeferred();
}

void endEventLoops(int code) {
    if (!ending().requested)
        ending() = {true, code};
    // Leaves every loop now running, the nested ones included, and makes Qt refuse to start new
    // ones. Before the main loop has run this alone is lost (exec() clears it), hence the flag.
    QCoreApplication::exit(code);
}

bool programEnding() { return ending().requested; }

int runMainLoop() {
    const int code = ending().requested ? ending().code : QCoreApplication::exec();
    ending() = {};
    return code;
}

void pauseMs(int ms) {
    if (programEnding())
        return;
    QEventLoop loop;
    QTimer::singleShot(ms > 0 ? ms : 0, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace platform
