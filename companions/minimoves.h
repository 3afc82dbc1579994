#pragma once

// Which of the mini window's moves are the user's. The window asks the window system for its
// moves and hears each back later, in order; the window manager adds moves of its own: it places
// a window it maps, and shifts it while it decides on its frame (a title bar given and taken away
// again moves the window by its height and back). Those are undone; the user's moves through the
// window manager (a drag with a modifier key, which holds the pointer) become the window's place.
//
// The rules, for a move heard back (pixels):
// 1. One the window asked for confirms it and every request before it: nothing to do.
// 2. One at the window's place: nothing to do.
// 3. One elsewhere while a pointer button is held, once the window has settled after being
//    mapped: the user's move, which the window adopts.
// 4. Any other: the window manager's, and the window goes back to its place; at most three
//    times for one place, after which the window manager holds it there and the window adopts it
//    rather than fight.
// A window is settled once, after it was mapped, a move is heard at its place with no button
// held; a button held as it maps (the click that showed it) is not a drag.

#include <QPoint>

#include <deque>

namespace mini {

class MoveReports {
public:
    enum class Verdict { Nothing, Restore, Adopt };

    // The window asks to go to `at`.
    void requested(QPoint at);
    // The window is about to be mapped; what it asked before is heard back no more.
    void mapped();
    // A move heard back: where the window is now, where its place is, and whether a pointer
    // button is held.
    Verdict reported(QPoint at, QPoint place, bool buttonHeld);


private:
    static constexpr int kMaxRestores = 3;
    static constexpr std::size_t kMaxPending = 64;
    std::deque<QPoint> m_pending;
    bool m_mapping = false;
    QPoint m_target;
    int m_restores = 0;
};

} // namespace mini
