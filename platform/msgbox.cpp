#include "platform/msgbox.h"

#include "platform/eventwait.h"
#include "platform/forms.h"
#include "platform/x11window.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace platform {
namespace {

BoxHandler& handler() {
    static BoxHandler h;
    return h;
}

// What a box closed without a button answers.
BoxAnswer closedAnswer(BoxButtons buttons) {
    return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

QMessageBox::Icon boxIcon(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Critical:
        return QMessageBox::Critical;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Exclamation:
        return QMessageBox::Warning;
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString boxCaption(const QString& title) {
    // The program's title, whatever its executable is called.
    return title.isEmpty() ? QStringLiteral("Quillor") : title;
}

BoxAnswer messageBox(const QString& text, const QString& title, BoxButtons buttons, BoxIcon icon,
                     QWidget* owner) {
    if (programEnding())
        return closedAnswer(buttons);
    if (handler())
        return handler()(text, boxCaption(title), buttons, icon);
    // Asked while its owner is away, the question waits for it, out of sight; an owner gone for
    // good takes the question with it. Asked without owner while the main window runs, it is the
    // main window's.
    owner = boxOwner(owner);
    const QPointer<QWidget> ownerGuard = owner;
    if (owner != nullptr && (!waitForOwner(owner, OwnedKind::AnswerBox) || ownerGuard == nullptr))
        return closedAnswer(buttons);
    // Made on the heap: an owner that goes while the question is open takes the box along.
    const QPointer<QMessageBox> box = new QMessageBox(owner);
    followOwner(box);
    box->setWindowTitle(boxCaption(title));
    // Texts from the service are shown as written, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(boxIcon(icon));
    QAbstractButton* yes = nullptr;
    if (buttons == BoxButtons::YesNo) {
        yes = box->addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QAbstractButton* no = box->addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box->setEscapeButton(no);
    } else {
        box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    }
    execOwned(*box);
    if (box == nullptr)
        return closedAnswer(buttons);
    const bool answeredYes = yes != nullptr && box->clickedButton() == yes;
    delete box.data();
    if (buttons == BoxButtons::YesNo)
        return answeredYes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

void setMessageBoxHandler(BoxHandler h) { handler() = std::move(h); }

} // namespace platform
