#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QRect>

class QWidget;

namespace platform {

// Keeps a shown top-level window out of the desktop's taskbar and pager (the EWMH request to the
// window manager); best called from the window's show event, before the window is mapped; a native
// window Qt makes again during that show is told right after it. Does nothing where the platform
// is not X11.
void skipTaskbar(QWidget* window);

// Keeps a window that has an owner (a parent widget) out of the taskbar and transient for its
// owner each time it is shown, so also after its native window was made again (a change of
// window flags does that). A window without owner is left alone. A top-most owned window is not
// transient on the window manager: window managers keep a transient window in its owner's layer,
// where other programs' windows cover it; above all others, it stays above its owner anyway.
void followOwner(QWidget* window);

// Puts a top-level window above all others, or back among them, without making its native window
// again now (the window manager would forget what it knew of it); Qt makes it again at the next
// show, whose show event gives the hints again (skipTaskbar, followOwner).
void setStaysOnTop(QWidget* window, bool onTop);

// Whether a pointer button is held down now, as the display server has it: also while another
// program (the window manager moving a window on the user's behalf) holds the pointer, which Qt
// does not hear of. Where the platform is not X11, the buttons Qt knows of.
[[nodiscard]] bool pointerButtonHeld();

// Keeps the window manager hearing a top-level window's title: a title changed as the window
// first appears, after it was asked to map but before the window manager has taken it on, is
// missed by some window managers (they read the title, then start listening); it is announced
// again once the window manager has taken the window on.
void announceTitle(QWidget* window);

// Whether the window manager holds the top-level window iconic (its WM_STATE) and out of sight
// (unmapped, or mapped and marked hidden, as some window managers keep a minimised window), which
// is how the desktop minimises a window; empty where the platform is not X11 or the window
// has no native window. Qt's minimised state can say otherwise for a while: shown again after it
// was minimised and withdrawn, a window may be reported minimised until the window manager has
// taken it on again.
[[nodiscard]] std::optional<bool> iconicOnDesktop(const QWidget* window);

// Whether the window manager holds the top-level window maximised (its _NET_WM_STATE); empty
// where the platform is not X11 or the window has no native window.
[[nodiscard]] std::optional<bool> maximisedOnDesktop(const QWidget* window);

// Whether the display server has the top-level window mapped (its own window, which the window
// manager maps and unmaps as it takes it on and lets it go); empty where the platform is not X11
// or the window has no native window.
[[nodiscard]] std::optional<bool> mappedOnDesktop(const QWidget* window);

// Watches a top-level window hidden and shown again in a row, as a window is to be mapped again
// after others: a window manager that had not yet taken it on from its first showing may let it
// go at the unmap and ignore the new map, and the window stays unmapped though shown. Once the
// window manager has had time, a window that `wanted` still puts on screen, but that stands
// unmapped and not iconic, is mapped again by `remap` (hidden and shown), up to `tries` times.
// Does nothing where the platform is not X11.
void remapIfLost(QWidget* window, std::function<bool()> wanted, std::function<void()> remap, int tries = 2);

// Where the display server has the top-level window's own area (its top-left corner on the
// desktop, whatever frame the window manager put round it), which Qt hears of only later; empty
// where the platform is not X11 or the window has no native window.
[[nodiscard]] std::optional<QPoint> placeOnDesktop(const QWidget* window);

// Keeps a top-level window's maximised state and restore size the desktop's, through every road
// out and back: a window manager that takes the maximised state away by deleting _NET_WM_STATE
// (an un-maximise, on some) goes unheard by Qt, which would go on calling the window maximised
// and miss the next maximise; and a window shown again after it was withdrawn (hidden) maps at the
// size it had while the desktop last held it un-maximised, so that the window manager keeps that
// as its restore size, maximised or not.
void keepDesktopState(QWidget* window);
// The same reading, now, for a shown window the user is about to take away (the boss key): its
// state and size on the desktop have settled, and the window is to come back as it stands.
void takeDesktopState(QWidget* window);
// The geometry a watched window has while the desktop holds it un-maximised (its client area);
// empty before it was first shown or where the platform is not X11.
[[nodiscard]] QRect restoreGeometry(const QWidget* window);
// Gives a watched window that is withdrawn (hidden) its restore geometry on the desktop before it
// maps again, without touching its state: the window manager takes it on as a new window, and
// keeps the size it maps at as its restore size, maximised or not. Call it before the show or the
// change of state that maps the window (leaving the minimised state maps a hidden window).
void mapAtRestoreGeometry(QWidget* window);
// The same with a geometry the caller keeps (the main window's own record owns its normal
// geometry; the watcher's is the window's last size on the desktop, not the one to come back in).
void mapAtGeometry(QWidget* window, const QRect& geometry);

// Takes off a withdrawn (hidden, unmapped) top-level window, before it is shown again not
// minimised, the marks with which a window manager takes a window that maps for minimised (openbox
// does): an initial state "iconic" in its WM_HINTS, which Qt writes when a window made minimised
// first maps and never takes back, and a _NET_WM_STATE_HIDDEN a window manager left behind. Does
// nothing to a window on screen, or where the platform is not X11.
void forgetMinimisedMarks(QWidget* window);

// The desktop's work area as its window manager states it for the current desktop (one
// rectangle over all screens, in the desktop's pixels); empty where the platform is not X11 or
// no window manager states one.
[[nodiscard]] std::optional<QRect> desktopWorkArea();

} // namespace platform
