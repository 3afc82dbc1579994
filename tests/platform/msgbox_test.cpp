/*
 * Tests the message box and tip helpers by driving real modal boxes. messageBox blocks in its own
 * event loop until the box closes, so each test first starts a timer. The timer's callback runs
 * inside that loop, finds the active modal QMessageBox, closes it in some way, and records what it
 * saw. The tests then compare the returned BoxAnswer, the caption and the box size with what each
 * case expects. A handler can stand in for the box entirely, and plainTip is checked by rendering
 * its result the way Qt would.
 */
#include "platform/msgbox.h"
#include "platform/plaintip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// The button of the open box whose caption starts with `caption`.
QAbstractButton* buttonOf(QMessageBox& box, const QString& caption) {
    // The caption is matched by prefix, so a caption with more text after the word still matches;
    // the result is null when no button matches.
    for (QAbstractButton* b : box.buttons())
        if (b->text().startsWith(caption))
            return b;
    return nullptr;
}

// sendEvent delivers both events synchronously, so the box has handled the key before the callback
// returns.
void pressKey(QWidget& w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

// Shows a real box and, once it is up, lets `act` close it; records the caption it showed.
struct Shown {
    BoxAnswer answer;
    QString caption;
    bool seen = false;
};

// The timer must start before messageBox is called, because that call does not return until the
// box has closed.
Shown showAndAct(BoxButtons buttons, const QString& title, const std::function<void(QMessageBox&)>& act) {
    Shown shown{};
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The seen flag makes act run once per box, even if the box is still visible on the next
        // tick.
        if (box == nullptr || !box->isVisible() || shown.seen)
            return;
        shown.seen = true;
        shown.caption = box->windowTitle();
        act(*box);
    });
    poll.start();
    shown.answer = messageBox(QStringLiteral("初始化连接服务器失败,点击[是]将进行重试连接,点击[否]将退出程序."),
                              title, buttons, BoxIcon::Question);
    return shown;
}

} // namespace

TEST(QuestionBox, OnlyTheYesButtonAnswersYes) {
    struct Case {
        const char* how;
        std::function<void(QMessageBox&)> close;
        BoxAnswer answer;
    };
    // Only a click on 是 or the Y key gives Yes; every other way of closing gives No.
    const Case cases[] = {
        {"the 是 button", [](QMessageBox& b) { buttonOf(b, QStringLiteral("是"))->click(); }, BoxAnswer::Yes},
        {"the 否 button", [](QMessageBox& b) { buttonOf(b, QStringLiteral("否"))->click(); }, BoxAnswer::No},
        {"the Y key", [](QMessageBox& b) { pressKey(b, Qt::Key_Y); }, BoxAnswer::Yes},
        {"Escape", [](QMessageBox& b) { pressKey(b, Qt::Key_Escape); }, BoxAnswer::No},
        {"the window's close button", [](QMessageBox& b) { b.close(); }, BoxAnswer::No},
        {"dismissed by the program", [](QMessageBox& b) { b.reject(); }, BoxAnswer::No},
        {"hidden", [](QMessageBox& b) { b.hide(); }, BoxAnswer::No},
    };
    for (const Case& c : cases) {
        const Shown shown = showAndAct(BoxButtons::YesNo, QStringLiteral("提示"), c.close);
        EXPECT_TRUE(shown.seen) << c.how;
        EXPECT_EQ(shown.answer, c.answer) << c.how;
    }
}

TEST(QuestionBox, NoticeAnswersOkHoweverItCloses) {
    // A box with only an Ok button answers Ok both after its close button and after Escape.
    for (const auto& close : {std::function<void(QMessageBox&)>([](QMessageBox& b) { b.close(); }),
                              std::function<void(QMessageBox&)>(
                                  [](QMessageBox& b) { pressKey(b, Qt::Key_Escape); })}) {
        const Shown shown = showAndAct(BoxButtons::Ok, QStringLiteral("删除出错"), close);
        EXPECT_TRUE(shown.seen);
        EXPECT_EQ(shown.answer, BoxAnswer::Ok);
    }
}

// A question whose owner is away (minimised into the tray) waits for it out of sight: no box on the
// desktop beside no owner; the owner's return brings it, whole, to be answered. An owner closed
// meanwhile takes the question along unanswered.
TEST(QuestionBox, WaitsOutOfSightForAnOwnerThatIsAway) {
    // The test runs twice: once the owner is restored, once it is deleted while the question
    // waits.
    for (const bool ownerComesBack : {true, false}) {
        SCOPED_TRACE(ownerComesBack ? "the owner comes back" : "the owner is closed");
        auto* owner = new QWidget;
        owner->setGeometry(100, 100, 600, 400);
        owner->show();
        // Minimising and then hiding the window is how the owner is put away into the tray.
        owner->setWindowState(Qt::WindowMinimized);
        owner->hide();
        bool seenWhileAway = false;
        QSize sizeWhenSeen;
        int looks = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const bool boxUp = box != nullptr && box->isVisible();
            // While the owner is hidden, each tick counts, and any visible box is recorded as a
            // failure.
            if (owner != nullptr && !owner->isVisible()) {
                seenWhileAway = seenWhileAway || boxUp;
                // After 10 ticks of 20 ms, about 200 ms, the owner is either deleted or restored.
                if (++looks == 10) {
                    if (!ownerComesBack) {
                        delete owner;
                        // Clearing the pointer makes later ticks skip this branch and turns the
                        // final delete into a delete of null.
                        owner = nullptr;
                        return;
                    }
                    owner->setWindowState(Qt::WindowNoState);
                    owner->show();
                }
                return;
            }
            // This is reached only once the owner is visible again. The size shows whether the box
            // was laid out before it appeared.
            if (boxUp) {
                sizeWhenSeen = box->size();
                buttonOf(*box, QStringLiteral("确定"))->click();
            }
        });
        poll.start();
        const BoxAnswer answer = messageBox(QStringLiteral("您的账号已经在其它地方被登录,请退出其它登录后再次尝试登录."),
                                            QStringLiteral("Quillor"), BoxButtons::Ok, BoxIcon::Information, owner);
        poll.stop();
        EXPECT_FALSE(seenWhileAway) << "the box stood on the desktop while its owner was away";
        EXPECT_EQ(answer, BoxAnswer::Ok);
        if (ownerComesBack) {
            EXPECT_GT(sizeWhenSeen.width(), 200) << "the box was not laid out";
            EXPECT_GT(sizeWhenSeen.height(), 60) << "the box was not laid out";
        } else {
            // A default QSize is invalid, so the size stays invalid unless a box was actually
            // seen.
            EXPECT_FALSE(sizeWhenSeen.isValid()) << "the box came although its owner was gone";
        }
        delete owner;
    }
}

TEST(QuestionBox, AnEmptyTitleShowsTheProgramsTitle) {
    // Not the executable's name, whatever that is (here the test's own).
    struct Case {
        const char16_t* title;
        const char16_t* shown;
    };
    // An empty title becomes the program's title; a non-empty title passes through unchanged.
    const Case cases[] = {
        {u"", u"Quillor"},
        {u"删除出错", u"删除出错"},
        {u"Quillor", u"Quillor"},
    };
    for (const Case& c : cases) {
        const QString title = QString::fromUtf16(c.title);
        // Both the computed caption and the caption of the box actually shown are checked.
        EXPECT_EQ(boxCaption(title), QString::fromUtf16(c.shown)) << title.toStdString();
        const Shown shown = showAndAct(BoxButtons::Ok, title, [](QMessageBox& b) { b.close(); });
        EXPECT_EQ(shown.caption, QString::fromUtf16(c.shown)) << title.toStdString();
    }
}

TEST(QuestionBox, AHandlerSeesTheShownCaptionAndGivesTheAnswer) {
    QStringList asked;
    // The handler replaces the box and receives the caption after substitution, so an empty title
    // arrives as Quillor.
    setMessageBoxHandler([&](const QString& text, const QString& title, BoxButtons, BoxIcon) {
        asked << title + u'|' + text;
        return BoxAnswer::No;
    });
    EXPECT_EQ(messageBox(QStringLiteral("正文"), QString(), BoxButtons::YesNo, BoxIcon::Question), BoxAnswer::No);
    // Resetting the handler lets later tests show real boxes.
    setMessageBoxHandler(nullptr);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Quillor|正文")});
}

// A tip reads as the service sent it: Qt shows a tip that looks like markup as markup.
TEST(PlainTip, ReadsAsSent) {
    const QString cases[] = {
        QStringLiteral("人民币账户黄金 880.26"),
        QStringLiteral("<img src=\"/etc/x.png\" width=3000>"),
        QStringLiteral("<b>涨</b> a < b && c > d"),
        QStringLiteral("<p>两行\n第二行</p>"),
        QString(),
    };
    for (const QString& text : cases) {
        const QString tip = plainTip(text);
        QString shown = tip;
        // The tip is rendered only when Qt would treat it as rich text. Comparing simplified
        // strings ignores whitespace changes such as a newline collapsed by HTML.
        if (Qt::mightBeRichText(tip)) {
            QTextDocument doc;
            doc.setHtml(tip);
            shown = doc.toPlainText();
        }
        EXPECT_EQ(shown.simplified(), text.simplified()) << text.toStdString();
    }
}
