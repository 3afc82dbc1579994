#include "platform/msgbox.h"

#include "platform/boundary.h"
#include "platform/eventwait.h"
#include "platform/forms.h"
#include "platform/x11window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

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

QStyle::StandardPixmap standardPixmap(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Critical:
        return QStyle::SP_MessageBoxCritical;
    case BoxIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case BoxIcon::Exclamation:
        return QStyle::SP_MessageBoxWarning;
    case BoxIcon::Information:
    case BoxIcon::None:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// The system's box: a text beside its icon over one button, in a window of the program.
class SystemBoxForm final : public Form {
public:
    SystemBoxForm(const QString& text, BoxIcon icon, std::function<void()> closed)
        : Form(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
               Qt::WindowCloseButtonHint),
          m_closed(std::move(closed)) {
        setOwnedKind(OwnedKind::SystemBox);
        auto* picture = new QLabel(this);
        if (icon != BoxIcon::None) {
            const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            picture->setPixmap(style()->standardIcon(standardPixmap(icon), nullptr, this).pixmap(side, side));
        }
        auto* label = new QLabel(text, this);
        // Texts from the service are shown as written, never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFixedWidth(kTextWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_ok = new QPushButton(QStringLiteral("确定"), this);
        // Return and Space press it: it has the focus whenever the box has.
        m_ok->setAutoDefault(true);
        setFocusProxy(m_ok);
        connect(m_ok, &QPushButton::clicked, this, guard("SystemBox_OK", [this] { unload(); }));
        layOutBox(this, picture, label, {m_ok}, true);
    }

protected:
    bool queryUnload() override {
        if (std::function<void()> closed = std::exchange(m_closed, nullptr))
            closed();
        return true;
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            guarded("SystemBox_KeyDown", [this] { unload(); });
        else
            Form::keyPressEvent(event);
    }

private:
    static constexpr int kTextWidth = 300;
    QPushButton* m_ok;
    std::function<void()> m_closed;
};

} // namespace

void systemMessageBox(const QString& text, const QString& title, BoxIcon icon, QWidget* owner,
                      std::function<void()> closed) {
    if (waitsRefused())
        return;
    if (handler()) {
        (void)handler()(text, boxCaption(title), BoxButtons::Ok, icon);
        if (closed)
            closed();
        return;
    }
    auto* box = new SystemBoxForm(text, icon, std::move(closed));
    box->setWindowTitle(boxCaption(title));
    box->showForm(boxOwner(owner));
}

void layOutBox(QWidget* box, QWidget* picture, QWidget* text, const QList<QWidget*>& buttons, bool centred) {
    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(picture, 0, Qt::AlignTop);
    body->addWidget(text, 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    if (centred)
        row->addStretch(1);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(14, 14, 14, 10);
    outer->setSpacing(14);
    outer->addLayout(body);
    outer->addLayout(row);
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

QString boxCaption(const QString& title) {
    // The program's title, whatever its executable is called.
    return title.isEmpty() ? QStringLiteral("Quillor") : title;
}

BoxAnswer messageBox(const QString& text, const QString& title, BoxButtons buttons, BoxIcon icon,
                     QWidget* owner) {
    if (waitsRefused())
        return closedAnswer(buttons);
    if (handler())
        return handler()(text, boxCaption(title), buttons, icon);
    // Asked while its owner is away, the question waits for it, out of sight; an owner gone for
    // good takes the question with it. Asked without owner while the main window runs, it is the
    // main window's.
    owner = boxOwner(owner);
    const QPointer<QWidget> ownerGuard = owner;
    const quint64 asked = askForBox();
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
    const WaitSession session = currentWaitSession();
    execOwned(*box, asked);
    if (box == nullptr)
        return closedAnswer(buttons);
    // Closed by the end of its session, whatever was clicked in the same turn.
    if (waitSessionEnded(session)) {
        delete box.data();
        return closedAnswer(buttons);
    }
    const bool answeredYes = yes != nullptr && box->clickedButton() == yes;
    delete box.data();
    if (buttons == BoxButtons::YesNo)
        return answeredYes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

void setMessageBoxHandler(BoxHandler h) { handler() = std::move(h); }

} // namespace platform
