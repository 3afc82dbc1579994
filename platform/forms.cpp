#include "platform/forms.h"

#include "platform/boundary.h"
#include "platform/desktop.h"
#include "platform/eventwait.h"
#include "platform/keys.h"
#include "platform/x11window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

#include <unordered_map>

namespace platform {
namespace {

struct Runtime {
    QList<Form*> loaded;
    std::unordered_map<std::type_index, Form*> globals;
    Form* main = nullptr;
    KeySink mainKeys;
    MainWindowRecord mainRecord;
    // Counts the program's moves of the main window away and back: a step waiting to finish a
    // road back (maximiseOnceMapped) gives up once another move came after it.
    quint64 mainMoves = 0;
    // Roads back still waiting for the window manager to map the main window (maximiseOnceMapped).
    int mainComingBack = 0;
    std::function<void()> quit;
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

// Writes the main window's record through `write`; the owned windows follow where that changed
// the state they see.
template <typename Write>
auto writeMainRecord(Write write) {
    MainWindowRecord& record = runtime().mainRecord;
    const OwnerState before = record.ownerState();
    auto result = write(record);
    if (Form* main = runtime().main; main != nullptr && record.ownerState() != before)
        main->scheduleFollowOwnerState();
    return result;
}

// Leaves the event loops rather than asking the windows to close (as quit() would): an unloaded
// form waiting for its deletion must not be asked again. Works before the main loop has begun too.
void leaveEventLoop() { endEventLoops(0); }

// Takes a form off every list; the last one leaving ends the process.
void forget(Form* form) {
    Runtime& r = runtime();
    if (!r.loaded.removeOne(form))
        return;
    std::erase_if(r.globals, [form](const auto& entry) { return entry.second == form; });
    if (r.main == form) {
        r.main = nullptr;
        r.mainKeys = nullptr;
        r.mainRecord = {};
    }
    if (r.loaded.isEmpty()) {
        if (r.quit)
            r.quit();
        else
            leaveEventLoop();
    }
}

// A modal window of the platform's own (a question box) that went with its owner, and that
// the owner's return brings back modal.
constexpr char kAwayWithOwner[] = "brelto_awayWithOwner";
constexpr char kOwnedModal[] = "brelto_ownedModal";

// The order boxes were asked for in, newest last: each ask (a show, or a show again) takes the
// next number, kept on the box's window.
constexpr char kAskedAt[] = "brelto_askedAt";

quint64 askedAt(const QWidget* window) { return window->property(kAskedAt).toULongLong(); }

bool isShownBox(const QWidget* window) {
    return askedAt(window) != 0 && window->isVisible() && !window->isMinimized();
}

// Whether a box asked for before `box` stands above other programs' windows now: to be in front of
// it, `box` must stand there too (no window of a lower layer covers one of a higher).
bool olderTopMostBoxInSight(const QWidget* box) {
    const quint64 asked = askedAt(box);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != box && isShownBox(w) && askedAt(w) < asked && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

// Puts a box about to be shown in the layer its place in the order needs.
void takeBoxLayer(QWidget* box, bool topMostOfItsOwn) {
    setStaysOnTop(box, topMostOfItsOwn || olderTopMostBoxInSight(box));
}

bool isPopupType(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop;
}

// Whether a top-most window of the program's own without owner (the mini window, kept above all
// others) covers part of `frame`: a window there stands in front of it only from the same layer.
bool coveredByTopMostFreeWindow(const QWidget* window, const QRect& frame) {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && !w->isMinimized() && w->parentWidget() == nullptr && askedAt(w) == 0 &&
            !isPopupType(w) && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            w->frameGeometry().intersects(frame))
            return true;
    return false;
}

constexpr char kPlacesItself[] = "brelto_placesItself";

// Keeps the shown windows inside the work areas of the screens there are, after every change of
// the screens; the changes of one moment (a monitor's going and the work area's new size) are
// answered once.
class ScreenKeeper : public QObject {
public:
    ScreenKeeper() : QObject(qGuiApp) {
        m_pass.setSingleShot(true);
        m_pass.setInterval(0);
        connect(&m_pass, &QTimer::timeout, this, [] {
            guarded("Forms_ScreensChanged", [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    keepInWorkArea(w);
            });
        });
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            follow(screen);
            m_pass.start();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { m_pass.start(); });
        for (QScreen* screen : QGuiApplication::screens())
            follow(screen);
    }

private:
    void follow(QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { m_pass.start(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { m_pass.start(); });
    }

    QTimer m_pass;
};

void keepWithinScreens() {
    if (qGuiApp == nullptr)
        return;
    static QPointer<ScreenKeeper> keeper;
    if (keeper == nullptr)
        keeper = new ScreenKeeper;
}

// Runs `framed` once the window manager has taken a window just shown on (its frame known), the
// first time it is exposed after the show, and again whenever the window manager gives it another
// frame while it stays shown: a busy window manager may frame a window after it first showed it,
// and say what its frame is only later still.
class OnceFramed : public QObject {
public:
    OnceFramed(QWidget* widget, QWindow* window, std::function<void()> framed)
        : QObject(window), m_widget(widget), m_framed(std::move(framed)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        switch (event->type()) {
        case QEvent::Expose:
            if (window->isExposed())
                m_exposed = true;
            checkSoon();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            checkSoon();
            break;
        case QEvent::Hide:
            window->removeEventFilter(this);
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    [[nodiscard]] QMargins margins() const {
        const QRect inner = m_widget->geometry();
        const QRect outer = m_widget->frameGeometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }

    // Looked at once what came with the event (the frame's extents) is read.
    void checkSoon() {
        if (m_queued || !m_exposed)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_queued = false;
            if (m_widget == nullptr || (m_ran && margins() == m_margins))
                return;
            m_ran = true;
            m_margins = margins();
            guarded("Form_Framed", m_framed);
        }, Qt::QueuedConnection);
    }

    QPointer<QWidget> m_widget;
    std::function<void()> m_framed;
    bool m_exposed = false;
    bool m_queued = false;
    bool m_ran = false;
    QMargins m_margins;
};

// Brings a window in front with the focus. A modal box asked for before it, still waiting for its
// answer, does not block it: the wait is for that box's answer, not for the news that came after.
// (Qt's modality only spares the modal window's transient children; the window manager keeps the
// owner it was told when the window was mapped.)
void standInFront(QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* handle = window->windowHandle();
    if (askedAt(window) != 0 && modal != nullptr && modal != window && modal->isVisible() && handle != nullptr &&
        modal->windowHandle() != nullptr && askedAt(modal) < askedAt(window))
        handle->setTransientParent(modal->windowHandle());
    window->raise();
    window->activateWindow();
}

// The newest box of `owner` comes in front and takes the focus.
void focusNewestBoxOf(const QWidget* owner) {
    QWidget* newest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != owner && isShownBox(w) && w->parentWidget() != nullptr && w->parentWidget()->window() == owner &&
            (newest == nullptr || askedAt(w) > askedAt(newest)))
            newest = w;
    if (newest != nullptr)
        standInFront(newest);
}

// Gives the newest box of `owner` the focus again once the windows just shown are on screen: a
// window manager gives a window the focus as it takes it on, which may be after the requests sent
// meanwhile, so the last window mapped, not the newest box, would keep it.
void focusNewestBoxOnceShown(QWidget* owner, const QList<QWidget*>& shown) {
    QList<QPointer<QWidget>> waiting;
    for (QWidget* w : shown)
        waiting.append(w);
    auto* look = new QTimer(owner);
    look->setInterval(40);
    auto tries = std::make_shared<int>(0);
    QObject::connect(look, &QTimer::timeout, owner, [owner, look, waiting, tries] {
        const bool pending = std::any_of(waiting.begin(), waiting.end(), [](const QPointer<QWidget>& w) {
            return w != nullptr && w->isVisible() && w->windowHandle() != nullptr && !w->windowHandle()->isExposed();
        });
        constexpr int kPatience = 25; // a second: a window manager that never shows them changes nothing
        if (pending && ++*tries < kPatience)
            return;
        look->deleteLater();
        look->stop();
        guarded("Form_FocusNewestBox", [owner] { focusNewestBoxOf(owner); });
    });
    look->start();
}

bool awayWithOwner(const QWidget* window) {
    if (const auto* form = qobject_cast<const Form*>(window))
        return form->isAwayWithOwner();
    return window->property(kAwayWithOwner).toBool();
}

// Ends a modal show once its window is hidden, unless it went with its owner, to come back with
// it. A minimised window gets a hide event too, but is not hidden.
class HiddenWatcher : public QObject {
public:
    HiddenWatcher(QWidget* window, QEventLoop& loop) : m_window(window), m_loop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Hide && m_window->isHidden() && !awayWithOwner(m_window))
            m_loop.quit();
        return false;
    }

private:
    QWidget* m_window;
    QEventLoop& m_loop;
};

} // namespace

Form::Form(Qt::WindowFlags flags)
    : QWidget(nullptr, flags | Qt::Window), m_freeType(windowType()),
      m_topMostByDesign(flags.testFlag(Qt::WindowStaysOnTopHint)) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    keepWithinScreens();
    runtime().loaded.append(this);
    followOwner(this);
    announceTitle(this);
}

// A form deleted without an unload (by its owner's deletion, say) still leaves the lists.
Form::~Form() { forget(this); }

bool Form::isLoaded() const { return runtime().loaded.contains(const_cast<Form*>(this)); }

bool Form::unload() { return unloadForm(true); }

bool Form::unloadForm(bool mayRefuse) {
    if (!isLoaded() || m_unloading)
        return true;
    m_unloading = true;
    if (!queryUnload() && mayRefuse) {
        m_unloading = false;
        return false;
    }
    const QList<Form*> forms = runtime().loaded;
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        if (runtime().loaded.contains(*it) && (*it)->parentWidget() == this)
            (*it)->unloadForm(false);
    }
    // A box answered hands the focus to the next one, not to whatever the window manager picks.
    const bool hadFocus = isActiveWindow();
    QPointer<Form> owner = qobject_cast<Form*>(parentWidget() != nullptr ? parentWidget()->window() : nullptr);
    m_wanted = false;
    hide();
    forget(this);
    deleteLater();
    if (hadFocus && owner != nullptr)
        owner->focusNewestBox();
    return true;
}

void Form::closeEvent(QCloseEvent* event) {
    // A close whose unloading raised is refused: the form stays as it was.
    bool unloaded = false;
    guarded("Form_QueryUnload", [&] { unloaded = unloadForm(true); });
    if (unloaded)
        event->accept();
    else
        event->ignore();
}

void Form::showForm(QWidget* owner, bool modal) {
    // A program that is ending opens no more windows, nor does the code of an ended session.
    if (!isLoaded() || waitsRefused())
        return;
    if (owner == this || (owner != nullptr && isAncestorOf(owner)))
        owner = nullptr;
    if (isBox(m_kind))
        setProperty(kAskedAt, askForBox());
    const Qt::WindowFlags flags = ownedWindowFlags(windowFlags(), m_freeType, owner != nullptr);
    if (owner != parentWidget() || flags != windowFlags())
        setParent(owner, flags);
    const bool placedItself = testAttribute(Qt::WA_Moved);
    if (modal && owner != nullptr && !ownedWindowRule(m_kind, ownerStateOf(owner)).opensNow) {
        // A modal window cannot leave without ending the wait for its answer, nor stand on the
        // desktop without its owner: it waits out of sight until the owner is back, and is not
        // shown at all when the owner goes for good.
        const QPointer<Form> self(this);
        const bool ownerBack = waitForOwner(owner, m_kind);
        if (!self || !ownerBack || !isLoaded())
            return;
    }
    if (!placedItself) {
        if (owner != nullptr)
            centreOnOwner(this);
        else
            centreOnScreen(this);
    }
    m_wanted = true;
    m_focusWhenOwnerActive = false;
    m_ownerStateSeen = owner == nullptr ? OwnerState::Hidden : ownerStateOf(owner);
    const bool opensNow = owner == nullptr || ownedWindowRule(m_kind, m_ownerStateSeen).opensNow;
    if (!modal) {
        if (!opensNow) {
            // Shown now, it would stand alone on the desktop, or stay iconic with its owner out of
            // the user's sight for good; it comes when its owner is back, placed on it then.
            m_awayWithOwner = true;
            hide();
            m_centreWhenShown = !placedItself;
            return;
        }
        m_awayWithOwner = false;
        // Asked for again while it is iconic: back on screen, not merely brought forward.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        takeLayer();
        show();
        standInFront(this);
        return;
    }
    // Modality takes effect when a window is shown.
    if (isVisible())
        hide();
    m_modal = true;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    const WaitScope scope(&loop);
    HiddenWatcher watcher(this, loop);
    installEventFilter(&watcher);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<Form> self(this);
    m_awayWithOwner = false;
    takeLayer();
    show();
    // A box that waited for its owner may find newer ones there: the newest stays in front.
    if (isBox(m_kind) && owner != nullptr) {
        focusNewestBoxOf(owner->window());
        focusNewestBoxOnceShown(owner->window(), {this});
    } else {
        standInFront(this);
    }
    if (!isHidden() && !scope.ended())
        loop.exec(QEventLoop::DialogExec);
    // The form may be gone by now: an unload inside the loop deletes it there.
    if (self) {
        removeEventFilter(&watcher);
        // Its session ended: no answer is awaited any more, and it is not left on screen (hidden
        // while still modal, so that it leaves the modal windows too).
        if (scope.ended())
            hide();
        m_modal = false;
        setWindowModality(Qt::NonModal);
    }
}

void Form::hideClosing() {
    m_closing = true;
    if (this == runtime().main)
        writeMainRecord([](MainWindowRecord& r) { return r.sendAway(MainPlace::Closing); });
    hide();
    // Already out of sight (in the tray), it tells the windows it owns all the same.
    scheduleFollowOwnerState();
}

bool Form::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Hide:
        // Hidden by its own doing, not its owner's: it no longer wants to be on screen.
        if (isHidden() && !m_awayWithOwner)
            m_wanted = false;
        scheduleFollowOwnerState();
        break;
    case QEvent::Show:
        m_shownOnce = true;
        // Shown minimised (a minimised start), it is on the taskbar from the first: the minimise
        // handler that says so runs later, and a box must not take it for on screen meanwhile.
        if (this == runtime().main)
            writeMainRecord([this](MainWindowRecord& r) {
                const bool first = r.place() == MainPlace::NotShown;
                r.firstShown();
                if (first && isMinimized())
                    r.sendAway(MainPlace::OnTaskbar);
                return true;
            });
        scheduleFollowOwnerState();
        if (!event->spontaneous())
            keepOnceFramed();
        break;
    case QEvent::WindowStateChange:
        scheduleFollowOwnerState();
        break;
    case QEvent::WindowActivate: {
        // Active as it was to be: nothing more to wait for (a later click on the owner is the
        // user's choice, not to be undone).
        m_focusWhenOwnerActive = false;
        bool broughtBack = false;
        for (Form* f : runtime().loaded)
            if (f->parentWidget() == this && std::exchange(f->m_focusWhenOwnerActive, false))
                broughtBack = true;
        // The owner took the focus after its boxes came back with it: theirs, as had they come
        // after it.
        if (broughtBack)
            focusNewestBox();
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void Form::scheduleFollowOwnerState() {
    if (std::exchange(m_followScheduled, true))
        return;
    // Once the change is through: the owner is mapped before the windows that come with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followScheduled = false;
            guarded("Form_OwnerState", [this] { followOwnerState(); });
        },
        Qt::QueuedConnection);
}

void Form::followOwnerState() {
    if (!isLoaded())
        return;
    const OwnerState state = ownerStateOf(this);
    // The other windows first, then the boxes in the order they were asked for: window managers
    // give a window the focus as it maps, and the newest box is to have it. The platform's own
    // question boxes take their places among the boxes.
    QList<QWidget*> owned;
    for (Form* f : runtime().loaded)
        if (f != this && f->parentWidget() != nullptr && f->parentWidget()->window() == this)
            owned.append(f);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Form*>(w) == nullptr && w->property(kOwnedModal).toBool() && w->parentWidget() != nullptr &&
            w->parentWidget()->window() == this)
            owned.append(w);
    std::stable_sort(owned.begin(), owned.end(),
                     [](const QWidget* a, const QWidget* b) { return askedAt(a) < askedAt(b); });
    bool broughtBack = false;
    QList<QWidget*> shown;
    for (QWidget* w : owned) {
        if (auto* f = qobject_cast<Form*>(w)) {
            const bool wasVisible = f->isVisible();
            broughtBack = f->follow(state) || broughtBack;
            if (!wasVisible && f->isVisible())
                shown.append(f);
            continue;
        }
        // A question waits for its answer: out of sight while the owner is away, the ways back to
        // it working meanwhile; back with it, modal again.
        const bool away = w->property(kAwayWithOwner).toBool();
        if (onScreen(state) && away) {
            w->setProperty(kAwayWithOwner, false);
            w->setWindowModality(Qt::ApplicationModal);
            takeBoxLayer(w, false);
            w->show();
            w->raise();
            shown.append(w);
            broughtBack = true;
        } else if (!onScreen(state) && !away && w->isVisible()) {
            w->setProperty(kAwayWithOwner, true);
            w->hide();
            w->setWindowModality(Qt::NonModal);
        }
    }
    if (broughtBack) {
        focusNewestBox();
        if (!shown.isEmpty())
            focusNewestBoxOnceShown(this, shown);
    }
}

bool Form::follow(OwnerState state) {
    if (!m_wanted)
        return false;
    const OwnerState before = std::exchange(m_ownerStateSeen, state);
    const bool entered = before != state;
    const bool inSight = onScreen(state) || ownedWindowRule(m_kind, state).staysInSight;
    if (inSight && m_awayWithOwner) {
        if (std::exchange(m_centreWhenShown, false))
            centreOnOwner(this);
        // Iconic with its owner (the window manager takes transient windows along): back with it.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        if (m_modal)
            setWindowModality(Qt::ApplicationModal);
        m_awayWithOwner = false;
        takeLayer();
        show();
        raise();
        m_focusWhenOwnerActive = isBox(m_kind);
        return true;
    }
    if (!inSight && entered && !m_awayWithOwner && isVisible()) {
        // A modal window goes too, its wait for the answer going on: the ways back to the owner
        // (the tray icon, the mini window) work while it is away.
        m_awayWithOwner = true;
        hide();
        if (m_modal)
            setWindowModality(Qt::NonModal);
        return false;
    }
    if (entered && onScreen(state) && !onScreen(before) && isVisible() && isTopMostBox(m_kind)) {
        // It stood above every window while its owner was away and stands there still; it takes
        // the focus once the owner is back if it is the newest box.
        m_focusWhenOwnerActive = true;
        return true;
    }
    if (entered && onScreen(state) && !onScreen(before) && isVisible()) {
        // It stood on the desktop while its owner was away (opened there: the settings or a copy's
        // box from the tray menu), where the window manager could not take it for the owner's,
        // and the windows that came back with the owner would stand over it. Mapped again after
        // them, it is the owner's again, in front.
        mapAgain();
        m_focusWhenOwnerActive = isBox(m_kind);
        return true;
    }
    return false;
}

void Form::focusNewestBox() { focusNewestBoxOf(this); }

bool Form::takesCoveredLayer() const {
    return !isBox(m_kind) && !m_topMostByDesign && parentWidget() != nullptr && !isPopupType(this);
}

void Form::takeLayer() {
    if (isBox(m_kind))
        takeBoxLayer(this, isTopMostBox(m_kind));
    else if (takesCoveredLayer())
        setStaysOnTop(this, coveredByTopMostFreeWindow(this, frameGeometry()));
}

void Form::keepOnceFramed() {
    QWindow* handle = windowHandle();
    if (handle == nullptr)
        return;
    const QPointer<Form> self(this);
    new OnceFramed(this, handle, [self] {
        if (self == nullptr || !self->isVisible())
            return;
        keepInWorkArea(self);
        // Its frame known and its place kept, a window the top-most mini window covers comes in
        // front of it.
        if (self->takesCoveredLayer() && !self->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            coveredByTopMostFreeWindow(self, self->frameGeometry())) {
            setStaysOnTop(self, true);
            self->raise();
        }
    });
}

void Form::mapAgain() {
    if (!isVisible())
        return;
    // Above every window it is in front of those mapped before anyway, raised among its like; the
    // state a window manager reads as it maps a window would be lost to one withdrawn and mapped
    // at once.
    if (isBox(m_kind) && (isTopMostBox(m_kind) || olderTopMostBoxInSight(this))) {
        setStaysOnTop(this, true);
        raise();
        return;
    }
    remapNow();
    const QPointer<Form> self(this);
    remapIfLost(
        this,
        [self] {
            if (self == nullptr || !self->m_wanted || self->m_awayWithOwner)
                return false;
            const QWidget* owner = self->parentWidget();
            return owner == nullptr || onScreen(ownerStateOf(owner));
        },
        [self] {
            if (self != nullptr)
                self->remapNow();
        });
}

void Form::remapNow() {
    // Hidden on the way to being shown again: it still wants to be on screen.
    m_awayWithOwner = true;
    hide();
    m_awayWithOwner = false;
    if (isBox(m_kind))
        takeBoxLayer(this, false);
    show();
    raise();
}

OwnedWindowRule ownedWindowRule(OwnedKind kind, OwnerState state) {
    if (state == OwnerState::Closing)
        return {false, false};
    if (onScreen(state))
        return {true, true};
    switch (kind) {
    case OwnedKind::Alert:
    case OwnedKind::SystemBox:
        // Its news cannot wait for the owner; only the boss key, which the user chose to hide the
        // whole program with, holds it back, and it comes back with the program.
        return {state != OwnerState::Hidden, state != OwnerState::Hidden};
    case OwnedKind::SettingsDialog:
        // Chosen in the tray menu, where nothing else on screen would answer the choice; once
        // open it is a tool window like the others.
        return {state != OwnerState::Hidden, false};
    case OwnedKind::SelfClosingBox:
        // It confirms what was just done (a copy from the tray menu) and goes by itself, so it
        // cannot be left floating over other programs: seen now, or its news is stale when the
        // owner is back. The boss key's hiding still holds it back.
        return {state != OwnerState::Hidden, false};
    case OwnedKind::Tool:
    case OwnedKind::AnswerBox:
        break;
    }
    return {false, false};
}

OwnerState ownerStateOf(const QWidget* owner) {
    if (owner == nullptr)
        return OwnerState::Hidden;
    const QWidget* window = owner->window();
    if (const auto* form = qobject_cast<const Form*>(window); form != nullptr && form->isClosing())
        return OwnerState::Closing;
    // What a window manager keeps of a hidden window is no guide: the program's record is.
    if (window == runtime().main)
        return runtime().mainRecord.ownerState();
    if (window->isMinimized())
        return window->isVisible() ? OwnerState::Minimised : OwnerState::InTray;
    if (!window->isVisible())
        return OwnerState::Hidden;
    return window->isMaximized() ? OwnerState::Maximised : OwnerState::Normal;
}

namespace {

// Ends a wait once the owner's window is shown, hidden or changes its state.
class OwnerStateWatcher : public QObject {
public:
    explicit OwnerStateWatcher(std::function<void()> changed) : m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
            event->type() == QEvent::WindowStateChange)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

bool waitForOwner(QWidget* owner, OwnedKind kind) {
    if (owner == nullptr)
        return !programEnding();
    const QPointer<QWidget> window = owner->window();
    const auto mayOpen = [&] { return window != nullptr && ownedWindowRule(kind, ownerStateOf(window)).opensNow; };
    const auto gone = [&] {
        return window == nullptr || ownerStateOf(window) == OwnerState::Closing || waitsRefused();
    };
    if (mayOpen() || gone())
        return mayOpen() && !waitsRefused();
    QEventLoop loop;
    const WaitScope scope(&loop);
    // Left once what the owner's change set going has run (its windows come back with it), so a
    // window that waited opens in front of them.
    const auto look = [&] {
        if (mayOpen() || gone())
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    OwnerStateWatcher watcher(look);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The state is read after the change is through; a slow look also catches a road that tells
    // nothing.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, look);
    poll.start(250);
    if (!scope.ended())
        loop.exec();
    if (window != nullptr)
        window->removeEventFilter(&watcher);
    return mayOpen() && !programEnding() && !scope.ended();
}

namespace detail {

Form* globalForm(std::type_index type) {
    const auto& globals = runtime().globals;
    const auto it = globals.find(type);
    return it == globals.end() ? nullptr : it->second;
}

void bindGlobalForm(std::type_index type, Form* form) { runtime().globals[type] = form; }

} // namespace detail

QList<Form*> loadedForms() { return runtime().loaded; }

void unloadAll(const std::function<bool(Form*)>& keep) {
    const QList<Form*> forms = runtime().loaded;
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        // Skip forms that went with their owner; their pointers may no longer be valid.
        if (!runtime().loaded.contains(*it))
            continue;
        if (keep && keep(*it))
            continue;
        (*it)->unload();
    }
}

void setQuitHandler(std::function<void()> quit) { runtime().quit = std::move(quit); }

void setMainForm(Form* form, KeySink receiveKeyDown) {
    Runtime& r = runtime();
    if (form == nullptr || !form->isLoaded()) {
        r.main = nullptr;
        r.mainKeys = nullptr;
        r.mainRecord = {};
        return;
    }
    if (r.main != form) {
        r.mainRecord = {};
        if (form->isVisible())
            r.mainRecord.firstShown();
    }
    r.main = form;
    r.mainKeys = std::move(receiveKeyDown);
}

Form* mainForm() { return runtime().main; }

bool Form::escapeUnloadsOtherKeysToMain(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = virtualKey(*key);
    if (code == VK_ESCAPE) {
        unload();
        return true;
    }
    if (code != 0)
        sendKeyToMain(code, shiftMask(key->modifiers()));
    return false;
}

Qt::WindowFlags ownedWindowFlags(Qt::WindowFlags flags, Qt::WindowType freeType, bool owned) {
    const Qt::WindowType type = static_cast<Qt::WindowType>(int(flags & Qt::WindowType_Mask));
    Qt::WindowType wanted = type;
    if (owned && type == Qt::Window)
        wanted = Qt::Dialog;
    else if (!owned && type == Qt::Dialog && freeType == Qt::Window)
        wanted = Qt::Window;
    return (flags & ~Qt::WindowType_Mask) | wanted;
}

QPoint centredOn(const QRect& frame, const QRect& owner, const QRect& available) {
    QRect placed = frame;
    placed.moveCenter(owner.center());
    return keptInside(placed, available);
}

QPoint keptInside(const QRect& frame, const QRect& available) {
    if (!available.isValid())
        return frame.topLeft();
    QRect placed = frame;
    // The title bar stays reachable: right and bottom edges first, then left and top.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed.topLeft();
}

QRect workAreaFor(const QRect& frame, const std::vector<ScreenArea>& screens) {
    const ScreenArea* most = nullptr;
    qint64 mostShare = 0;
    const ScreenArea* nearest = nullptr;
    qint64 nearestDistance = 0;
    for (const ScreenArea& s : screens) {
        const QRect common = frame & s.geometry;
        const qint64 share = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (share > mostShare) {
            most = &s;
            mostShare = share;
        }
        const qint64 dx = std::max({0, s.geometry.left() - frame.right(), frame.left() - s.geometry.right()});
        const qint64 dy = std::max({0, s.geometry.top() - frame.bottom(), frame.top() - s.geometry.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &s;
            nearestDistance = distance;
        }
    }
    if (most != nullptr)
        return most->workArea;
    return nearest != nullptr ? nearest->workArea : QRect();
}

void keepInWorkArea(QWidget* window) {
    if (window == nullptr || !window->isWindow() || !window->isVisible() || isPopupType(window) ||
        window->property(kPlacesItself).toBool())
        return;
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect frame = window->frameGeometry();
    const QPoint at = keptInside(frame, workAreaFor(frame, desktopScreens()));
    if (at != frame.topLeft())
        window->move(at);
}

void setPlacesItself(QWidget* window) {
    if (window != nullptr)
        window->setProperty(kPlacesItself, true);
}

QWidget* boxOwner(QWidget* owner) {
    if (owner != nullptr)
        return owner;
    Form* main = mainForm();
    return main != nullptr && main->hasBeenShown() && !main->isClosing() ? main : nullptr;
}

quint64 askForBox() {
    static quint64 asked = 0;
    return ++asked;
}

void execOwned(QDialog& dialog, quint64 asked) {
    QEventLoop loop;
    const WaitScope scope(&loop);
    if (scope.ended())
        return;
    HiddenWatcher watcher(&dialog, loop);
    dialog.installEventFilter(&watcher);
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    const QPointer<QDialog> guard(&dialog);
    dialog.setProperty(kOwnedModal, true);
    dialog.setProperty(kAwayWithOwner, false);
    dialog.setProperty(kAskedAt, asked != 0 ? asked : askForBox());
    dialog.setWindowModality(Qt::ApplicationModal);
    takeBoxLayer(&dialog, false);
    dialog.show();
    // Asked for before it could be shown (its owner was away), it may find newer boxes there,
    // which the desktop would stack under it, the window it mapped last: they are mapped again
    // after it, in their order (those above other programs stand over it anyway).
    if (dialog.parentWidget() != nullptr) {
        QWidget* owner = dialog.parentWidget()->window();
        QList<Form*> newer;
        for (Form* f : runtime().loaded)
            if (f->parentWidget() != nullptr && f->parentWidget()->window() == owner && isShownBox(f) &&
                askedAt(f) > askedAt(&dialog) && !f->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                newer.append(f);
        std::stable_sort(newer.begin(), newer.end(),
                         [](const Form* a, const Form* b) { return askedAt(a) < askedAt(b); });
        QList<QWidget*> shown{&dialog};
        for (Form* f : newer) {
            f->mapAgain();
            shown.append(f);
        }
        focusNewestBoxOf(owner);
        focusNewestBoxOnceShown(owner, shown);
    } else {
        standInFront(&dialog);
    }
    if (!dialog.isHidden() && !scope.ended())
        loop.exec(QEventLoop::DialogExec);
    if (guard) {
        dialog.removeEventFilter(&watcher);
        dialog.setProperty(kOwnedModal, false);
        // Its session ended: closed unanswered.
        if (scope.ended())
            dialog.hide();
    }
}

namespace {

void showBack(QWidget* window, Qt::WindowStates state) {
    if (!(state & Qt::WindowMinimized))
        forgetMinimisedMarks(window);
    window->setWindowState(state);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void bringBack(QWidget* window, Qt::WindowStates state) {
    if (window == nullptr || !window->isWindow())
        return;
    mapAtRestoreGeometry(window);
    showBack(window, state);
}

MainWindowRecord& mainRecord() { return runtime().mainRecord; }

bool sendMainAway(MainPlace where) {
    Form* main = runtime().main;
    if (main == nullptr || !writeMainRecord([where](MainWindowRecord& r) { return r.sendAway(where); }))
        return false;
    ++runtime().mainMoves;
    if (where == MainPlace::Closing)
        main->hideClosing();
    else if (where != MainPlace::OnTaskbar)
        main->hide();
    return true;
}

namespace {

const QScreen* screenNamed(const QString& name) {
    if (name.isEmpty())
        return nullptr;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

QString screenNameOf(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen != nullptr ? screen->name() : QString();
}

// Some window managers (xfwm4) take a window that maps asking to be maximised for maximised but
// leave it at the size it mapped at. Once the window manager has mapped the main window, one that
// does not cover its work area is maximised again (after a step to normal, so that the window
// manager hears a change), unless the program moved it meanwhile; a window manager that never maps
// it leaves it as it is. Once only: a window the user makes normal afterwards stays normal.
void maximiseOnceMapped(Form* main) {
    auto* poll = new QTimer(main);
    poll->setInterval(30);
    const QDeadlineTimer deadline(20000);
    const quint64 move = runtime().mainMoves;
    ++runtime().mainComingBack;
    QObject::connect(poll, &QObject::destroyed, [] { --runtime().mainComingBack; });
    QObject::connect(poll, &QTimer::timeout, main, [main, poll, deadline, move] {
        const bool moved = main != runtime().main || runtime().mainMoves != move;
        const bool mapped = mappedOnDesktop(main).value_or(true) && !iconicOnDesktop(main).value_or(false);
        if (!moved && !mapped && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (moved || !mapped || !runtime().mainRecord.onScreen() || !main->isVisible() || main->isMinimized())
            return;
        const QRect area = workAreaOf(main->screen());
        const QRect frame = main->frameGeometry();
        // Some window managers leave a maximised frame a little short of the work area.
        if (area.isValid() && frame.width() * 10 >= area.width() * 9 && frame.height() * 10 >= area.height() * 9)
            return;
        main->setWindowState(Qt::WindowNoState);
        main->setWindowState(Qt::WindowMaximized);
    });
    poll->start();
}

} // namespace

bool mainComingBack() { return runtime().mainComingBack > 0; }

bool bringMainBack(RoadBack road) {
    Form* main = runtime().main;
    if (main == nullptr)
        return false;
    MainWindowRecord& record = runtime().mainRecord;
    switch (record.place()) {
    case MainPlace::Closing:
        return false;
    case MainPlace::NotShown:
        bringBack(main, main->windowState() & ~Qt::WindowMinimized);
        return true;
    case MainPlace::OnScreen:
        bringBack(main, record.shape().maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        return true;
    default:
        break;
    }
    MainShape shape;
    if (!writeMainRecord([&](MainWindowRecord& r) { return r.bringBack(road, &shape); }))
        return false;
    ++runtime().mainMoves;
    // Withdrawn, the window is new to the window manager when it maps: it maps at its normal
    // geometry (as the desktop last held it on screen; the record's where the desktop never did),
    // on its recorded screen.
    const bool withdrawn = !main->isVisible();
    QRect normal = restoreGeometry(main);
    if (!normal.isValid())
        normal = shape.normalGeometry;
    if (const QScreen* screen = screenNamed(shape.screen))
        normal = normalGeometryOn(normal, workAreaOf(screen));
    const Qt::WindowStates state = shape.maximised ? Qt::WindowMaximized : Qt::WindowNoState;
    if (!withdrawn || !normal.isValid()) {
        bringBack(main, state);
    } else {
        mapAtGeometry(main, normal);
        // Qt takes a geometry set for a state of its own (normal): a window to come back
        // maximised maps asking for that alone, its normal geometry left to the window manager.
        if (!shape.maximised)
            main->setGeometry(normal);
        showBack(main, state);
    }
    if (withdrawn && shape.maximised && mappedOnDesktop(main).has_value())
        maximiseOnceMapped(main);
    return true;
}

void mainWindowReported(QWidget* main) {
    if (main == nullptr || main != runtime().main)
        return;
    const MainWindowRecord& record = runtime().mainRecord;
    // Restored from its taskbar entry by the desktop: a road back like the program's. Only once the
    // window manager has it mapped and not iconic: Qt's state alone can read "not minimised" for a
    // window started minimised that the window manager has not taken on yet.
    const std::optional<bool> mapped = mappedOnDesktop(main);
    const bool restoredByDesktop =
        mapped.has_value() ? *mapped && iconicOnDesktop(main) == std::optional<bool>(false) : true;
    if (record.place() == MainPlace::OnTaskbar && main->isVisible() && !main->isMinimized() && restoredByDesktop)
        writeMainRecord([](MainWindowRecord& r) { return r.bringBack(RoadBack::Taskbar, nullptr); });
    if (!record.onScreen() || !main->isVisible() || main->isMinimized())
        return;
    const MainShape shape{main->isMaximized(), main->isMaximized() ? QRect() : main->geometry(), screenNameOf(main)};
    writeMainRecord([&](MainWindowRecord& r) {
        r.desktopReports(shape);
        return true;
    });
}

void centreOnOwner(QWidget* window) {
    if (window == nullptr || !window->isWindow() || window->parentWidget() == nullptr)
        return;
    const QWidget* owner = window->parentWidget()->window();
    const QScreen* screen = owner->screen();
    const QRect available = workAreaOf(screen);
    // An owner not shown yet (a start-up notice) will stand on the work area.
    const QRect area = owner->isVisible() ? owner->frameGeometry() : available;
    if (!area.isValid())
        return;
    // Laid-out forms take their size when shown: the size they will have.
    if (window->layout() != nullptr)
        window->adjustSize();
    window->move(centredOn(window->frameGeometry(), area, available));
}

void centreOnScreen(QWidget* window) {
    if (window == nullptr || !window->isWindow())
        return;
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect available = workAreaOf(screen);
    if (window->layout() != nullptr)
        window->adjustSize();
    window->move(centredOn(window->frameGeometry(), available, available));
}

void sendKeyToMain(int keyCode, int shift) {
    const Runtime& r = runtime();
    if (r.main == nullptr || !r.mainKeys)
        return;
    // A copy: the handler may unload the main window, which drops the registered one.
    const KeySink sink = r.mainKeys;
    sink(keyCode, shift);
}

} // namespace platform
