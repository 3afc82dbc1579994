/*
 * Keeps the main window's place and shape as a small state machine. firstShown moves it from
 * NotShown onto the screen, sendAway moves it off by the allowed moves, and bringBack returns it
 * by a road, setting the shape of a minimised one. desktopReports updates the shape only while the
 * window is on screen, and ownerState turns place and shape into what owned windows follow.
 * normalGeometryOn fits a saved geometry into a work area.
 */
#include "platform/mainrecord.h"

#include "platform/forms.h"

#include <algorithm>

namespace platform {

void MainWindowRecord::firstShown() {
    if (m_place == MainPlace::NotShown)
        m_place = MainPlace::OnScreen;
}

bool MainWindowRecord::sendAway(MainPlace where) {
    // Closing takes no further move, even a repeated Closing; a refused move leaves the place
    // unchanged.
    if (m_place == MainPlace::Closing)
        return false;
    bool allowed = false;
    switch (where) {
    case MainPlace::OnTaskbar:
    case MainPlace::HiddenByBossKey:
        allowed = m_place == MainPlace::OnScreen;
        break;
    case MainPlace::InTray:
        // The tray is reached from the taskbar as well, so a minimise can be passed on into it;
        // from HiddenByBossKey it is refused.
        allowed = m_place == MainPlace::OnScreen || m_place == MainPlace::OnTaskbar;
        break;
    case MainPlace::Closing:
        allowed = true;
        break;
    case MainPlace::NotShown:
    case MainPlace::OnScreen:
        break;
    }
    if (allowed)
        m_place = where;
    return allowed;
}

bool MainWindowRecord::bringBack(RoadBack road, MainShape* shape) {
    const MainPlace from = m_place;
    switch (from) {
    case MainPlace::NotShown:
    case MainPlace::OnScreen:
    case MainPlace::Closing:
        return false;
    case MainPlace::InTray:
    case MainPlace::HiddenByBossKey:
        // Hidden: it has no taskbar entry the desktop could restore it from.
        if (road == RoadBack::Taskbar)
            return false;
        break;
    case MainPlace::OnTaskbar:
        break;
    }
    // A second start maximises a window it finds minimised; the boss key restores one to normal.
    if (road == RoadBack::SecondStart && minimised())
        m_shape.maximised = true;
    if (road == RoadBack::BossKey && minimised())
        m_shape.maximised = false;
    // Set only after the two shape checks above, which need minimised() to still see the old
    // place; a return from HiddenByBossKey keeps the recorded shape.
    m_place = MainPlace::OnScreen;
    if (shape != nullptr)
        *shape = m_shape;
    return true;
}

void MainWindowRecord::desktopReports(const MainShape& shape) {
    if (m_place != MainPlace::OnScreen)
        return;
    // The maximised flag is always taken; geometry and screen only when the report carries them,
    // so an empty screen name keeps the recorded one.
    m_shape.maximised = shape.maximised;
    // A maximised window's normal geometry is the one it had before; the desktop's report of it
    // may be its maximised area.
    if (!shape.maximised && shape.normalGeometry.isValid())
        m_shape.normalGeometry = shape.normalGeometry;
    if (!shape.screen.isEmpty())
        m_shape.screen = shape.screen;
}

OwnerState MainWindowRecord::ownerState() const {
    switch (m_place) {
    case MainPlace::OnScreen:
        return m_shape.maximised ? OwnerState::Maximised : OwnerState::Normal;
    case MainPlace::OnTaskbar:
        return OwnerState::Minimised;
    case MainPlace::InTray:
        return OwnerState::InTray;
    case MainPlace::Closing:
        return OwnerState::Closing;
    case MainPlace::NotShown:
    // Both count as Hidden, like any place not listed.
    case MainPlace::HiddenByBossKey:
        break;
    }
    return OwnerState::Hidden;
}

QRect normalGeometryOn(const QRect& normal, const QRect& workArea) {
    // Invalid input, or a geometry already wholly inside, is returned as it is.
    if (!normal.isValid() || !workArea.isValid() || workArea.contains(normal))
        return normal;
    if (workArea.contains(normal.center()) && normal.width() <= workArea.width() &&
        normal.height() <= workArea.height()) {
        // Partly beyond an edge: moved in, as far as needed.
        QRect moved = normal;
        // A QRect's right is left+width-1, so this bound is the last left that keeps the right
        // edge inside: work area 0..1919 and width 400 give 1520, and a left of 1700 moves to
        // 1520.
        moved.moveLeft(std::clamp(normal.left(), workArea.left(), workArea.right() - normal.width() + 1));
        moved.moveTop(std::clamp(normal.top(), workArea.top(), workArea.bottom() - normal.height() + 1));
        return moved;
    }
    // Otherwise the size is cut to the work area's and the window centred on it.
    QRect placed(QPoint(), normal.size().boundedTo(workArea.size()));
    placed.moveCenter(workArea.center());
    return placed;
}

const char* placeName(MainPlace place) {
    switch (place) {
    case MainPlace::NotShown:
        return "NotShown";
    case MainPlace::OnScreen:
        return "OnScreen";
    case MainPlace::OnTaskbar:
        return "OnTaskbar";
    case MainPlace::InTray:
        return "InTray";
    case MainPlace::HiddenByBossKey:
        return "HiddenByBossKey";
    case MainPlace::Closing:
        return "Closing";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

const char* roadName(RoadBack road) {
    switch (road) {
    case RoadBack::TrayIcon:
        return "TrayIcon";
    case RoadBack::TrayMenu:
        return "TrayMenu";
    case RoadBack::Mini:
        return "Mini";
    case RoadBack::BossKey:
        return "BossKey";
    case RoadBack::SecondStart:
        return "SecondStart";
    case RoadBack::Taskbar:
        return "Taskbar";
    }
    return "?";
}

} // namespace platform
