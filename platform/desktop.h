#pragma once

#include <QRect>

class QScreen;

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

// The work area of `screen` as desktopScreens() gives it (Qt's own where the screen is not among
// them); empty for no screen. Every window the program places keeps to it.
[[nodiscard]] QRect workAreaOf(const QScreen* screen);

} // namespace platform
