// Forms on a real display with a window manager (run under tools/displays.sh); without one the
// tests skip.
#include "platform/forms.h"
#include "platform/x11window.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

class Plain : public Form {};

// A box mapped again a few milliseconds after it was first shown, as a box that must stand in
// front of a question opened after it is: the window manager, not done taking it on, may let it
// go at the unmap and ignore the new map. It ends in sight however short the gap.
TEST(FormsOnTheDesktop, ABoxMappedAgainAsItFirstMapsEndsInSight) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X display with a window manager";
    auto owner = std::make_unique<Plain>();
    owner->setGeometry(100, 100, 600, 400);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get(), 10000));
    int lost = 0;
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        auto* box = new Plain;
        box->resize(240, 120);
        box->setOwnedKind(OwnedKind::AnswerBox);
        box->showForm(owner.get());
        // Gaps of 0 to 7 ms: the window manager's answer to the first map is under way.
        QTest::qWait(round % 8);
        box->mapAgain();
        // Long past the window manager's answers and any second look at the window.
        QTest::qWait(900);
        const bool shown = box->isVisible() && mappedOnDesktop(box).value_or(false);
        if (!shown)
            ++lost;
        box->unload();
        QTest::qWait(20);
    }
    EXPECT_EQ(lost, 0) << "boxes left unmapped though shown, of " << kRounds;
}

// Whether the window's WM_HINTS ask the window manager to take it on iconic when it maps.
bool mapsIconic(const QWidget* window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_HINTS")});
    if (!xprop.waitForFinished(10000)) {
        ADD_FAILURE() << "xprop did not answer";
        return true;
    }
    return QString::fromUtf8(xprop.readAllStandardOutput()).contains(QStringLiteral("Iconic"));
}

// A window first shown minimised, then withdrawn (into the tray) and brought back, maps as a
// normal window: some window managers (openbox) take a window that maps with the marks of its
// minimised start for minimised again, and it never comes back on screen.
TEST(FormsOnTheDesktop, AWindowStartedMinimisedComesBackOnScreen) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X display with a window manager";
    auto window = std::make_unique<Plain>();
    window->setGeometry(100, 100, 500, 300);
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return iconicOnDesktop(window.get()) == std::optional<bool>(true); }, 10000));
    window->hide();
    QTest::qWait(500); // the window manager lets it go
    bringBack(window.get(), Qt::WindowNoState);
    EXPECT_FALSE(mapsIconic(window.get()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return mappedOnDesktop(window.get()) == std::optional<bool>(true) &&
                   iconicOnDesktop(window.get()) == std::optional<bool>(false);
        },
        10000))
        << "the window did not come back on screen";
    EXPECT_FALSE(window->isMinimized());
}

} // namespace
