/*
 * Tells apart the move reports the window system sends back. requested queues each place the form
 * sets, and mapped clears everything when the window maps. pointerOver ends the mapping phase once
 * the pointer crosses the window with no button held. reported then matches each report against
 * the queue and the placement, and answers with Nothing, Restore or Adopt.
 */
#include "companions/minimoves.h"

#include <algorithm>

namespace mini {

void MoveReports::requested(QPoint at) {
    if (at != m_target) {
        m_target = at;
        m_restores = 0;
    }
    m_pending.push_back(at);
    // Only the newest kMaxPending requests are kept; the oldest are dropped first.
    while (m_pending.size() > kMaxPending)
        m_pending.pop_front();
}

void MoveReports::mapped() {
    m_pending.clear();
    m_seen.clear();
    m_mapping = true;
    m_restores = 0;
}

void MoveReports::pointerOver(bool buttonHeld) {
    if (!buttonHeld)
        m_mapping = false;
}

bool MoveReports::seenSinceMapped(QPoint at) const { return std::find(m_seen.begin(), m_seen.end(), at) != m_seen.end(); }

void MoveReports::remember(QPoint at) {
    if (seenSinceMapped(at))
        return;
    m_seen.push_back(at);
    while (m_seen.size() > kMaxPending)
        m_seen.pop_front();
}

MoveReports::Verdict MoveReports::reported(QPoint at, QPoint place, bool buttonHeld, bool pointerOnWindow) {
    const auto confirmed = std::find(m_pending.begin(), m_pending.end(), at);
    if (confirmed != m_pending.end()) {
        // Matching a queued request also drops every older one, since those moves were already
        // passed.
        m_pending.erase(m_pending.begin(), confirmed + 1);
        if (at == place && !buttonHeld)
            m_mapping = false;
        return Verdict::Nothing;
    }
    if (at == place) {
        if (!buttonHeld)
            m_mapping = false;
        return Verdict::Nothing;
    }
    // A drop reported after the button is up leaves the pointer on the window; a window manager
    // that holds the window elsewhere puts it back where it had it before.
    const bool usersDrag = buttonHeld || (pointerOnWindow && !seenSinceMapped(at));
    if (usersDrag && !m_mapping) {
        m_pending.clear();
        return Verdict::Adopt;
    }
    remember(at);
    // A new placement target gets a fresh count of put-backs.
    if (place != m_target) {
        m_target = place;
        m_restores = 0;
    }
    if (m_restores < kMaxRestores) {
        ++m_restores;
        return Verdict::Restore;
    }
    // After kMaxRestores put-backs for the same target, the window manager's place is adopted.
    m_pending.clear();
    return Verdict::Adopt;
}

} // namespace mini
