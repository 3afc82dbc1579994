#pragma once

// Which of the mini window's moves are the user's. The window asks the window system for its
// moves and hears each back later, in order; the window manager adds moves of its own: it places
// a window it maps, and shifts it while it decides on its frame (a title bar given and taken away
// again moves the window by its height and back). Those are undone; the user's moves through the
// window manager (a drag with a modifier key) become the window's place. Window managers report
// such a drag differently: some as it goes, while the button is held; others once, after the
// button is up, with the pointer left where the user dropped the window.
//
// The rules, for a move heard back (pixels):
// 1. One the window asked for confirms it and every request before it: nothing to do.
// 2. One at the window's place: nothing to do.
// 3. One elsewhere, once the window has settled after being mapped, that the user made: while a
//    pointer button is held, or with the pointer on the window at its new place and to a place
//    the window manager had not put it at since it was mapped. The window adopts it.
// 4. Any other: the window manager's, and the window goes back to its place; at most three
//    times for one place, after which the window manager holds it there and the window adopts it
//    rather than fight.
// A window is settled once, after it was mapped, a move is heard at its place with no button
// held, or the pointer comes over it with no button held (the user is at it: a drag through the
// window manager starts so); a button held as it maps (the click that showed it) is not a drag.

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
    // The pointer came over the window, or moved on it.
    void pointerOver(bool buttonHeld);
    // A move heard back: where the window is now, where its place is, whether a pointer button is
    // held, and whether the pointer lies on the window where it is now.
    Verdict reported(QPoint at, QPoint place, bool buttonHeld, bool pointerOnWindow = false);

private:
    [[nodiscard]] bool seenSinceMapped(QPoint at) const;
    void remember(QPoint at);

    static constexpr int kMaxRestores = 3;
    static constexpr std::size_t kMaxPending = 64;
    std::deque<QPoint> m_pending;
    // The places the window manager put the window at since it was mapped, the latest last.
    std::deque<QPoint> m_seen;
    bool m_mapping = false;
    QPoint m_target;
    int m_restores = 0;
};

} // namespace mini
