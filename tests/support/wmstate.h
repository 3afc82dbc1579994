#pragma once
// What the window manager holds of a window of this process, read from the X server.
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// Whether the window manager has let the window go (its WM_STATE gone or withdrawn): a window hidden
// by the program is then out of the window manager's hands, and a show maps it afresh. A window
// shown again before that may be taken for one still going, and lose what it asked for as it maps.
inline bool withdrawnByWindowManager(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || window.windowHandle() == nullptr)
        return true;
    xcb_connection_t* c = x11->connection();
    const char name[] = "WM_STATE";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (a == nullptr)
        return true;
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, a->atom, a->atom, 0, 2), nullptr);
    const bool withdrawn = p == nullptr || p->type == XCB_ATOM_NONE || xcb_get_property_value_length(p) < 4 ||
                           *static_cast<const uint32_t*>(xcb_get_property_value(p)) == 0;
    free(p);
    free(a);
    return withdrawn;
}
