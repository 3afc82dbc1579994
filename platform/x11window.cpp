#include "platform/x11window.h"

#include "platform/desktop.h"

#include <optional>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef BRELTO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace platform {

#ifdef BRELTO_HAVE_XCB
namespace {

// The native window last kept out of the taskbar.
constexpr char kSkippedWindow[] = "brelto_skippedWindow";

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

// The X connection and the native window of a top-level widget, where it has one.
struct NativeWindow {
    xcb_connection_t* c = nullptr;
    xcb_window_t id = XCB_WINDOW_NONE;
};
std::optional<NativeWindow> nativeWindow(const QWidget* window) {
    if (window == nullptr || !window->isWindow() || qGuiApp == nullptr)
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QWindow* handle = window->windowHandle();
    if (x11 == nullptr || x11->connection() == nullptr || handle == nullptr || handle->handle() == nullptr)
        return std::nullopt;
    return NativeWindow{x11->connection(), static_cast<xcb_window_t>(handle->winId())};
}

// The window's _NET_WM_STATE atoms as the server holds them now; empty when it has none.
std::vector<xcb_atom_t> netWmState(xcb_connection_t* c, xcb_window_t id) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return atoms;
}

} // namespace
#endif

void skipTaskbar(QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    if (window == nullptr || !window->isWindow() || qGuiApp == nullptr)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The native window as it is now, not as the widget last knew it.
    const QWindow* handle = window->windowHandle();
    const xcb_window_t id = static_cast<xcb_window_t>(handle != nullptr ? handle->winId() : window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip[2] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Not yet mapped (a show event, before the map): the property itself, which the window
    // manager reads when it takes the window on; mapped: the request to the window manager. Only
    // what the property lacks is added, so that shows in a row do not repeat the atoms.
    const std::vector<xcb_atom_t> held = netWmState(c, id);
    std::vector<xcb_atom_t> missing;
    for (const xcb_atom_t a : skip)
        if (std::find(held.begin(), held.end(), a) == held.end())
            missing.push_back(a);
    if (!missing.empty())
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(missing.size()), missing.data());
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = state;
    event.data.data32[0] = 1; // add
    event.data.data32[1] = skip[0];
    event.data.data32[2] = skip[1];
    event.data.data32[3] = 1; // a normal application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    // After a change of its stacking flag Qt makes the native window again while showing it, after
    // the show event that called here: the new one is told as soon as the show is through.
    window->setProperty(kSkippedWindow, static_cast<qulonglong>(id));
    QTimer::singleShot(0, window, [window] {
        const QWindow* now = window->windowHandle();
        if (now != nullptr && window->isVisible() &&
            window->property(kSkippedWindow).toULongLong() != static_cast<qulonglong>(now->winId()))
            skipTaskbar(window);
    });
#else
    (void)window;
#endif
}

namespace {

void applyOwner(QWidget* window) {
    if (!window->isWindow() || window->parentWidget() == nullptr)
        return;
    QWindow* handle = window->windowHandle();
    QWindow* owner = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)
                         ? nullptr
                         : window->parentWidget()->window()->windowHandle();
    if (handle != nullptr && handle->transientParent() != owner)
        handle->setTransientParent(owner);
    skipTaskbar(window);
}

// A show event comes before the window is mapped: the hints are in place when the window
// manager takes the window on.
class OwnerFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            applyOwner(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void followOwner(QWidget* window) {
    if (window != nullptr)
        window->installEventFilter(new OwnerFollower(window));
}

bool pointerButtonHeld() {
#ifdef BRELTO_HAVE_XCB
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr) {
        xcb_connection_t* c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        if (reply != nullptr) {
            constexpr uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                         XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                         XCB_KEY_BUT_MASK_BUTTON_5;
            const bool held = (reply->mask & buttons) != 0;
            free(reply);
            return held;
        }
    }
#endif
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void setStaysOnTop(QWidget* window, bool onTop) {
    if (window == nullptr || !window->isWindow())
        return;
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == window->windowFlags())
        return;
    QWindow* native = window->windowHandle();
    if (native == nullptr) {
        window->setWindowFlags(flags);
        return;
    }
    // The native window changes in place: the window manager is told at once if it is shown.
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
}

#ifdef BRELTO_HAVE_XCB
namespace {

// Whether the window manager has taken the window on: it gives a window WM_STATE as it does.
bool takenOnByWindowManager(xcb_connection_t* c, xcb_window_t id) {
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool taken = reply != nullptr && reply->type != XCB_ATOM_NONE;
    free(reply);
    return taken;
}

// Writes a property again as it stands: the window manager hears a change of it.
void rewriteProperty(xcb_connection_t* c, xcb_window_t id, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply != nullptr && reply->type != XCB_ATOM_NONE) {
        const int units = xcb_get_property_value_length(reply) / std::max(1, reply->format / 8);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, reply->type, reply->format,
                            static_cast<uint32_t>(units), xcb_get_property_value(reply));
    }
    free(reply);
}

class TitleAnnouncer : public QAbstractNativeEventFilter, public QObject {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (m_pending.isEmpty() || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->state != XCB_PROPERTY_NEW_VALUE || !m_pending.contains(property->window))
            return false;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
        if (c == nullptr || property->atom != atom(c, "WM_STATE"))
            return false;
        m_pending.remove(property->window);
        rewriteProperty(c, property->window, atom(c, "_NET_WM_NAME"));
        rewriteProperty(c, property->window, XCB_ATOM_WM_NAME);
        xcb_flush(c);
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowTitleChange || !watched->isWidgetType())
            return false;
        const auto* window = static_cast<const QWidget*>(watched);
        // Not shown yet: the title is in place when the window manager takes the window on.
        if (!window->isVisible())
            return false;
        if (const std::optional<NativeWindow> native = nativeWindow(window);
            native && !takenOnByWindowManager(native->c, native->id))
            m_pending.insert(native->id);
        return false;
    }

    QSet<xcb_window_t> m_pending;
};

} // namespace
#endif

void announceTitle(QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    if (window == nullptr || QCoreApplication::instance() == nullptr)
        return;
    static TitleAnnouncer* announcer = [] {
        auto* a = new TitleAnnouncer;
        QCoreApplication::instance()->installNativeEventFilter(a);
        return a;
    }();
    window->installEventFilter(announcer);
#else
    (void)window;
#endif
}

std::optional<bool> iconicOnDesktop(const QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    const std::optional<NativeWindow> native = nativeWindow(window);
    if (!native)
        return std::nullopt;
    xcb_connection_t* c = native->c;
    const xcb_window_t id = native->id;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_get_property_cookie_t stateCookie = xcb_get_property(c, 0, id, wmState, wmState, 0, 2);
    const xcb_get_window_attributes_cookie_t mapCookie = xcb_get_window_attributes(c, id);
    xcb_get_property_reply_t* state = xcb_get_property_reply(c, stateCookie, nullptr);
    xcb_get_window_attributes_reply_t* map = xcb_get_window_attributes_reply(c, mapCookie, nullptr);
    std::optional<bool> iconic;
    if (state != nullptr && map != nullptr) {
        // ICCCM: the first value is WithdrawnState (0), NormalState (1) or IconicState (3); a
        // window the window manager has not taken on has none. An iconic window is out of sight:
        // one the window manager has put on screen again but not yet marked normal is not iconic.
        // Some window managers keep a minimised window mapped (and out of sight) and say so by
        // marking it hidden.
        constexpr uint32_t kIconicState = 3;
        iconic = state->format == 32 && xcb_get_property_value_length(state) >= 4 &&
                 *static_cast<const uint32_t*>(xcb_get_property_value(state)) == kIconicState &&
                 (map->map_state != XCB_MAP_STATE_VIEWABLE || [&] {
                     const std::vector<xcb_atom_t> held = netWmState(c, id);
                     return std::find(held.begin(), held.end(), atom(c, "_NET_WM_STATE_HIDDEN")) != held.end();
                 }());
    }
    free(state);
    free(map);
    return iconic;
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<bool> maximisedOnDesktop(const QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    const std::optional<NativeWindow> native = nativeWindow(window);
    if (!native)
        return std::nullopt;
    const std::vector<xcb_atom_t> held = netWmState(native->c, native->id);
    const auto holds = [&](const char* name) {
        return std::find(held.begin(), held.end(), atom(native->c, name)) != held.end();
    };
    return holds("_NET_WM_STATE_MAXIMIZED_HORZ") && holds("_NET_WM_STATE_MAXIMIZED_VERT");
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<bool> mappedOnDesktop(const QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    const std::optional<NativeWindow> native = nativeWindow(window);
    if (!native)
        return std::nullopt;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(native->c, xcb_get_window_attributes(native->c, native->id), nullptr);
    if (attributes == nullptr)
        return std::nullopt;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    free(attributes);
    return mapped;
#else
    (void)window;
    return std::nullopt;
#endif
}

void remapIfLost(QWidget* window, std::function<bool()> wanted, std::function<void()> remap, int tries) {
#ifdef BRELTO_HAVE_XCB
    if (window == nullptr || tries <= 0)
        return;
    // Time for the window manager to have taken the window on again (or let it go for good).
    constexpr int kSettleMs = 250;
    QTimer::singleShot(kSettleMs, window, [window = QPointer<QWidget>(window), wanted = std::move(wanted),
                                           remap = std::move(remap), tries] {
        if (window == nullptr || !window->isVisible() || !wanted())
            return;
        if (mappedOnDesktop(window).value_or(true) || iconicOnDesktop(window).value_or(false))
            return;
        remap();
        remapIfLost(window, wanted, remap, tries - 1);
    });
#else
    (void)window;
    (void)wanted;
    (void)remap;
    (void)tries;
#endif
}

std::optional<QPoint> placeOnDesktop(const QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    const std::optional<NativeWindow> native = nativeWindow(window);
    if (!native)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(native->c)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        native->c, xcb_translate_coordinates(native->c, native->id, root, 0, 0), nullptr);
    if (reply == nullptr)
        return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    free(reply);
    return at;
#else
    (void)window;
    return std::nullopt;
#endif
}

#ifdef BRELTO_HAVE_XCB
namespace {

// A window that still covers its screen's work area has not been un-maximised, whatever its state
// property says for a moment (a window manager rewriting it while it maps the window).
bool fillsWorkArea(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return false;
    const QSize area = workAreaOf(screen).size();
    const QSize frame = window->frameGeometry().size();
    constexpr int kSlack = 16; // borders and handles of the window manager's frame
    return std::abs(frame.width() - area.width()) <= kSlack && std::abs(frame.height() - area.height()) <= kSlack;
}

// Tells Qt the desktop's maximised state of a shown window where the two differ: the window
// manager has it so already, and Qt's request changes nothing on the desktop. A window that still
// covers the work area is left maximised, whatever the property says for a moment (a window
// manager rewriting it as it maps the window).
void syncMaximised(QWidget* window) {
    if (window == nullptr || !window->isVisible() || window->isMinimized())
        return;
    const std::optional<bool> maximised = maximisedOnDesktop(window);
    if (!maximised || *maximised == window->isMaximized())
        return;
    if (*maximised)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else if (!fillsWorkArea(window))
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

// The desktop's maximised state and a window's restore geometry, kept for the watched windows.
// Qt does not hear a window manager that deletes _NET_WM_STATE (an un-maximise, on some); told of
// that un-maximise, it then misses the window manager's next maximise, as it only passes on a
// state that differs from the last one it heard. And a window withdrawn (into the tray, by the
// boss key) is a new window to the window manager when it maps again: maximised at once, it would
// have its maximised size for its restore size. So the state is read from the desktop once each
// change has settled, the size the window has while the desktop holds it un-maximised is kept,
// and a withdrawn window is given that size again before it maps.
class DesktopStateWatcher : public QAbstractNativeEventFilter, public QObject {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        for (Watched& w : m_windows) {
            const std::optional<NativeWindow> native = nativeWindow(w.window);
            if (native && native->id == property->window && property->atom == atom(native->c, "_NET_WM_STATE"))
                settleLater(w);
        }
        return false;
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        Watched* w = find(object);
        if (w == nullptr)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            settleLater(*w);
            break;
        case QEvent::Show:
            if (!event->spontaneous())
                beforeMap(*w);
            break;
        default:
            break;
        }
        return false;
    }

    void watch(QWidget* window) {
        m_windows.removeIf([](const Watched& w) { return w.window == nullptr; });
        if (find(window) != nullptr)
            return;
        Watched w;
        w.window = window;
        w.settle = new QTimer(window);
        w.settle->setSingleShot(true);
        constexpr int kSettleMs = 300;
        w.settle->setInterval(kSettleMs);
        const QPointer<QWidget> guarded(window);
        QObject::connect(w.settle, &QTimer::timeout, window, [this, guarded] {
            if (Watched* found = find(guarded))
                settle(*found);
        });
        m_windows.append(w);
        window->installEventFilter(this);
    }

    // Settles a watched window now (the state and size it is to come back in); false when it is
    // not watched.
    bool settleNow(QWidget* window) {
        Watched* w = find(window);
        if (w == nullptr)
            return false;
        if (w->settle != nullptr)
            w->settle->stop();
        settle(*w);
        return true;
    }

    [[nodiscard]] QRect restoreGeometry(const QWidget* window) {
        const Watched* w = find(window);
        return w != nullptr ? w->restore : QRect();
    }

private:
    struct Watched {
        QPointer<QWidget> window;
        QTimer* settle = nullptr;
        QRect restore; // client geometry, the last the desktop held un-maximised
    };

    Watched* find(const QObject* window) {
        for (Watched& w : m_windows)
            if (w.window != nullptr && w.window == window)
                return &w;
        return nullptr;
    }

    static void settleLater(Watched& w) {
        if (w.settle != nullptr)
            w.settle->start();
    }

    static void settle(Watched& w) {
        QWidget* window = w.window;
        syncMaximised(window);
        if (window == nullptr || !window->isVisible() || window->isMinimized() || window->isMaximized() ||
            maximisedOnDesktop(window).value_or(true) || iconicOnDesktop(window).value_or(true))
            return;
        w.restore = window->geometry();
    }

    static void beforeMap(Watched& w) {
        // Shown the first time: the size it maps at is its restore size until the user gives it
        // another.
        if (!w.restore.isValid() && w.window != nullptr && w.window->windowHandle() != nullptr)
            w.restore = w.window->windowHandle()->geometry();
    }

    QList<Watched> m_windows;
};

DesktopStateWatcher* desktopStateWatcher() {
    if (QCoreApplication::instance() == nullptr)
        return nullptr;
    static DesktopStateWatcher* watcher = [] {
        auto* w = new DesktopStateWatcher;
        QCoreApplication::instance()->installNativeEventFilter(w);
        return w;
    }();
    return watcher;
}

} // namespace
#endif

void takeDesktopState(QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    DesktopStateWatcher* watcher = desktopStateWatcher();
    if (watcher == nullptr || !watcher->settleNow(window))
        syncMaximised(window);
#else
    (void)window;
#endif
}

void keepDesktopState(QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    if (window != nullptr)
        if (DesktopStateWatcher* watcher = desktopStateWatcher())
            watcher->watch(window);
#else
    (void)window;
#endif
}

QRect restoreGeometry(const QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    if (DesktopStateWatcher* watcher = desktopStateWatcher())
        return watcher->restoreGeometry(window);
#else
    (void)window;
#endif
    return {};
}

void forgetMinimisedMarks(QWidget* window) {
#ifdef BRELTO_HAVE_XCB
    if (window == nullptr || window->isVisible())
        return;
    const std::optional<NativeWindow> native = nativeWindow(window);
    if (!native)
        return;
    xcb_connection_t* c = native->c;
    xcb_get_window_attributes_reply_t* map =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, native->id), nullptr);
    const bool unmapped = map != nullptr && map->map_state == XCB_MAP_STATE_UNMAPPED;
    free(map);
    if (!unmapped)
        return;
    std::vector<xcb_atom_t> held = netWmState(c, native->id);
    const auto kept = std::remove(held.begin(), held.end(), atom(c, "_NET_WM_STATE_HIDDEN"));
    if (kept != held.end()) {
        held.erase(kept, held.end());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, native->id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(held.size()), held.data());
    }
    // WM_HINTS: flags, input, initial state, then the icon's and the group's fields.
    constexpr uint32_t kStateHint = 1U << 1;
    constexpr uint32_t kNormalState = 1;
    constexpr uint32_t kIconicState = 3;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, native->id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::vector<uint32_t> hints(values, values + xcb_get_property_value_length(reply) / 4);
        if ((hints[0] & kStateHint) != 0 && hints[2] == kIconicState) {
            hints[2] = kNormalState;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, native->id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                                static_cast<uint32_t>(hints.size()), hints.data());
        }
    }
    free(reply);
    xcb_flush(c);
#else
    (void)window;
#endif
}

void mapAtRestoreGeometry(QWidget* window) { mapAtGeometry(window, restoreGeometry(window)); }

void mapAtGeometry(QWidget* window, const QRect& restore) {
#ifdef BRELTO_HAVE_XCB
    const std::optional<NativeWindow> native = nativeWindow(window);
    if (!restore.isValid() || !native)
        return;
    xcb_get_window_attributes_reply_t* map =
        xcb_get_window_attributes_reply(native->c, xcb_get_window_attributes(native->c, native->id), nullptr);
    const bool mapped = map == nullptr || map->map_state != XCB_MAP_STATE_UNMAPPED;
    free(map);
    // An iconic window the window manager still holds keeps its restore size there; only one it
    // withdrew (hidden) is new to it.
    if (mapped || window->isVisible())
        return;
    // The native window alone, before Qt asks for the map: the widget's state stays as it is,
    // maximised or not, and Qt hears of the size from the server.
    const uint32_t values[] = {static_cast<uint32_t>(restore.x()), static_cast<uint32_t>(restore.y()),
                               static_cast<uint32_t>(restore.width()), static_cast<uint32_t>(restore.height())};
    xcb_configure_window(native->c, native->id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(native->c);
#else
    (void)window;
    (void)restore;
#endif
}

std::optional<QRect> desktopWorkArea() {
#ifdef BRELTO_HAVE_XCB
    if (qGuiApp == nullptr)
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr)
        return std::nullopt;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (root == nullptr)
        return std::nullopt;
    const auto cardinals = [c, root](const char* name, uint32_t count) {
        std::vector<uint32_t> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root->root, atom(c, name), XCB_ATOM_CARDINAL, 0, count), nullptr);
        if (reply != nullptr && reply->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    };
    const std::vector<uint32_t> current = cardinals("_NET_CURRENT_DESKTOP", 1);
    const uint32_t desktop = current.empty() ? 0 : current[0];
    if (desktop > 64)
        return std::nullopt;
    const std::vector<uint32_t> areas = cardinals("_NET_WORKAREA", 4 * (desktop + 1));
    if (areas.size() < 4 * (static_cast<size_t>(desktop) + 1))
        return std::nullopt;
    const uint32_t* a = areas.data() + 4 * desktop;
    const QRect area(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]));
    if (area.isEmpty())
        return std::nullopt;
    return area;
#else
    return std::nullopt;
#endif
}

} // namespace platform
