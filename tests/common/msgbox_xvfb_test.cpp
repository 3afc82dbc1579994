// The program's message box on a real display with a window manager (run under
// tools/displays.sh); without one the tests skip. What the boxes show is read back from the X
// server's screen, where a window mapped but never drawn stays black.
#include "common/msgbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Owner : public platform::Form {};

// The share of the widget's client area on the screen, in percent, that is not black.
int drawnPercent(const QWidget* w) {
    const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QImage shot =
        w->screen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.width() == 0 || shot.height() == 0)
        return 0;
    int drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != 0)
                ++drawn;
    return 100 * drawn / (shot.width() * shot.height());
}

QList<QPointer<Msgform>> shownBoxes() {
    QList<QPointer<Msgform>> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<Msgform*>(w); box != nullptr && box->isVisible())
            boxes.append(box);
    return boxes;
}

// Boxes asked for before their owner is on screen wait for it and come with it, as the log-in's
// notices come with the main window at the end of its load; boxes asked for after it come at once.
// Each is drawn once it stands on the screen, the owner shown in either state.
TEST(MessageBoxOnTheDesktop, BoxesAreDrawnWhetherTheyWaitedForTheirOwnerOrNot) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X display with a window manager";
    // Each case's owner is the last form to go: the test goes on.
    platform::setQuitHandler([] {});
    struct Case {
        const char* name;
        bool askedBeforeOwnerShown;
        bool maximised;
    };
    const Case cases[] = {
        {"waited, owner normal", true, false},
        {"waited, owner maximised", true, true},
        {"asked with the owner on screen, normal", false, false},
        {"asked with the owner on screen, maximised", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<Owner>();
        owner->setGeometry(80, 80, 700, 500);
        const auto ask = [&] {
            for (int i = 0; i < 3; ++i)
                ShowMsg(QStringLiteral("美国非农数据不及预期，美元应声回落"), QStringLiteral("提醒"), owner.get());
        };
        if (c.askedBeforeOwnerShown) {
            ask();
            EXPECT_TRUE(shownBoxes().isEmpty()) << "a box stood on the desktop before its owner";
        }
        c.maximised ? owner->showMaximized() : owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get(), 10000));
        if (!c.askedBeforeOwnerShown)
            ask();
        QList<QPointer<Msgform>> boxes;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (boxes = shownBoxes()).size() == 3; }, 10000));
        for (const QPointer<Msgform>& box : boxes)
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data(), 10000));
        // The boxes stand one on another in the middle of the owner: the screen there shows the one
        // in front.
        int drawn = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                drawn = boxes.last() != nullptr ? drawnPercent(boxes.last()) : 0;
                return drawn > 80;
            },
            10000))
            << "the box in front stands undrawn: " << drawn << "% not black";
        // Unloading deletes the owner and its boxes.
        const QPointer<Owner> gone = owner.release();
        gone->unload();
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone == nullptr && shownBoxes().isEmpty(); }, 10000));
    }
}

} // namespace
