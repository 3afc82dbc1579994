#pragma once

// Where the mini quote window stands. One model answers every road that places it: opening,
// docking at an edge and sliding back out, growing and shrinking with its caption and list, the
// boss key, a log-out and a new log-in, a change of screens. The window asks it and applies the
// answer; nothing else moves the window. All lengths are twips.
//
// The rules:
// 1. The desktop is one or more screens, each with a work area (the screen less its taskbars).
//    The window lies on the screen that holds the most of it; on none, on the nearest one.
// 2. Only the desktop's outer edges dock: the right edge of a screen with no screen beyond it to
//    the right, the top edge of a screen with none above it. Docking puts the window behind that
//    edge with a 45-twip sliver left on the screen: the left side of a window docked at the right,
//    the bottom of one docked at the top. It docks at the right when its right edge comes within
//    90 twips of an outer right edge (or beyond), else at the top when its top comes within 90
//    twips of an outer top edge (or above). The left and bottom edges never dock; with docking
//    switched off nothing docks.
// 3. A docked window keeps its sliver at its edge whatever its size becomes.
// 4. The place the user leaves the window at (a drop, a slide out of the dock, the opening)
//    stands, with the size the window had then. A window grown beyond that size moves in only as
//    far as it must to stay inside the work area of its screen (never past the work area's left
//    or top edge unless it stood there); shrunk again, it is back where the user left it. A size
//    that does not grow never moves it: a window dropped over the taskbar stays there.
// 5. Hidden and shown again (the boss key, a log-out and log-in), it is where it was.
// 6. Opening at a remembered place: there, moved only as far as it must to lie wholly on its
//    screen (a place behind an edge comes back flush with that edge and docks again at the first
//    look at the pointer). Without a remembered place: at the bottom right of the first screen's
//    work area, a gap from its right edge.
// 7. A change of screens: a docked window docks again at its edge of the screen it now lies on
//    when that edge still docks, else it comes out flush with it; a window on no screen's work
//    area any more is moved wholly onto the nearest screen; any other stays.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace mini {

// A rectangle by its edges; right and bottom lie just outside it.
struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

struct Screen {
    Area full;
    Area work;
    friend bool operator==(const Screen&, const Screen&) = default;
};

// The desktop's screens, the first screen first.
using Desktop = std::vector<Screen>;

enum class DockEdge { None, Right, Top };

class Placement {
public:
    static constexpr int kNear = 90;
    static constexpr int kSliver = 45;

    // The screens now; a change places the window again (rule 7).
    void setDesktop(Desktop desktop);
    [[nodiscard]] const Desktop& desktop() const { return m_desktop; }

    [[nodiscard]] QPoint at() const { return m_at; }
    [[nodiscard]] QSize size() const { return m_size; }
    [[nodiscard]] DockEdge edge() const { return m_edge; }
    [[nodiscard]] bool Ishide() const { return m_edge != DockEdge::None; }
    // The watching timer: it runs from the opening and after every slide out of the dock, and
    // stops at the first look that finds the pointer outside.
    [[nodiscard]] bool watching() const { return m_watching; }
    // The place the user left the window at, and its size then.
    [[nodiscard]] QPoint userPlace() const { return m_userAt; }

    // The window as it is before anything placed it (its first size and where it stands).
    void start(QPoint at, QSize size);
    // Opens at the remembered place, or without one at the first screen's corner `cornerGap` from
    // its work area's right edge; watching afterwards (rule 6).
    void open(std::optional<QPoint> remembered, int cornerGap);
    // The user (a drag, the window manager on the user's behalf) put the window at `at`.
    void userMove(QPoint at);
    // The caption or the list changed the window's size (rules 3 and 4).
    void resize(QSize size);

    // Docks at an outer edge the window touches (rule 2).
    void HideMe(bool noEdgeHide);
    // Brings a docked window (or one lying behind an outer edge) back flush with the edge;
    // watching again.
    void ShowMe();
    // One look at the pointer, in pixels as the desktop has them, against the window's rectangle
    // (a pointer on its edges is inside): a pointer outside stops the watch and tries to dock.
    void tick(const QRect& windowPixels, const QPoint& cursor, bool noEdgeHide);
    // Watching starts again without moving (a window just shown at its place).
    void watch() { m_watching = true; }

private:
    [[nodiscard]] int screenOf(QPoint at, QSize size) const;
    [[nodiscard]] const Screen& screen(int index) const;
    [[nodiscard]] bool outerRight(int index) const;
    [[nodiscard]] bool outerTop(int index) const;
    void placeByRules();
    void userLeftItHere();

    Desktop m_desktop;
    QPoint m_at;
    QSize m_size;
    QPoint m_userAt;
    QSize m_userSize;
    DockEdge m_edge = DockEdge::None;
    int m_edgeAt = 0; // the x of the right edge or the y of the top edge it is docked at
    bool m_watching = true;
};

} // namespace mini
