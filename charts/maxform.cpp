/*
 * A form that hosts a browser pane filling its whole client area, kept hidden until SetShow
 * records a show type and reveals it. resizeEvent keeps the form at least 7000 by 5000 twips
 * through maxFormSnap, and keeps the pane matched to the form's size. Escape unloads the form.
 */
#include "charts/maxform.h"

#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "platform/screen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
constexpr double kMinWidth = 7000;
constexpr double kMinHeight = 5000;
} // namespace

// Each side is raised to its own minimum independently, so 6000 x 9000 twips becomes 7000 x 9000.
QSizeF maxFormSnap(const QSizeF& twips) {
    return {std::max(twips.width(), kMinWidth), std::max(twips.height(), kMinHeight)};
}

MaxForm::MaxForm() {
    setWindowTitle(QStringLiteral("K线看盘"));
    // Twips are divided by TwipsX and TwipsY to get pixels; resizeEvent multiplies back the same
    // way.
    resize(10365 / TwipsX, 8670 / TwipsY);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(platform::workAreaOf(screen).center() - rect().center());
    Web = platform::createBrowserPane(this);
    Web->setNewWindowsRefused(true);
    Web->hide();
}

void MaxForm::SetShow(int16_t type) {
    ShowType = type;
    Web->show();
    Web->setGeometry(0, 0, width(), height());
}

void MaxForm::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    const QSizeF now(width() * TwipsX, height() * TwipsY);
    const QSizeF snapped = maxFormSnap(now);
    if (snapped != now) {
        // Adding 0.5 before the cast rounds to the nearest pixel instead of truncating.
        resize(static_cast<int>(snapped.width() / TwipsX + 0.5),
               static_cast<int>(snapped.height() / TwipsY + 0.5));
        // Ends a sizing drag in progress.
        setEnabled(false);
        setEnabled(true);
    }
    // Web is checked because the constructor resizes the form before it creates the pane.
    if (Web != nullptr)
        Web->setGeometry(0, 0, width(), height());
}

void MaxForm::keyPressEvent(QKeyEvent* event) {
    // 27 is the Escape virtual-key code.
    if (platform::virtualKey(*event) == 27) {
        unload();
        return;
    }
    Form::keyPressEvent(event);
}

MaxForm& maxForm() { return platform::form<MaxForm>(); }
