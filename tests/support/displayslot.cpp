// A display test run beside others (tools/displays.sh) is handed one of several virtual displays
// by ctest; it is pointed at that display before anything reads DISPLAY, and the programs it
// starts inherit it. A display of resource "wm_NAME" runs the window manager NAME, which the test
// finds in BRELTO_WM.
#include <QByteArray>
#include <QtGlobal>

namespace {

// ctest names the resource in CTEST_RESOURCE_GROUP_0 ("displays", "wm_xfwm4") and hands it out in
// CTEST_RESOURCE_GROUP_0_<NAME IN CAPITALS> as "id:dNUM,slots:1" for the display :NUM.
QByteArray handedDisplay(QByteArray* resource) {
    *resource = qgetenv("CTEST_RESOURCE_GROUP_0");
    if (resource->isEmpty())
        return {};
    const QByteArray handed = qgetenv("CTEST_RESOURCE_GROUP_0_" + resource->toUpper());
    const qsizetype at = handed.indexOf("id:d");
    if (at < 0)
        return {};
    QByteArray number;
    for (qsizetype i = at + 4; i < handed.size() && handed[i] >= '0' && handed[i] <= '9'; ++i)
        number += handed[i];
    return number.isEmpty() ? QByteArray() : ":" + number;
}

[[maybe_unused]] const bool pointed = [] {
    QByteArray resource;
    const QByteArray display = handedDisplay(&resource);
    if (display.isEmpty())
        return true;
    qputenv("DISPLAY", display);
    if (resource.startsWith("wm_"))
        qputenv("BRELTO_WM", resource.mid(3));
    return true;
}();

} // namespace
