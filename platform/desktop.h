#pragma once

#include <QRect>

#include <vector>

namespace platform {

// One screen of the desktop and its work area (the screen less the taskbars on it), in pixels.
struct ScreenArea {
    QRect geometry;
    QRect workArea;
};

// The desktop's screens, the first (primary) screen first. On a desktop of several screens the
// work area of each is the desktop's work area within it, as the window manager states it; Qt
// gives whole screens there.
[[nodiscard]] std::vector<ScreenArea> desktopScreens();

} // namespace platform
