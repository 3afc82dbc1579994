// A display test run beside others (tools/displays.sh) is handed one of several virtual displays
// by ctest; it is pointed at that display before anything reads DISPLAY, and the programs it
// starts inherit it.
#include <QByteArray>
#include <QtGlobal>

namespace {

// ctest's hand-out reads "id:dNUM,slots:1" for the display :NUM.
QByteArray handedDisplay() {
    const QByteArray handed = qgetenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    const qsizetype at = handed.indexOf("id:d");
    if (at < 0)
        return {};
    QByteArray number;
    for (qsizetype i = at + 4; i < handed.size() && handed[i] >= '0' && handed[i] <= '9'; ++i)
        number += handed[i];
    return number.isEmpty() ? QByteArray() : ":" + number;
}

[[maybe_unused]] const bool pointed = [] {
    const QByteArray display = handedDisplay();
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    return true;
}();

} // namespace
