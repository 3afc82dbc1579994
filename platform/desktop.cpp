/*
 * Lists the screens with their work areas, primary first. With more than one screen, each screen's
 * work area is narrowed to the desktop-wide work area the window manager reports, scaled by that
 * screen's pixel ratio. workAreaOf finds a screen in that list by its geometry.
 */
#include "platform/desktop.h"

#include "platform/x11window.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

std::vector<ScreenArea> desktopScreens() {
    std::vector<ScreenArea> screens;
    if (qGuiApp == nullptr)
        return screens;
    QList<QScreen*> all = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary != nullptr && all.removeOne(primary))
        all.prepend(primary);
    // A single screen keeps Qt's available geometry: no desktop work area is asked for.
    const QRect desktop = all.size() > 1 ? desktopWorkArea().value_or(QRect()) : QRect();
    for (const QScreen* s : all) {
        ScreenArea area{s->geometry(), s->availableGeometry()};
        if (!desktop.isEmpty()) {
            const qreal ratio = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
            // The desktop rectangle is divided by the ratio, e.g. a width of 3840 at ratio 2 gives
            // 1920.
            const QRect scaled(QPoint(qRound(desktop.x() / ratio), qRound(desktop.y() / ratio)),
                               QSize(qRound(desktop.width() / ratio), qRound(desktop.height() / ratio)));
            const QRect within = area.geometry & scaled;
            // A screen the work area misses keeps Qt's available geometry.
            if (!within.isEmpty())
                area.workArea = within;
        }
        screens.push_back(area);
    }
    return screens;
}

QRect workAreaOf(const QScreen* screen) {
    if (screen == nullptr)
        return {};
    for (const ScreenArea& area : desktopScreens())
        if (area.geometry == screen->geometry())
            return area.workArea;
    return screen->availableGeometry();
}

} // namespace platform
