/*
 * Tests for mini::Placement, the logic that places a small window and docks it behind the outer
 * right or top edge of a desktop made of one or more screens. Each test builds a Placement through
 * placed(), which sets the desktop and then starts the window at a top-left point and size. It
 * then drives HideMe, ShowMe, resize, tick, open, setDesktop or userMove and checks at(), edge(),
 * Ishide() and watching(). The desktops kOne, kTwo and kStacked let the cases tell a seam between
 * two screens from an outer edge.
 */
#include "companions/miniplace.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using mini::DockEdge;

// Coordinates run 15 units to a pixel (19200 / 1280), so the 45-unit sliver a docked window keeps
// in view below is 3 pixels, and the 90-unit docking reach is 6 pixels.
constexpr int kScreen = 19200;  // 1280 pixels
constexpr int kHeight = 12000;  // 800 pixels
constexpr int kTaskbar = 300;   // 20 pixels along the bottom

// The second rectangle is the work area, cut short by taskbar units at the bottom, so screenAt(0,
// 0, kTaskbar) has a work area ending at 12000 - 300 = 11700, where the resize cases put a
// window's bottom.
mini::Screen screenAt(int left, int top, int taskbar = 0) {
    return {{left, top, left + kScreen, top + kHeight}, {left, top, left + kScreen, top + kHeight - taskbar}};
}

// One screen with its taskbar; two side by side, the taskbar on the first; two stacked, the
// second above the first.
const mini::Desktop kOne{screenAt(0, 0, kTaskbar)};
// The second screen starts at x = kScreen, so that line is a seam shared by both screens and only
// x = 2 * kScreen is an outer right edge.
const mini::Desktop kTwo{screenAt(0, 0, kTaskbar), screenAt(kScreen, 0)};
// The second screen lies directly above the first, so y = 0 becomes a seam and the outer top moves
// to y = -kHeight.
const mini::Desktop kStacked{screenAt(0, 0, kTaskbar), screenAt(0, -kHeight)};

// Every test starts a Placement this way: the desktop is set first, then start() receives the
// window's top-left and size.
mini::Placement placed(const mini::Desktop& desktop, QPoint at, QSize size) {
    mini::Placement p;
    p.setDesktop(desktop);
    p.start(at, size);
    return p;
}

// Used only in failure messages; the empty string after the switch covers a value outside the
// three enumerators.
const char* edgeName(DockEdge e) {
    switch (e) {
    case DockEdge::None:
        return "free";
    case DockEdge::Right:
        return "right";
    case DockEdge::Top:
        return "top";
    }
    return "";
}

// A window docks when its right edge comes within 90 of an outer right edge, or its top within 90
// of an outer top, including when it lies beyond them. Docked right, its left becomes the edge
// minus 45; docked top, its top becomes 45 minus its height, so only 45 units stay in view. Right
// is tried before top.
TEST(MiniPlaceTest, DocksOnlyAtTheDesktopsOuterEdges) {
    struct Case {
        const char* name;
        const mini::Desktop* desktop;
        int left, top, width, height;
        bool noEdgeHide;
        int newLeft, newTop;
        DockEdge edge;
    };
    // Fields follow Case: name, desktop, left, top, width, height, noEdgeHide, then the expected
    // left, top and edge. For "right edge exactly 90 short" the right is 19200 - 90, so it docks
    // at 19155; for "top at 90" a 900-high window goes to 45 - 900 = -855.
    const Case cases[] = {
        {"right edge exactly 90 short", &kOne, kScreen - 90 - 3000, 3000, 3000, 900, false, kScreen - 45, 3000,
         DockEdge::Right},
        {"right edge 91 short stays", &kOne, kScreen - 91 - 3000, 3000, 3000, 900, false, kScreen - 91 - 3000, 3000,
         DockEdge::None},
        {"beyond the right edge", &kOne, kScreen - 1000, 3000, 3000, 900, false, kScreen - 45, 3000, DockEdge::Right},
        {"top at 90", &kOne, 3000, 90, 3000, 900, false, 3000, 45 - 900, DockEdge::Top},
        {"top above the screen", &kOne, 3000, -200, 3000, 900, false, 3000, 45 - 900, DockEdge::Top},
        {"top at 91 stays", &kOne, 3000, 91, 3000, 900, false, 3000, 91, DockEdge::None},
        {"right wins over top", &kOne, kScreen - 3000, 0, 3000, 900, false, kScreen - 45, 0, DockEdge::Right},
        {"left edge never docks", &kOne, 0, 5000, 3000, 900, false, 0, 5000, DockEdge::None},
        {"bottom edge never docks", &kOne, 3000, 11000, 3000, 900, false, 3000, 11000, DockEdge::None},
        {"over the taskbar never docks", &kOne, 3000, 11400, 3000, 900, false, 3000, 11400, DockEdge::None},
        {"switched off", &kOne, kScreen - 3000, 0, 3000, 900, true, kScreen - 3000, 0, DockEdge::None},
        {"the seam is no edge", &kTwo, kScreen - 3000, 3000, 3000, 900, false, kScreen - 3000, 3000, DockEdge::None},
        {"across the seam, mostly on the first", &kTwo, kScreen - 2000, 3000, 3000, 900, false, kScreen - 2000,
         3000, DockEdge::None},
        {"middle of the second", &kTwo, kScreen + 8000, 5000, 3000, 900, false, kScreen + 8000, 5000,
         DockEdge::None},
        {"the second's right edge", &kTwo, 2 * kScreen - 3050, 5000, 3000, 900, false, 2 * kScreen - 45, 5000,
         DockEdge::Right},
        {"the second's top edge", &kTwo, kScreen + 8000, 60, 3000, 900, false, kScreen + 8000, 45 - 900,
         DockEdge::Top},
        {"the first's top edge", &kTwo, 8000, 60, 3000, 900, false, 8000, 45 - 900, DockEdge::Top},
        {"a screen above: its top is no edge", &kStacked, 8000, 60, 3000, 900, false, 8000, 60, DockEdge::None},
        {"the upper screen's top edge", &kStacked, 8000, -kHeight + 30, 3000, 900, false, 8000,
         -kHeight + 45 - 900, DockEdge::Top},
    };
    // Docking and watching exclude each other: a docked window reports hidden and has stopped
    // watching, and one left free keeps watching.
    for (const Case& c : cases) {
        mini::Placement p = placed(*c.desktop, {c.left, c.top}, {c.width, c.height});
        p.HideMe(c.noEdgeHide);
        EXPECT_EQ(p.at(), QPoint(c.newLeft, c.newTop)) << c.name;
        EXPECT_EQ(p.edge(), c.edge) << c.name << ": " << edgeName(p.edge());
        EXPECT_EQ(p.Ishide(), c.edge != DockEdge::None) << c.name;
        EXPECT_EQ(p.watching(), c.edge == DockEdge::None) << c.name;
    }
}

// ShowMe brings a docked window fully back, flush with the edge it hid behind, not to where it
// started. Docked at the second's right from 2 * kScreen - 3040, it returns at 2 * kScreen - 3000.
TEST(MiniPlaceTest, ShowMeBringsBackFlush) {
    struct Case {
        const char* name;
        const mini::Desktop* desktop;
        int left, top;
        int newLeft, newTop;
    };
    const Case cases[] = {
        {"docked right", &kOne, kScreen - 3000, 3000, kScreen - 3000, 3000},
        {"docked top", &kOne, 3000, 50, 3000, 0},
        {"docked at the second's right", &kTwo, 2 * kScreen - 3040, 3000, 2 * kScreen - 3000, 3000},
        {"docked at the second's top", &kTwo, kScreen + 3000, 0, kScreen + 3000, 0},
    };
    // After ShowMe the window is shown and watching again, as any free window is.
    for (const Case& c : cases) {
        mini::Placement p = placed(*c.desktop, {c.left, c.top}, {3000, 900});
        p.HideMe(false);
        ASSERT_TRUE(p.Ishide()) << c.name;
        p.ShowMe();
        EXPECT_EQ(p.at(), QPoint(c.newLeft, c.newTop)) << c.name;
        EXPECT_FALSE(p.Ishide()) << c.name;
        EXPECT_TRUE(p.watching()) << c.name;
    }
    // Not docked, but lying behind an outer edge (a remembered place, say): flush with it.
    const struct {
        const char* name;
        const mini::Desktop* desktop;
        QPoint at, flush;
    } behind[] = {
        {"behind the right", &kOne, {kScreen - 45, 3000}, {kScreen - 3000, 3000}},
        {"behind both: right first", &kOne, {kScreen - 45, -500}, {kScreen - 3000, -500}},
        {"above the top", &kOne, {3000, 45 - 900}, {3000, 0}},
        {"on screen stays", &kOne, {3000, 3000}, {3000, 3000}},
        {"at the seam stays", &kTwo, {kScreen - 3000, 3000}, {kScreen - 3000, 3000}},
        {"behind the second's right", &kTwo, {2 * kScreen - 45, 3000}, {2 * kScreen - 3000, 3000}},
    };
    // No HideMe comes first here: ShowMe alone pulls a start position back from behind an outer
    // edge. Right is handled first and the top is left alone, so "behind both" keeps its top at
    // -500. A window at the seam is not moved.
    for (const auto& c : behind) {
        mini::Placement p = placed(*c.desktop, c.at, {3000, 900});
        p.ShowMe();
        EXPECT_EQ(p.at(), c.flush) << c.name;
    }
}

// The caption and the list change the window's size: a docked window keeps its sliver, a free
// one grown past its work area moves in as far as it must, and shrunk it is back where the user
// left it; a size that did not grow moves nothing.
TEST(MiniPlaceTest, SizeChangesKeepTheSliverOrTheUsersPlace) {
    // Each case starts a 4000 by 1260 window, docks it if asked, grows or shrinks it, repeats that
    // size and then returns to the first size.
    struct Case {
        const char* name;
        const mini::Desktop* desktop;
        QPoint at;
        bool dock;
        QSize grownTo;
        QPoint grownAt;
    };
    const QSize from(4000, 1260);
    // On the first screen the work area ends at 11700: grown from 1260 to 1590 at 10440, the
    // window rises to 11700 - 1590 = 10110. On the second screen, with no taskbar, it rises only
    // to 12000 - 1590 = 10410. A docked top window keeps its sliver, top = 45 - new height; a
    // docked right one keeps left = 19200 - 45 whatever its width.
    const Case cases[] = {
        {"well inside", &kOne, {3000, 3000}, false, {4000, 2250}, {3000, 3000}},
        {"bottom on the work area's", &kOne, {3000, 10440}, false, {4000, 1260}, {3000, 10440}},
        {"one row past the work area", &kOne, {3000, 10440}, false, {4000, 1590}, {3000, 10110}},
        {"dropped over the taskbar, a row more", &kOne, {3000, 11000}, false, {4000, 1590}, {3000, 10110}},
        {"dropped over the taskbar, shorter", &kOne, {3000, 11000}, false, {4000, 930}, {3000, 11000}},
        {"taller than the work area", &kOne, {3000, 2000}, false, {4000, 13000}, {3000, 0}},
        {"lying above the top, taller than the area", &kOne, {3000, -200}, false, {4000, 13000}, {3000, -200}},
        {"wider past the right edge", &kOne, {kScreen - 4100, 3000}, false, {4500, 1260}, {kScreen - 4500, 3000}},
        {"wider than the area", &kOne, {200, 3000}, false, {kScreen + 900, 1260}, {0, 3000}},
        {"wider at the seam: the first screen's area", &kTwo, {kScreen - 4100, 3000}, false, {4500, 1260},
         {kScreen - 4500, 3000}},
        {"on the second, taller: no taskbar there", &kTwo, {kScreen + 3000, 10440}, false, {4000, 1590},
         {kScreen + 3000, 10410}},
        {"docked at the top, a row more", &kOne, {3000, 30}, true, {4000, 1590}, {3000, 45 - 1590}},
        {"docked at the top, a row less", &kOne, {3000, 30}, true, {4000, 930}, {3000, 45 - 930}},
        {"docked at the top, wider past the right", &kOne, {kScreen - 4200, 30}, true, {4500, 1260},
         {kScreen - 4500, 45 - 1260}},
        {"docked at the right, wider", &kOne, {kScreen - 4000, 3000}, true, {6000, 1260}, {kScreen - 45, 3000}},
        {"docked at the right, taller past the taskbar", &kOne, {kScreen - 4000, 10440}, true, {4000, 1590},
         {kScreen - 45, 10110}},
        {"docked at the second's top, a row more", &kTwo, {kScreen + 3000, 30}, true, {4000, 1590},
         {kScreen + 3000, 45 - 1590}},
    };
    // before is where start, and HideMe if it ran, left the window; shrinking back to from must
    // land there exactly, so the move made on growing never becomes the remembered place.
    for (const Case& c : cases) {
        mini::Placement p = placed(*c.desktop, c.at, from);
        if (c.dock)
            p.HideMe(false);
        ASSERT_EQ(p.Ishide(), c.dock) << c.name;
        const QPoint before = p.at();
        p.resize(c.grownTo);
        EXPECT_EQ(p.at(), c.grownAt) << c.name;
        EXPECT_EQ(p.Ishide(), c.dock) << c.name;
        // The same size again (a quote refresh) moves nothing; back to the first size, the window
        // is where it was before it grew.
        p.resize(c.grownTo);
        EXPECT_EQ(p.at(), c.grownAt) << c.name << ", again";
        p.resize(from);
        EXPECT_EQ(p.at(), before) << c.name << ", shrunk back";
    }
}

// tick gets the window's rectangle and the pointer. With the pointer inside, watching continues;
// outside, watching stops, and a window within reach of an outer edge docks. The cases count x =
// 1200 and y = 60 as inside, and only 1201 or 61 as outside, so the bounds checked are left +
// width and top + height.
TEST(MiniPlaceTest, TickDocksOnlyWithThePointerOutside) {
    const QRect rect(1000, 0, 200, 60); // right 1200, bottom 60 as the window's rectangle
    struct Case {
        const char* name;
        QPoint cursor;
        bool watchingAfter;
        bool docked;
    };
    const Case cases[] = {
        {"inside", {1100, 30}, true, false},
        {"on the right coordinate", {1200, 30}, true, false},
        {"on the bottom coordinate", {1100, 60}, true, false},
        {"on the left and top", {1000, 0}, true, false},
        {"one past the right", {1201, 30}, false, true},
        {"one below", {1100, 61}, false, true},
        {"left of it", {999, 30}, false, true},
    };
    for (const Case& c : cases) {
        // At the top edge, away from the right one.
        mini::Placement p = placed(kOne, {15000 - 3000, 0}, {3000, 900});
        p.tick(rect, c.cursor, false);
        EXPECT_EQ(p.watching(), c.watchingAfter) << c.name;
        EXPECT_EQ(p.Ishide(), c.docked) << c.name;
    }
    // Outside but away from every edge: the watch stops, nothing docks (shown, idle).
    mini::Placement idle = placed(kOne, {5000, 5000}, {3000, 900});
    idle.tick(rect, {0, 700}, false);
    EXPECT_FALSE(idle.watching());
    EXPECT_FALSE(idle.Ishide());
    EXPECT_EQ(idle.at(), QPoint(5000, 5000));
    // A stopped watch does nothing.
    mini::Placement stopped = placed(kOne, {12000, 0}, {3000, 900});
    stopped.tick(rect, {0, 700}, false);
    ASSERT_FALSE(stopped.watching());
    // The first tick docked the window and ended the watch; this second tick must leave it docked
    // rather than show it.
    stopped.tick(rect, {0, 700}, false);
    EXPECT_TRUE(stopped.Ishide());
    // ShowMe restarts the watch, so a tick with the pointer inside keeps the window shown and in
    // place.
    mini::Placement off = placed(kOne, {12000, 0}, {3000, 900});
    off.tick(rect, {0, 700}, false);
    off.ShowMe();
    off.tick(rect, {1100, 30}, false);
    EXPECT_TRUE(off.watching());
    EXPECT_EQ(off.at(), QPoint(12000, 0));
}

// open places the window once start-up is done. A remembered point is kept if the window fits on a
// screen, even over the taskbar (10600 + 1260 stays within 12000). A point partly below the screen
// is pulled up to 12000 - 1260 = 10740. A docked point is brought flush with its edge, and a point
// off every screen moves to the nearest screen. With nothing remembered, the window goes to (19200
// - 3000 - 300, 11700 - 1260), its bottom on the work area.
TEST(MiniPlaceTest, OpensAtTheRememberedPlaceOnAnyScreen) {
    struct Case {
        const char* name;
        const mini::Desktop* desktop;
        std::optional<QPoint> remembered;
        QPoint at;
    };
    const QSize size(3000, 1260);
    const Case cases[] = {
        {"in the middle of the first", &kTwo, QPoint(6000, 4500), {6000, 4500}},
        {"in the middle of the second", &kTwo, QPoint(kScreen + 6000, 4500), {kScreen + 6000, 4500}},
        {"over the taskbar: where the user left it", &kOne, QPoint(6000, 10600), {6000, 10600}},
        {"partly below the screen: on it", &kOne, QPoint(6000, 11200), {6000, kHeight - 1260}},
        {"docked at the top: flush with it", &kTwo, QPoint(kScreen + 6000, 45 - 1260), {kScreen + 6000, 0}},
        {"docked at the right: flush with it", &kTwo, QPoint(2 * kScreen - 45, 4500), {2 * kScreen - 3000, 4500}},
        {"on a screen gone: on the nearest", &kOne, QPoint(kScreen + 6000, 4500), {kScreen - 3000, 4500}},
        {"below every screen", &kTwo, QPoint(kScreen + 6000, 20000), {kScreen + 6000, kHeight - 1260}},
        {"first run: above the first screen's taskbar", &kTwo, std::nullopt,
         {kScreen - 3000 - 300, kHeight - kTaskbar - 1260}},
    };
    for (const Case& c : cases) {
        mini::Placement p = placed(*c.desktop, {0, 0}, size);
        p.tick(QRect(0, 0, 200, 84), {900, 900}, false); // a look while the start-up waited
        // Whatever the earlier tick did, after open the window is shown and watching.
        p.open(c.remembered, 300);
        EXPECT_EQ(p.at(), c.at) << c.name;
        EXPECT_FALSE(p.Ishide()) << c.name;
        EXPECT_TRUE(p.watching()) << c.name;
    }
}

// setDesktop on a live Placement places the window again for the new screens. A free window off
// every screen moves to the nearest one, and one still on a screen stays where it is. A docked
// window keeps its kind of edge on the new desktop, moving along it if needed. A dock whose edge
// has become a seam is undone and the window left flush.
TEST(MiniPlaceTest, AChangeOfScreensKeepsItReachable) {
    struct Case {
        const char* name;
        const mini::Desktop* before;
        QPoint at;
        bool dock;
        const mini::Desktop* after;
        QPoint newAt;
        DockEdge edge;
    };
    const QSize size(3000, 1260);
    const Case cases[] = {
        {"free on the second, the second gone", &kTwo, {kScreen + 6000, 4500}, false, &kOne,
         {kScreen - 3000, 4500}, DockEdge::None},
        {"free on the first, the second gone", &kTwo, {6000, 4500}, false, &kOne, {6000, 4500}, DockEdge::None},
        {"free on the first, a second added", &kOne, {6000, 4500}, false, &kTwo, {6000, 4500}, DockEdge::None},
        {"docked at the second's right, the second gone", &kTwo, {2 * kScreen - 3000, 4500}, true, &kOne,
         {kScreen - 45, 4500}, DockEdge::Right},
        {"docked at the second's top, the second gone", &kTwo, {kScreen + 6000, 30}, true, &kOne,
         {kScreen - 3000, 45 - 1260}, DockEdge::Top},
        {"docked at the right, a second added beyond it", &kOne, {kScreen - 3000, 4500}, true, &kTwo,
         {kScreen - 3000, 4500}, DockEdge::None},
        {"docked at the top, a second added above", &kOne, {6000, 30}, true, &kStacked, {6000, 0}, DockEdge::None},
    };
    for (const Case& c : cases) {
        mini::Placement p = placed(*c.before, c.at, size);
        if (c.dock)
            p.HideMe(false);
        ASSERT_EQ(p.Ishide(), c.dock) << c.name;
        p.setDesktop(*c.after);
        EXPECT_EQ(p.at(), c.newAt) << c.name;
        EXPECT_EQ(p.edge(), c.edge) << c.name << ": " << edgeName(p.edge());
        // Only an undone dock is checked for watching: it resumes, as any free window does.
        if (c.dock && c.edge == DockEdge::None) {
            EXPECT_TRUE(p.watching()) << c.name;
        }
    }
}

// The user's hand: a drag ends where it ends, and the place it leaves stands for the sizes to
// come, docked or not.
TEST(MiniPlaceTest, TheUsersDropIsThePlaceSizesComeBackTo) {
    mini::Placement p = placed(kOne, {6000, 3000}, {3000, 1260});
    p.userMove({6000, 11000}); // over the taskbar
    // The height has not grown, so nothing moves: the drop at 11000 stands even though 11000 +
    // 1260 passes the work area's bottom at 11700.
    p.resize({3000, 1260});
    EXPECT_EQ(p.at(), QPoint(6000, 11000));
    // Grown, it rises only as far as it must: 12000 - 300 - 2250 = 9450.
    p.resize({3000, 2250});
    EXPECT_EQ(p.at(), QPoint(6000, kHeight - kTaskbar - 2250));
    p.resize({3000, 1260});
    EXPECT_EQ(p.at(), QPoint(6000, 11000));
    // Docked at the top with one row, then grown while docked: the sliver stays.
    p.userMove({6000, 60});
    p.HideMe(false);
    p.resize({3000, 2250});
    EXPECT_EQ(p.at(), QPoint(6000, 45 - 2250));
    p.ShowMe();
    EXPECT_EQ(p.at(), QPoint(6000, 0));
    // A drag out of the dock leaves it free.
    p.HideMe(false);
    p.userMove({7000, 4000});
    EXPECT_FALSE(p.Ishide());
    // userPlace reports the drop itself, the point that later sizes return to.
    EXPECT_EQ(p.userPlace(), QPoint(7000, 4000));
}

} // namespace
