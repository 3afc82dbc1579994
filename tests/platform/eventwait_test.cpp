// Work put off until no nested wait is in progress: when it runs, in what order, and what drops it;
// and the end of a session's waits.
#include "platform/eventwait.h"
#include "platform/forms.h"
#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lets the event loop run once more for posted work, itself outside any wait of the program.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

TEST(WaitScope, WorkWaitsForEveryScopeAndRunsInOrderOnceTheLastHasEnded) {
    QObject context;
    QStringList ran;
    {
        const platform::WaitScope outer;
        {
            const platform::WaitScope inner;
            EXPECT_EQ(platform::waitsInProgress(), 2);
            platform::whenNoWaits(&context, [&] { ran << "first"; });
            platform::whenNoWaits(&context, [&] { ran << "second"; });
        }
        settle();
        EXPECT_TRUE(ran.isEmpty()) << "one scope is still open";
    }
    EXPECT_EQ(platform::waitsInProgress(), 0);
    EXPECT_TRUE(ran.isEmpty()) << "posted, not run from the scope's end";
    settle();
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
    settle();
    EXPECT_EQ(ran.size(), 2) << "each runs once";
}

TEST(WaitScope, NothingOpenPostsTheWorkAndAGoneContextDropsIt) {
    struct Case {
        const char* name;
        bool deleteContext;
        int expected;
    };
    const Case cases[] = {{"context alive", false, 1}, {"context deleted first", true, 0}};
    for (const Case& c : cases) {
        auto context = std::make_unique<QObject>();
        int runs = 0;
        platform::whenNoWaits(context.get(), [&] { ++runs; });
        EXPECT_EQ(runs, 0) << c.name;
        if (c.deleteContext)
            context.reset();
        settle();
        EXPECT_EQ(runs, c.expected) << c.name;
    }
}

TEST(WaitScope, AWaitThatBeginsBeforeThePostedWorkRunsTakesItAlong) {
    QObject context;
    int runs = 0;
    int openWhenRun = -1;
    platform::whenNoWaits(&context, [&] {
        ++runs;
        openWhenRun = platform::waitsInProgress();
    });
    // A signal wait is a scope: the posted work comes up inside it and must not run there.
    QTimer never;
    EXPECT_FALSE(platform::waitForSignal(&never, &QTimer::timeout, 50));
    EXPECT_EQ(runs, 0);
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(openWhenRun, 0);
}

// A session's end (a log-out) ends every wait it has in progress, whatever kind, unanswered; the
// code after the wait learns it from the session it began in, and until it is back in the event
// loop it can neither wait, ask nor show anything more. A timer that would end each wait the
// ordinary way (its signal, the box's 是 button) stands by late: the answer tells which came.
TEST(WaitSession, ItsEndEndsEveryKindOfWaitAtOnceAndUnanswered) {
    struct Case {
        const char* kind;
        // Runs the wait, handing `standBy` what ends it the ordinary way; true when it ended so.
        std::function<bool(const std::function<void(std::function<void()>)>& standBy)> wait;
    };
    const Case cases[] = {
        {"a signal wait",
         [](const auto& standBy) {
             QTimer signal;
             standBy([&] { emit signal.timeout({}); });
             return platform::waitForSignal(&signal, &QTimer::timeout, 60000);
         }},
        {"a question",
         [](const auto& standBy) {
             standBy([] {
                 if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                     for (QAbstractButton* b : box->buttons())
                         if (box->buttonRole(b) == QMessageBox::YesRole)
                             b->click();
             });
             return platform::messageBox(QStringLiteral("加载图表数据失败"), {}, platform::BoxButtons::YesNo,
                                         platform::BoxIcon::Question) == platform::BoxAnswer::Yes;
         }},
        {"a question waiting for its owner to come back",
         [](const auto& standBy) {
             QWidget owner;
             owner.show();
             owner.setWindowState(Qt::WindowMinimized);
             owner.hide();
             // The owner back and the question answered 是, as a user would.
             standBy([&] {
                 owner.setWindowState(Qt::WindowNoState);
                 owner.show();
                 QTimer::singleShot(200, [] {
                     if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                         for (QAbstractButton* b : box->buttons())
                             if (box->buttonRole(b) == QMessageBox::YesRole)
                                 b->click();
                 });
             });
             return platform::messageBox(QStringLiteral("加载图表数据失败"), {}, platform::BoxButtons::YesNo,
                                         platform::BoxIcon::Question, &owner) == platform::BoxAnswer::Yes;
         }},
        {"a form shown modal",
         [](const auto& standBy) {
             // The last form's unload would end the test's program.
             platform::setQuitHandler([] {});
             auto* form = new platform::Form;
             const QPointer<platform::Form> guard(form);
             bool closedByHand = false;
             standBy([&] {
                 closedByHand = true;
                 form->hide();
             });
             form->showForm(nullptr, true);
             const bool ordinary = closedByHand;
             EXPECT_TRUE(guard && guard->isHidden()) << "left on screen";
             if (guard)
                 guard->unload();
             platform::setQuitHandler(nullptr);
             return ordinary;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const platform::WaitSession session = platform::beginWaitSession();
        EXPECT_EQ(platform::currentWaitSession(), session);
        QObject context;
        bool ranAfter = false;
        bool refusedAfterTheWait = false;
        QTimer late;
        late.setSingleShot(true);
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, [&] {
            platform::endWaitSession(session);
            platform::whenNoWaits(&context, [&] { ranAfter = true; });
        });
        const bool ordinary = c.wait([&](std::function<void()> ordinaryEnd) {
            QObject::connect(&late, &QTimer::timeout, ordinaryEnd);
            late.start(20000);
            end.start(100);
        });
        late.stop();
        EXPECT_FALSE(ordinary) << "the wait ended the ordinary way, not with its session";
        EXPECT_TRUE(platform::waitSessionEnded(session));
        // The ended session's code, on its way back to the event loop.
        refusedAfterTheWait = platform::waitsRefused();
        QTimer never;
        EXPECT_FALSE(platform::waitForSignal(&never, &QTimer::timeout, 60000));
        EXPECT_EQ(platform::messageBox(QStringLiteral("再问"), {}, platform::BoxButtons::YesNo,
                                       platform::BoxIcon::Question),
                  platform::BoxAnswer::No);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(refusedAfterTheWait);
        EXPECT_FALSE(ranAfter) << "ran before the ended code was back in the event loop";
        settle();
        EXPECT_TRUE(ranAfter);
        EXPECT_EQ(platform::currentWaitSession(), 0u);
        EXPECT_FALSE(platform::waitsRefused());
    }
}

// A wait that no session carries (the log-in window's, begun before the main window's session)
// goes on when a session begun and ended inside it ends; one session's end leaves the next alone.
TEST(WaitSession, ItsEndLeavesWaitsItDoesNotCarry) {
    QTimer signal;
    signal.setSingleShot(true);
    bool innerEnded = false;
    platform::WaitSession first = 0;
    QTimer::singleShot(50, [&] {
        first = platform::beginWaitSession();
        QTimer never;
        QTimer::singleShot(50, [&] { platform::endWaitSession(first); });
        innerEnded = !platform::waitForSignal(&never, &QTimer::timeout, 60000);
        signal.start(200);
    });
    EXPECT_TRUE(platform::waitForSignal(&signal, &QTimer::timeout, 60000));
    EXPECT_TRUE(innerEnded);
    settle();
    const platform::WaitSession second = platform::beginWaitSession();
    EXPECT_NE(second, first);
    EXPECT_FALSE(platform::waitSessionEnded(second));
    EXPECT_FALSE(platform::waitsRefused());
    platform::endWaitSession(first); // long over: nothing changes
    EXPECT_FALSE(platform::waitSessionEnded(second));
    platform::endWaitSession(second);
    settle();
    EXPECT_EQ(platform::currentWaitSession(), 0u);
}
