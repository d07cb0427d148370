// Detectable auto-repeat on X11: with it the server repeats a held key as
// presses only and sends one release at the end. Qt's own repeat detection,
// which pairs a release with the next press, misses some pairs under load.
#include "autorepeat.h"

#include <QGuiApplication>

#ifdef TONMIRA_HAVE_XCB_XKB
#include "xcbxkb.h"

#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#endif

bool enableDetectableAutoRepeat()
{
#ifdef TONMIRA_HAVE_XCB_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr);
    const bool haveXkb = use && use->supported;
    std::free(use);
    if (!haveXkb)
        return false;
    const auto flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr);
    const bool on = reply && (reply->value & flag);
    std::free(reply);
    return on;
#else
    return false;
#endif
}
