#pragma once

#include "platform/mainrecord.h"
#include "platform/desktop.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QCloseEvent;
class QDialog;

namespace platform {

// The owned windows and their owner. Each kind of owned window does one thing when it is asked to
// open while its owner is in a state, and one thing when it is on screen and its owner enters a
// state; the main window's roads out and back (title-bar button, tray icon and menu, mini window,
// boss key, a second start's hand-over, log-out) all end in one of these states, and the windows
// follow from here, never from the road.
enum class OwnedKind {
    Tool,           // opened by the user to work in: calculators, the alert editor, the log-in window
    AnswerBox,      // a box that waits for the user's answer: notices, questions
    SelfClosingBox, // a box that closes itself after a time, counted while it is in sight
    Alert,          // the alert pop-up: in sight, above every window, whatever the owner does
    SystemBox,      // news that cannot wait: in sight at once, above every window, blocking nothing
    SettingsDialog, // the settings, which the tray menu opens while the owner is away
};

enum class OwnerState {
    Normal,
    Maximised,
    Minimised,  // iconic, still in the taskbar
    InTray,     // minimised and hidden: only the tray icon and the mini window remain
    Hidden,     // hidden by the boss key, or not shown yet
    Closing,    // going for good (a log-out)
};

struct OwnedWindowRule {
    // Asked to open in this state: on screen now, or kept until the owner is back on screen.
    bool opensNow = false;
    // On screen when the owner enters this state: stays, or leaves and comes back with the owner.
    bool staysInSight = false;
};

// On the platform the program was designed for, owned windows leave with a minimised owner and
// come back with it, top-most or not; the alert and the settings the tray opens are the
// exceptions the program needs.
[[nodiscard]] OwnedWindowRule ownedWindowRule(OwnedKind kind, OwnerState state);

// The state of an owner window as the owned windows see it: the main window's from its record
// (mainRecord), another window's from Qt.
[[nodiscard]] OwnerState ownerStateOf(const QWidget* owner);
[[nodiscard]] constexpr bool onScreen(OwnerState state) {
    return state == OwnerState::Normal || state == OwnerState::Maximised;
}

// Waits, with the event loop running, until a window of `kind` may open for `owner` (its rule's
// opensNow), as a modal window must that cannot be shown before then: true once it may, false
// when the owner goes for good (unloaded or closing), or the program or the wait's session ends
// first.
[[nodiscard]] bool waitForOwner(QWidget* owner, OwnedKind kind);

// Boxes stand in one order, the newest in front of all the program's windows, with the focus.
[[nodiscard]] constexpr bool isBox(OwnedKind kind) {
    return kind == OwnedKind::AnswerBox || kind == OwnedKind::SelfClosingBox || kind == OwnedKind::Alert ||
           kind == OwnedKind::SystemBox;
}

// A box that stands above other programs' windows of its own: the user must see it whatever the
// main window does, short of the boss key.
[[nodiscard]] constexpr bool isTopMostBox(OwnedKind kind) {
    return kind == OwnedKind::Alert || kind == OwnedKind::SystemBox;
}

// A window of the program. Constructing a form loads it; unloading hides it, forgets it at once
// and deletes it when control is back in the event loop, so an unload from one of its own event
// handlers is safe. The process ends when the last loaded form unloads (Qt's quit-on-last-window
// stays off: hidden forms such as the tray's owner keep the program alive).
class Form : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form)
public:
    explicit Form(Qt::WindowFlags flags = Qt::Window);
    ~Form() override;

    // Shows the form with `owner` as its owner window: transient for it on the window manager
    // unless it is top-most (see followOwner); it stays above the owner, has no taskbar entry of
    // its own, unloads with it, and opens centred on it unless the form has placed itself. No
    // owner makes it a free window, centred on the screen's work area unless placed. A modal show
    // blocks input to the other windows and returns once the form is hidden or unloaded; a nested
    // event loop keeps timers, sockets and the other windows' painting running meanwhile; the end
    // of its session ends that wait, the form hidden. Nothing is shown once the program is ending,
    // nor by the code of an ended session (waitsRefused).
    // Whether an owned form opens now or waits for its owner, and what it does when its owner
    // leaves the screen and comes back, is its kind's rule (ownedWindowRule).
    void showForm(QWidget* owner = nullptr, bool modal = false);

    void setOwnedKind(OwnedKind kind) { m_kind = kind; }
    [[nodiscard]] OwnedKind ownedKind() const { return m_kind; }

    // Gone out of sight with its owner, to come back with it.
    [[nodiscard]] bool isAwayWithOwner() const { return m_awayWithOwner; }
    // Has been on screen (its first show is behind it).
    [[nodiscard]] bool hasBeenShown() const { return m_shownOnce; }

    // Maps the shown form again, its wants unchanged: the desktop stacks a window it maps over the
    // windows mapped before, so it comes in front of those. A box above every window is raised
    // instead.
    void mapAgain();

    // The owner is on its way out (a log-out): hidden now, and its owned windows go with it.
    void hideClosing();
    [[nodiscard]] bool isClosing() const { return m_closing; }

    // False when queryUnload refused; true when unloaded now or before. The forms it owns unload
    // first, without the right to refuse: their windows go with the owner's.
    bool unload();

    [[nodiscard]] bool isLoaded() const;

    // Applies the owned windows' rule again once control is back in the event loop: the owner's
    // state changed (Qt's, or the main window's record).
    void scheduleFollowOwnerState();

protected:
    // Runs right after a global form is created, once its accessor returns it: load code that
    // reaches the form through its accessor belongs here, not in the constructor.
    virtual void formLoad() {}
    // Runs when the form is about to unload (also when the user closes its window), while it is
    // still whole; false keeps it loaded.
    virtual bool queryUnload() { return true; }

    void closeEvent(QCloseEvent* event) final;
    bool event(QEvent* event) override;

    // The keys of a companion window: Escape unloads it (true: the key is used up), any other key
    // is handed to the main window as well and goes on to its control (false).
    bool escapeUnloadsOtherKeysToMain(QEvent* event);

private:
    // Hides and shows the window at once, its wants unchanged.
    void remapNow();
    template <typename F>
    friend F& form();

    bool unloadForm(bool mayRefuse);

    // Applies the owned windows' rule to every window this form owns, for its state now.
    void followOwnerState();
    // Puts this owned form where its rule says, for its owner's state `state`; true when it came
    // back into sight with its owner.
    bool follow(OwnerState state);
    // The newest shown box of this form comes in front and takes the focus.
    void focusNewestBox();
    // Puts the form about to be shown in its layer: a box where its place in the order of boxes
    // needs it; an owned window in the top-most layer where the top-most mini window covers it,
    // so that it can stand in front of it.
    void takeLayer();
    [[nodiscard]] bool takesCoveredLayer() const;
    // Once the window manager has framed the window just shown, and again when it frames it anew:
    // kept inside the work area, and in front of the top-most mini window where that covers it.
    void keepOnceFramed();

    OwnedKind m_kind = OwnedKind::Tool;
    // The form wants to be on screen (shown and not since hidden or unloaded by its own doing).
    bool m_wanted = false;
    // Hidden, or kept from showing, because of its owner's state; shown again when the owner is back.
    bool m_awayWithOwner = false;
    bool m_centreWhenShown = false;
    // Brought back with its owner: it takes the focus once the owner has it.
    bool m_focusWhenOwnerActive = false;
    bool m_followScheduled = false;
    // The owner's state this owned form was last shown or placed in: only a change from it takes
    // the form away, so the rule applied again (another window's show, a step queued before the
    // form opened) leaves what opened in that state, such as the settings the tray menu asked for.
    OwnerState m_ownerStateSeen = OwnerState::Hidden;
    bool m_closing = false;
    bool m_modal = false;   // shown modal, waiting for its answer
    bool m_shownOnce = false;

    bool m_unloading = false;
    // The window type the form was made with, which it takes back when shown without owner.
    Qt::WindowType m_freeType;
    // Made above all other windows (the alert pop-up, the system box): its layer is its own.
    bool m_topMostByDesign = false;
};

namespace detail {
[[nodiscard]] Form* globalForm(std::type_index type);
void bindGlobalForm(std::type_index type, Form* form);
} // namespace detail

// The one global instance of form class F, created (loaded) on first use and again after it
// was unloaded. Later forms define their accessors on top: `Main()`, `Mini()`.
template <typename F>
F& form() {
    static_assert(std::is_base_of_v<Form, F>, "a global form derives from platform::Form");
    if (Form* existing = detail::globalForm(typeid(F)))
        return static_cast<F&>(*existing);
    F* created = new F;
    detail::bindGlobalForm(typeid(F), created);
    static_cast<Form*>(created)->formLoad();
    return *created;
}

// Whether the global instance of F is loaded; never loads it.
template <typename F>
[[nodiscard]] bool isLoaded() {
    return detail::globalForm(typeid(F)) != nullptr;
}

// Unloads the global instance of F when it is loaded; never loads it. False when it refused.
template <typename F>
bool unload() {
    Form* f = detail::globalForm(typeid(F));
    return f == nullptr || f->unload();
}

// Every loaded form, global or not, in the order they were loaded.
[[nodiscard]] QList<Form*> loadedForms();

// Unloads every loaded form, the most recently loaded first, except those `keep` holds on to.
void unloadAll(const std::function<bool(Form*)>& keep = {});

// What ends the process when the last form unloads; by default every event loop is left with
// code 0 and none runs again (endEventLoops), also when the main loop has not begun yet. Tests
// install a fake; a null one restores the default.
void setQuitHandler(std::function<void()> quit);

// The main window announces itself while it is loaded: the owner of program-wide notices and the
// handler its companion windows hand their key presses to (virtual-key code and shift mask). It
// is forgotten when that form unloads; a null form forgets it at once.
using KeySink = std::function<void(int keyCode, int shift)>;
void setMainForm(Form* form, KeySink receiveKeyDown);

// The main window while it is loaded, else nullptr; asking never loads it.
[[nodiscard]] Form* mainForm();

// The record of where the main window is and why (mainrecord.h), begun afresh for each main
// window announced by setMainForm. The code that sends the main window away writes it (a
// minimise, the tray, the boss key, a log-out's hideClosing); every rule that asks reads it.
[[nodiscard]] MainWindowRecord& mainRecord();

// Sends the main window to `where` and hides it there (the tray, the boss key's hiding): the
// record first, so that everything the hiding sets off finds the window away. False, and nothing
// hidden, where the record's rules refuse the move or no main window is loaded.
bool sendMainAway(MainPlace where);

// Brings the main window back on screen by `road` in the shape its record holds (maximised or its
// normal geometry, on its screen), in front and with the focus. A window on screen already only
// comes in front; one not shown yet is shown; a closing one stays away (false).
bool bringMainBack(RoadBack road);
// Whether a road back is still under way: the window manager has not mapped the main window yet,
// and the step that keeps a maximised window maximised once mapped has not run.
[[nodiscard]] bool mainComingBack();

// Tells the main window's record the shape the desktop reports of it (taken only while it is on
// screen), and takes a restore from its taskbar entry (the desktop un-minimising it) for a road
// back. Called by the main window at each change of its state or size.
void mainWindowReported(QWidget* main);

// Hands a key to the main window's handler; nothing happens while the main window isn't loaded.
void sendKeyToMain(int keyCode, int shift);

// The flags of a form shown with (`owned`) or without an owner. An owned plain window becomes a
// dialog, the type the window manager keeps above its owner (a plain window's transient parent
// never reaches it); without owner the form takes back `freeType`, the type it was made with.
[[nodiscard]] Qt::WindowFlags ownedWindowFlags(Qt::WindowFlags flags, Qt::WindowType freeType, bool owned);

// Where a window whose frame is `frame` stands centred on `owner`'s frame, kept inside
// `available` (the screen's work area) as far as it fits: its new top-left corner.
[[nodiscard]] QPoint centredOn(const QRect& frame, const QRect& owner, const QRect& available);

// The owner a box without one belongs to: the main window once it has been on screen (and is not
// going), so that a box the program opens from anywhere follows it like the boxes it owns; none
// before then (the log-in, the main window's own start-up), when it stands alone.
[[nodiscard]] QWidget* boxOwner(QWidget* owner);

// The place in the order of boxes of a box asked for now: a box that must wait before it can be
// made (its owner is away) takes its place when it is asked for, not when it is shown.
[[nodiscard]] quint64 askForBox();

// Shows a dialog of the platform's own (a question box) modal and returns once it is finished,
// closed or hidden, or destroyed, or its session ends (then hidden, unanswered). Owned, it follows its owner as the boxes do: out of sight while
// the owner is away, without blocking the ways back to it, and back with it, modal again. It
// stands in the order of boxes at `askedAt` (askForBox), or as asked for now when that is 0.
void execOwned(QDialog& dialog, quint64 askedAt = 0);

// Brings a top-level window back on screen in `state` (out of the minimised state), in front and
// with the focus, as a window restored by the user is: every road back of the main window (tray
// icon and menu, mini window, boss key, a second start) comes this way. A window that was
// withdrawn (hidden) maps at its restore size (mapAtRestoreGeometry), so a maximised one keeps it.
void bringBack(QWidget* window, Qt::WindowStates state);

// Moves a window that has an owner to the middle of it (see centredOn).
void centreOnOwner(QWidget* window);

// Moves a window to the middle of its screen's work area.
void centreOnScreen(QWidget* window);

// Where a window whose frame is `frame` stands kept inside `available` as far as it fits, its
// title bar reachable first: its new top-left corner (where it is when it lies inside already).
[[nodiscard]] QPoint keptInside(const QRect& frame, const QRect& available);

// The work area a window whose frame is `frame` keeps to: that of the screen holding the most of
// it, or, when it lies on none (its monitor went), that of the nearest screen; empty without
// screens.
[[nodiscard]] QRect workAreaFor(const QRect& frame, const std::vector<ScreenArea>& screens);

// Every shown window of the program stays inside the work area of a screen that exists: moved
// back as far as it fits once the window manager has framed it (its title bar counts) and
// whenever the screens change (a monitor that goes, a taskbar that grows). A minimised,
// maximised or full-screen window is the window manager's to place; one that places itself is
// left to its own rules (setPlacesItself). This moves one window now.
void keepInWorkArea(QWidget* window);

// A window with rules of its own for its place (the mini window, which docks behind the
// desktop's edges and follows the screens by itself): keepInWorkArea leaves it alone.
void setPlacesItself(QWidget* window);

} // namespace platform
