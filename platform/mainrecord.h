#pragma once

#include <QRect>
#include <QString>

namespace platform {

enum class OwnerState;

// The program's own record of where its main window is and why, and of the shape it had before
// it went. Window managers differ in what they keep of a window the program has hidden: some
// withdraw it and clear its maximised and minimised states, some (mutter) keep a minimised window
// mapped. So the code that sends the window away writes here, and every rule that asks where the
// window is (the owned windows, the boss key, the roads back) reads here, never the desktop.
//
// The rules:
// 1. Only the program sends the window away: a minimise (the title-bar button or the program's
//    own) puts it on the taskbar; the minimise handler then may send it on into the tray; the boss
//    key hides it; a log-out closes it. What the desktop reports of a window that is away changes
//    nothing here.
// 2. The shape (maximised or not, the normal geometry, the screen) is taken from the desktop only
//    while the window is on screen; it is kept as it last stood there while the window is away.
// 3. Every road back (tray icon and menu, mini window, boss key, a second start, the taskbar)
//    puts the window on screen in its recorded shape, on its screen; two roads set the shape of a
//    minimised window (on the taskbar or in the tray) as the program's design has it: a second
//    start brings it back maximised, the boss key normal.
// 4. Closing is for good: no road brings a closing window back, and only a new main window (a new
//    record) is shown again.
// 5. The boss key hides a window that is on screen; pressed while the window is away (taskbar,
//    tray, its own hiding) it brings the window back (rule 3).
enum class MainPlace {
    NotShown,        // loaded, not on screen yet
    OnScreen,        // normal or maximised, as the shape says
    OnTaskbar,       // minimised, its taskbar entry left
    InTray,          // minimised and hidden: only the tray icon and the mini window remain
    HiddenByBossKey, // hidden with the whole program by the boss key
    Closing,         // going for good (a log-out, the program's end)
};

struct MainShape {
    bool maximised = false;
    QRect normalGeometry; // the client area while not maximised; empty before it was first known
    QString screen;       // the name of the screen the window stood on; empty when not known

    friend bool operator==(const MainShape&, const MainShape&) = default;
};

// A road back to the screen.
enum class RoadBack {
    TrayIcon,    // a click on the tray icon
    TrayMenu,    // the tray menu's 显示程序
    Mini,        // the mini window's double click
    BossKey,     // the boss key pressed while the window is away
    SecondStart, // a second start handing over to this one
    Taskbar,     // the desktop restored an iconic window (its taskbar entry)
};

class MainWindowRecord {
public:
    [[nodiscard]] MainPlace place() const { return m_place; }
    [[nodiscard]] const MainShape& shape() const { return m_shape; }
    [[nodiscard]] bool onScreen() const { return m_place == MainPlace::OnScreen; }
    // Away from the screen for a minimise (on the taskbar or in the tray).
    [[nodiscard]] bool minimised() const {
        return m_place == MainPlace::OnTaskbar || m_place == MainPlace::InTray;
    }

    // The program shows the window for the first time.
    void firstShown();
    // The program sends the window to `where` (any place but OnScreen and NotShown). False (and
    // nothing changes) where the rules forbid the move: from Closing, or into the tray from
    // anywhere but the screen or the taskbar.
    bool sendAway(MainPlace where);
    // The window comes back on screen by `road`: true when it does (not from Closing or
    // NotShown, nor from the screen itself), and `*shape` is the shape it comes back in.
    bool bringBack(RoadBack road, MainShape* shape);
    // The desktop's report of the window's shape: taken while the window is on screen, ignored
    // while it is away.
    void desktopReports(const MainShape& shape);

    // The state the owned windows follow.
    [[nodiscard]] OwnerState ownerState() const;

private:
    MainPlace m_place = MainPlace::NotShown;
    MainShape m_shape;
};

// Where a window comes back in its normal geometry `normal` on a screen whose work area is
// `workArea`: as it stood where it lies on that screen, else (it stood on another screen, or the
// screen is smaller now) centred there at its size, no larger than the work area. An empty work
// area (the screen is gone) leaves it as it stood.
[[nodiscard]] QRect normalGeometryOn(const QRect& normal, const QRect& workArea);

// The text of a place and of a road, for logs and test names.
[[nodiscard]] const char* placeName(MainPlace place);
[[nodiscard]] const char* roadName(RoadBack road);

} // namespace platform
