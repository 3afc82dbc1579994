/*
 * Runs the hidden form behind the tray icon's menu and the boss key. The constructor builds
 * MainMenu and hands it to the tray host and the mini window, together with a tray mouse handler;
 * the destructor takes all three back. Instrument entries start as one placeholder and grow on
 * demand as the quote loader names them. The hot keys live in one lazily made Hotkeys object.
 * SetHotkey works through it and turns a run-time error into a tray balloon, and hot key 1 toggles
 * the main window.
 */
#include "companions/menuform.h"

#include "common/windowutil.h"
#include "companions/mini.h"
#include "companions/tray.h"
#include "platform/tray.h"
#include "platform/vberror.h"
#include "state/session.h"
#include "state/usersettings.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

// Stays null until setHotkeyBackend makes the Hotkeys object.
std::unique_ptr<platform::Hotkeys>& hotkeys() {
    static std::unique_ptr<platform::Hotkeys> keys;
    return keys;
}

// The first use without a back end installs the default X11 one, so SetHotkey never meets a null
// object.
platform::Hotkeys& hotkeysInUse() {
    if (!hotkeys())
        setHotkeyBackend(nullptr);
    return *hotkeys();
}

// Does nothing while the mini window is not loaded; otherwise it keeps the window's own on-top
// state.
void applyMiniAlpha() {
    if (platform::isLoaded<MiniForm>()) {
        int alpha = AlphaValue;
        SetWindowAlpha(&Mini(), alpha, Mini().keptOnTop());
    }
}

} // namespace

MenuForm::MenuForm() : platform::Form(Qt::Window) {
    setWindowTitle(QStringLiteral("MenuForm"));
    MainMenu = new QMenu(QStringLiteral("Menu"), this);
    mShowme = MainMenu->addAction(QStringLiteral("显示程序(&V)"), this, [this] { mShowme_Click(); });
    mset = MainMenu->addAction(QStringLiteral("程序设置(&S)"), this, [this] {
        if (m_actions.showSettings)
            m_actions.showSettings();
    });
    MainMenu->addSeparator();
    selesc = MainMenu->addMenu(QStringLiteral("选择市场"));
    // Entry 0 exists from the start, so its click selects instrument 0 even before any name
    // arrives.
    a0.append(selesc->addAction(QStringLiteral("--"), this, [this] { a0_Click(0); }));
    mnow = MainMenu->addAction(QStringLiteral("复制当前行情信息(&N)"), this, [this] {
        if (m_actions.copyQuote)
            m_actions.copyQuote();
    });
    mhide = MainMenu->addAction(QStringLiteral("老板键(&H) Ctrl+Alt+W"), this, [this] { mhide_Click(); });
    Mquit = MainMenu->addAction(QStringLiteral("退出程序(&X)"), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    // Both callbacks check isLoaded, so they do nothing once the form is gone.
    platform::setTrayMouseHandler([](int message) {
        if (platform::isLoaded<MenuForm>())
            menuForm().trayMouse(message);
    });
    platform::setTrayContextMenu(MainMenu);
    setMiniMenu([](const QPoint& at) {
        if (platform::isLoaded<MenuForm>())
            menuForm().MainMenu->exec(at);
    });
}

MenuForm::~MenuForm() {
    platform::setTrayMouseHandler(nullptr);
    platform::setTrayContextMenu(nullptr);
    setMiniMenu(nullptr);
}

MenuForm& menuForm() { return platform::form<MenuForm>(); }

// Entries past names.size() are left as they were.
void MenuForm::setInstruments(const QStringList& names) {
    for (int i = 0; i < names.size(); ++i)
        setInstrument(i, names[i]);
}

// Missing entries up to index are made as placeholders, each capturing its own position. Example:
// with one entry, index 3 adds entries 1 to 3, and 1 and 2 stay "--" and uncheckable.
void MenuForm::setInstrument(int index, const QString& name) {
    if (index < 0)
        return;
    while (a0.size() <= index) {
        const int i = static_cast<int>(a0.size());
        a0.append(selesc->addAction(QStringLiteral("--"), this, [this, i] { a0_Click(i); }));
    }
    a0[index]->setText(name);
    a0[index]->setCheckable(true);
}

// An index outside the list unticks every entry.
void MenuForm::checkInstrument(int index) {
    for (int i = 0; i < a0.size(); ++i)
        a0[i]->setChecked(i == index);
}

bool MenuForm::hasInstruments() const { return !a0.isEmpty() && a0[0]->isCheckable(); }

void restoreMainWindow(platform::RoadBack road) {
    platform::Form* main = platform::mainForm();
    // A main window that a log-out has hidden is on its way out: it never comes back.
    if (main == nullptr || LogoutUnderWay)
        return;
    // In the state it had before it was minimised (the main window's Tag, which its record keeps).
    platform::bringMainBack(road);
}

void MenuForm::trayMouse(int message) {
    if (!MainStarted)
        return;
    // The right button's menu is the tray host's (setTrayContextMenu), so only the left press
    // is ours: it always brings the main window up.
    if (message == platform::kTrayLeftButtonDown) {
        restoreMainWindow(platform::RoadBack::TrayIcon);
        applyMiniAlpha();
    }
}

void MenuForm::mShowme_Click() { restoreMainWindow(platform::RoadBack::TrayMenu); }

void MenuForm::mhide_Click() {
    // Without a registered key nothing could bring a hidden program back.
    if (BossKeyOn && hotkeyRegistered()) {
        ShowHideMain();
        return;
    }
    TrayBalloon(this, QStringLiteral("您未启用老板键，无法隐藏程序。如果需要启用，请在程序设置里调整您的设置。"),
                QStringLiteral("未启用"), platform::kBalloonInfo);
}

void MenuForm::a0_Click(int Index) {
    if (m_actions.selectInstrument)
        m_actions.selectInstrument(Index);
}

// A new Hotkeys replaces the old one whole, and only id 1 has an action.
void setHotkeyBackend(std::unique_ptr<platform::HotkeyBackend> backend) {
    if (!backend)
        backend = platform::makeX11HotkeyBackend();
    hotkeys() = std::make_unique<platform::Hotkeys>(std::move(backend));
    hotkeys()->setAction([](int32_t id) {
        if (id == 1)
            ShowHideMain();
    });
}

// Only VbError is caught; any other exception passes to the caller.
bool SetHotkey(int32_t Id, const QString& KeySpec, const QString& Action, QWidget* Owner) {
    try {
        return hotkeysInUse().set(Id, KeySpec, Action);
    } catch (const platform::VbError& e) {
        TrayBalloon(Owner, QStringLiteral("注册热键时出错:\n") + e.description, QStringLiteral("操作提示"),
                    platform::kBalloonInfo);
        return false;
    }
}

// Gives false before any Hotkeys exists, and unlike hotkeysInUse it never creates one.
bool hotkeyRegistered() { return hotkeys() && hotkeys()->isRegistered(); }
