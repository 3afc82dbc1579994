#include "companions/custring.h"

#include "common/log.h"
#include "platform/boundary.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/vbtext.h"
#include "state/usersettings.h"

#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>

namespace {
constexpr int kTwips = 15;

// A wrapped plain-text label whose lines stand a third of their height apart. The Song face's ink
// reaches past its own ascent and reports a negative leading, so lines set at its line spacing
// touch; the pitch is taken from the taller of the face's metrics and the text's own ink (fallback
// glyphs included), so it holds at every scale.
class LeadedLabel : public QLabel {
public:
    using QLabel::QLabel;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        return layOut(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
    }
    [[nodiscard]] QSize sizeHint() const override {
        const int w = qMax(width(), 1);
        return {w, heightForWidth(w)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(qMax(width(), 1))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layOut(contentsRect().width(), &painter);
    }

private:
    [[nodiscard]] qreal pitch() const {
        const QFontMetricsF fm(font());
        const qreal body =
            qMax(qMax(fm.lineSpacing(), fm.height()), fm.tightBoundingRect(text()).height());
        return qCeil(body * 4 / 3);
    }
    // Lays the text out in `width` and draws it when given a painter; the height it takes.
    int layOut(int width, QPainter* painter) const {
        const qreal step = pitch();
        const QFontMetricsF fm(font());
        const qreal inkTop = qMin(-fm.ascent(), fm.tightBoundingRect(text()).top());
        const qreal inkBottom = qMax(fm.descent(), fm.tightBoundingRect(text()).bottom());
        // Half the spare room above a line, half below; the baseline set from the ink's own extent.
        const qreal baseline = (step - (inkBottom - inkTop)) / 2 - inkTop;
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const QPoint origin = contentsRect().topLeft();
        int lines = 0;
        for (const QString& paragraph : text().split(u'\n')) {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(qMax(width, 1));
                line.setPosition(QPointF(0, lines * step + baseline - line.ascent()));
                ++lines;
            }
            layout.endLayout();
            if (painter)
                layout.draw(painter, origin);
        }
        return qCeil(lines * step);
    }
};
} // namespace

// On top: the alert is already switched off once it rings, so the user must see it whatever the
// main window does meanwhile.
CustRingForm::CustRingForm() : platform::Form(Qt::Window | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("提醒"));
    setOwnedKind(platform::OwnedKind::Alert);
    setFixedSize(3420 / kTwips, 1590 / kTwips);
    // The message area scrolls: texts pile up while the user is away.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(90 / kTwips, 45 / kTwips, 3210 / kTwips, 915 / kTwips);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    Label1 = new LeadedLabel;
    Label1->setAutoFillBackground(false);
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    Label1->setFont(font);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);
    m_scroll->setWidget(Label1);
    Command1 = new QPushButton(QStringLiteral("知道了"), this);
    Command1->setGeometry(1260 / kTwips, 1125 / kTwips, 780 / kTwips, 375 / kTwips);
    connect(Command1, &QPushButton::clicked, this, platform::guard("custring Command1 clicked", [this] { unload(); }));
    // The button holds the focus; its keys reach the handler below before the button sees them.
    Command1->installEventFilter(this);
    setFocusProxy(Command1);
}

QString ringMessage(const QList<RingText>& texts) {
    QStringList lines;
    for (const RingText& t : texts)
        lines << platform::timeText(t.time.time()) + u' ' + t.text;
    return lines.join(u'\n');
}

void CustRingForm::addText(const QString& text) {
    m_texts.prepend({platform::pcNow(), text});
    Label1->setText(ringMessage(m_texts));
    m_scroll->verticalScrollBar()->setValue(0);
}

// It sounds as it comes in sight: an alert met while the boss key hides the program waits with
// it, silent, and sounds when the program is back.
void CustRingForm::showEvent(QShowEvent* event) {
    platform::Form::showEvent(event);
    if (!std::exchange(m_sounded, true))
        sound();
}

void CustRingForm::sound() {
    if (AlertMute)
        return;
    // The pop-up stays silent about it; the log keeps why, once a run.
    static const bool failureLogged = [] {
        platform::setSoundFailureHandler(
            [](const QString& why) { WriteLog(QStringLiteral("Alert sound not played: ") + why); });
        return true;
    }();
    (void)failureLogged;
    platform::soundPlayer().play(AlertSoundFile);
}

bool CustRingForm::queryUnload() {
    if (!AlertMute)
        platform::soundPlayer().stopAll();
    return true;
}

bool CustRingForm::eventFilter(QObject* watched, QEvent* event) {
    if (escapeUnloadsOtherKeysToMain(event))
        return true;
    return platform::Form::eventFilter(watched, event);
}

CustRingForm& custRing() { return platform::form<CustRingForm>(); }

void showCustRing(const QString& text, QWidget* owner) {
    CustRingForm& ring = custRing();
    ring.addText(text);
    ring.showForm(owner);
}
