#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace platform {

// The waits of a session. A log-in's session (from the main window's load to the log-out) ends at
// once, whatever it is waiting for: each wait it has in progress returns as ended, and code that
// goes on after such a wait must do nothing more in the session's name. Which waits a log-out
// ends, and how each waiting caller learns it:
//   waitForSignal          returns false; the HTTP helper's requests (GetHttpText "", DownFile
//                          false) are abandoned with it, their answers never read
//   a modal Form (showForm) returns with the form hidden
//   execOwned, messageBox  the box closes unanswered: messageBox gives the answer of a closed box
//   waitForOwner           returns false: the modal window it waited to show is never shown
// Every wait begun by the ended session's code before it is back in the event loop (it carries the
// ended session) returns at once in the same way, and no window of the program opens meanwhile
// (showForm, the boxes), so ended code can send, show or ask nothing more. Callers learn that it
// was the log-out, not a failure, from waitSessionEnded(the session they began in).
using WaitSession = quint64;

// Opens a new session: waits begun from now on carry it, until it ends.
WaitSession beginWaitSession();
// Ends `session`: its waits in progress are left at once. The code above them carries the ended
// session until the stack is back in the event loop with no wait open (whenNoWaits work asked
// after this runs there, with no session current); a session no longer current is only marked.
void endWaitSession(WaitSession session);
// The session that waits begun now carry; 0 outside any session.
[[nodiscard]] WaitSession currentWaitSession();
// True once `session` (not 0) has ended.
[[nodiscard]] bool waitSessionEnded(WaitSession session);
// A wait begun now returns at once: the program is ending, or the code running now is of an ended
// session.
[[nodiscard]] bool waitsRefused();

// A nested wait of the program (a request, a modal box, a form shown modally) in progress, for
// its scope. Code further down the stack of such a wait goes on after it with the objects it had
// before it; whatever would delete them (a log-out unloading its window, say) must wait for
// these scopes to end. The scope carries the current session: when that ends, `loop` is left and
// ended() turns true (at once for a scope begun in an ended session, before its loop runs).
class WaitScope {
public:
    explicit WaitScope(QEventLoop* loop = nullptr);
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    [[nodiscard]] bool ended() const { return m_ended; }

private:
    friend void endWaitSession(WaitSession session);
    WaitSession m_session;
    QEventLoop* m_loop;
    bool m_ended;
};
[[nodiscard]] int waitsInProgress();
// Runs `fn` from the event loop once no WaitScope is open; dropped when `context` is deleted
// first. Each call runs once, in the order asked.
void whenNoWaits(QObject* context, std::function<void()> fn);

// The program's end: every event loop running now is left, and from then on every wait returns
// at once and the main loop is not entered, so an end asked for before the main loop began (the
// start window closes during its start-up) is not lost. It lasts until runMainLoop returns.
void endEventLoops(int code = 0);
[[nodiscard]] bool programEnding();

// The application's main loop; the code the program ends with. Returns at once when the program
// ended before the loop began.
int runMainLoop();

// Waits for `signal` of `sender` while the event loop keeps timers, sockets and input running;
// true when the signal came before `timeoutMs` passed. False at once, or as soon as the program
// or the wait's session ends. Callers must tolerate being re-entered from an event handled during
// the wait.
template <typename Sender, typename Signal>
bool waitForSignal(const Sender* sender, Signal signal, int timeoutMs) {
    if (programEnding())
        return false;
    QEventLoop loop;
    const WaitScope scope(&loop);
    if (scope.ended())
        return false;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs > 0 ? timeoutMs : 0);
    loop.exec();
    // A signal that came in the same turn as the session's end changes nothing.
    return fired && !scope.ended();
}

// A pause that keeps the event loop running; cut short when the program ends.
void pauseMs(int ms);

} // namespace platform
