/*
 * Keeps the mini window's place in twips as one model: each entry point sets m_at, m_size and the
 * dock edge, and most end in userLeftItHere, so the stored user place and size follow the last
 * place the user or a dock move settled on. resize is the exception: it recomputes from that
 * stored place through placeByRules, which is why a window shrunk back returns to it. Screens are
 * chosen by largest overlap, else by nearest centre. An empty desktop is answered by the fallback
 * screen.
 */
#include "companions/miniplace.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace mini {

namespace {

// Where a window `size` long at `at` stands once it has grown from `was`: where it is, unless it
// grew past `hi`; then as far in as it must, no further than `lo` unless it stood beyond it.
int grown(int at, int was, int size, int lo, int hi) {
    // Nothing moves unless the window grew and its far end now passes hi. Example: at 100, was
    // 200, size 400, lo 0, hi 350 gives max(-50, 0) = 0, stopped at lo; with at -20 it gives
    // max(-50, -20) = -20, so a window already past lo is not pushed further out.
    if (size <= was || at + size <= hi)
        return at;
    return std::max(hi - size, std::min(at, lo));
}

// `at` moved only as far as a window `size` long must to lie within [lo, hi); at lo when it is
// longer than that.
int within(int at, int size, int lo, int hi) { return std::max(lo, std::min(at, hi - size)); }

// Length of the shared part of the half-open spans [a0, a1) and [b0, b1); 0 when they only touch
// or lie apart, e.g. [0, 100) and [100, 200) give 0.
int overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }

// Distance from a point to an area, along both axes added.
long long distance(QPoint p, const Area& a) {
    // Right and bottom lie outside the area, so a point at x == right is already one away: left 0,
    // right 100 and x 100 give dx 1.
    const long long dx = p.x() < a.left ? a.left - p.x() : p.x() >= a.right ? p.x() - a.right + 1 : 0;
    const long long dy = p.y() < a.top ? a.top - p.y() : p.y() >= a.bottom ? p.y() - a.bottom + 1 : 0;
    return dx + dy;
}

// A desktop without screens (no display) is taken as one screen of 1024 x 768 pixels.
const Screen& fallbackScreen() {
    static const Screen s{{0, 0, 1024 * 15, 768 * 15}, {0, 0, 1024 * 15, 768 * 15}};
    return s;
}

} // namespace

// Any index outside the desktop, including the -1 that screenOf returns for an empty desktop,
// falls to the fallback screen, so callers never index out of range.
const Screen& Placement::screen(int index) const {
    return index >= 0 && index < static_cast<int>(m_desktop.size()) ? m_desktop[static_cast<size_t>(index)]
                                                                     : fallbackScreen();
}

int Placement::screenOf(QPoint at, QSize size) const {
    if (m_desktop.empty())
        return -1;
    // bestArea starts below zero so screen 0 is taken even with no overlap; the strict comparison
    // keeps the earlier screen on a tie.
    int best = 0;
    long long bestArea = -1;
    for (int i = 0; i < static_cast<int>(m_desktop.size()); ++i) {
        const Area& a = m_desktop[static_cast<size_t>(i)].full;
        const long long area = static_cast<long long>(overlap(at.x(), at.x() + size.width(), a.left, a.right)) *
                               overlap(at.y(), at.y() + size.height(), a.top, a.bottom);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    // Only a real overlap decides; a window on no screen goes to the screen nearest its centre,
    // again the earliest on a tie.
    if (bestArea > 0)
        return best;
    const QPoint centre(at.x() + size.width() / 2, at.y() + size.height() / 2);
    long long nearest = std::numeric_limits<long long>::max();
    for (int i = 0; i < static_cast<int>(m_desktop.size()); ++i) {
        const long long d = distance(centre, m_desktop[static_cast<size_t>(i)].full);
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return best;
}

bool Placement::outerRight(int index) const {
    const Area& s = screen(index).full;
    // A screen's right edge is outer when no screen starts at or beyond it while sharing some of
    // its height; with an empty desktop there is nothing to find, so the fallback screen's edges
    // count as outer.
    return std::none_of(m_desktop.begin(), m_desktop.end(), [&s](const Screen& o) {
        return o.full.left >= s.right && overlap(o.full.top, o.full.bottom, s.top, s.bottom) > 0;
    });
}

bool Placement::outerTop(int index) const {
    const Area& s = screen(index).full;
    return std::none_of(m_desktop.begin(), m_desktop.end(), [&s](const Screen& o) {
        return o.full.bottom <= s.top && overlap(o.full.left, o.full.right, s.left, s.right) > 0;
    });
}

// Records the current place and size as the user's; placeByRules measures every later resize from
// these. resize does not call it, so a shrink returns to the recorded place.
void Placement::userLeftItHere() {
    m_userAt = m_at;
    m_userSize = m_size;
}

void Placement::start(QPoint at, QSize size) {
    m_at = at;
    m_size = size;
    m_edge = DockEdge::None;
    userLeftItHere();
}

void Placement::placeByRules() {
    // The screen is chosen from the user's place and size, not the current ones, so growth and
    // shrinkage are judged against the same work area.
    const Area& work = screen(screenOf(m_userAt, m_userSize)).work;
    const int left = grown(m_userAt.x(), m_userSize.width(), m_size.width(), work.left, work.right);
    const int top = grown(m_userAt.y(), m_userSize.height(), m_size.height(), work.top, work.bottom);
    switch (m_edge) {
    case DockEdge::None:
        m_at = {left, top};
        break;
    // Docked, the docked axis ignores size: a right-docked x keeps kSliver on screen, and a
    // top-docked y keeps the bottom kSliver, e.g. edge 0 and height 600 give y -555.
    case DockEdge::Right:
        m_at = {m_edgeAt - kSliver, top};
        break;
    case DockEdge::Top:
        m_at = {left, m_edgeAt + kSliver - m_size.height()};
        break;
    }
}

void Placement::resize(QSize size) {
    m_size = size;
    placeByRules();
}

void Placement::userMove(QPoint at) {
    m_at = at;
    m_edge = DockEdge::None;
    userLeftItHere();
}

void Placement::open(std::optional<QPoint> remembered, int cornerGap) {
    m_edge = DockEdge::None;
    // A remembered place is pulled wholly onto the full area, not the work area, of the screen it
    // overlaps most.
    if (remembered) {
        const Area& full = screen(screenOf(*remembered, m_size)).full;
        m_at = {within(remembered->x(), m_size.width(), full.left, full.right),
                within(remembered->y(), m_size.height(), full.top, full.bottom)};
    } else {
        const Area& work = screen(0).work;
        m_at = {work.right - m_size.width() - cornerGap, work.bottom - m_size.height()};
    }
    userLeftItHere();
    // ShowMe finishes the opening: a right end within kNear of an outer right edge comes out
    // flush, a top above an outer top edge comes down to it, and watching starts.
    ShowMe();
}

void Placement::HideMe(bool noEdgeHide) {
    // With docking off nothing changes, not even the watch flag that tick has already cleared.
    if (noEdgeHide)
        return;
    const int index = screenOf(m_at, m_size);
    const Area& full = screen(index).full;
    // Right is tried first, so a window near both an outer right and an outer top edge docks at
    // the right. Example: screen right 19200, width 3000, x 16150 ends at 19150, within 90, so x
    // becomes 19155.
    if (outerRight(index) && m_at.x() + m_size.width() >= full.right - kNear) {
        m_edge = DockEdge::Right;
        m_edgeAt = full.right;
        m_at.setX(full.right - kSliver);
    } else if (outerTop(index) && m_at.y() <= full.top + kNear) {
        m_edge = DockEdge::Top;
        m_edgeAt = full.top;
        m_at.setY(full.top + kSliver - m_size.height());
    } else {
        return;
    }
    // Docking clears the watch for callers other than tick too, and records the docked place as
    // the user's.
    m_watching = false;
    userLeftItHere();
}

void Placement::ShowMe() {
    // A docked window slides out flush with the edge it was docked at, whatever size it has now.
    if (m_edge == DockEdge::Right) {
        m_at.setX(m_edgeAt - m_size.width());
    } else if (m_edge == DockEdge::Top) {
        m_at.setY(m_edgeAt);
    } else {
        // An undocked window lying past an outer edge is brought flush the same way; at the right
        // this also pulls out any right end lying within kNear inside the edge.
        const int index = screenOf(m_at, m_size);
        const Area& full = screen(index).full;
        if (outerRight(index) && m_at.x() + m_size.width() > full.right - kNear)
            m_at.setX(full.right - m_size.width());
        else if (outerTop(index) && m_at.y() < full.top)
            m_at.setY(full.top);
    }
    m_edge = DockEdge::None;
    m_watching = true;
    userLeftItHere();
}

void Placement::tick(const QRect& windowPixels, const QPoint& cursor, bool noEdgeHide) {
    if (!m_watching)
        return;
    // QRect's right and bottom are one short of left + width; the rectangle's coordinates are
    // left + width and top + height, and a pointer on them is still inside.
    const int right = windowPixels.x() + windowPixels.width();
    const int bottom = windowPixels.y() + windowPixels.height();
    // One step past any of the four inclusive bounds ends the watch and tries to dock.
    if (cursor.x() < windowPixels.x() || cursor.x() > right || cursor.y() < windowPixels.y() ||
        cursor.y() > bottom) {
        m_watching = false;
        HideMe(noEdgeHide);
    }
}

void Placement::setDesktop(Desktop desktop) {
    // An unchanged desktop changes nothing.
    if (desktop == m_desktop)
        return;
    const bool first = m_desktop.empty();
    m_desktop = std::move(desktop);
    // The first desktop, and a desktop that empties, only replace the list; the window keeps its
    // place.
    if (first || m_desktop.empty())
        return;
    // A docked window belongs to the screen it slides out onto.
    QPoint shown = m_at;
    // The docked window is taken at its slid-out place so screenOf picks the screen it would show
    // on.
    if (m_edge == DockEdge::Right)
        shown.setX(m_edgeAt - m_size.width());
    else if (m_edge == DockEdge::Top)
        shown.setY(m_edgeAt);
    m_at = shown;
    const int index = screenOf(m_at, m_size);
    const Area& full = screen(index).full;
    const auto fitted = [&] {
        return QPoint(within(m_at.x(), m_size.width(), full.left, full.right),
                      within(m_at.y(), m_size.height(), full.top, full.bottom));
    };
    switch (m_edge) {
    case DockEdge::Right:
        // Flush with the chosen screen's right edge, its y fitted onto that screen; it docks again
        // only if that edge is still outer, else it stays out flush and watching starts.
        m_at = QPoint(full.right - m_size.width(), fitted().y());
        if (outerRight(index)) {
            m_edgeAt = full.right;
            m_at.setX(full.right - kSliver);
        } else {
            m_edge = DockEdge::None;
            m_watching = true;
        }
        break;
    case DockEdge::Top:
        m_at = QPoint(fitted().x(), full.top);
        if (outerTop(index)) {
            m_edgeAt = full.top;
            m_at.setY(full.top + kSliver - m_size.height());
        } else {
            m_edge = DockEdge::None;
            m_watching = true;
        }
        break;
    case DockEdge::None: {
        // Still reachable where it is: a sliver of it on some screen's work area.
        const bool reachable = std::any_of(m_desktop.begin(), m_desktop.end(), [this](const Screen& s) {
            // Reachable needs a single screen's work area sharing at least kSliver on both axes;
            // otherwise the window is fitted wholly onto the screen screenOf chose, the nearest
            // when it overlaps none.
            return overlap(m_at.x(), m_at.x() + m_size.width(), s.work.left, s.work.right) >= kSliver &&
                   overlap(m_at.y(), m_at.y() + m_size.height(), s.work.top, s.work.bottom) >= kSliver;
        });
        if (!reachable)
            m_at = fitted();
        break;
    }
    }
    userLeftItHere();
}

} // namespace mini
