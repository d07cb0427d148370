// The X11 follower: the X server's keymap through XKB, on the toolkit's own
// connection, read again whenever the server says it changed.
#include "keymaps.h"

#include <xkbcommon/xkbcommon.h>

#ifdef TONMIRA_HAVE_XKB_X11
#include "xcbxkb.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xkbcommon/xkbcommon-x11.h>
#endif

#ifdef TONMIRA_HAVE_XKB_X11
namespace {

// The X server's keymap, read through XKB on the toolkit's own connection and
// read again when the server says it changed (a new keyboard, a layout
// switch, a typing tool remapping a key). Key codes follow the keyboard's
// driver: evdev's on most desktops, but not on every server (XWayland passes
// on what the compositor's keyboard uses).
class ServerKeymap : public QAbstractNativeEventFilter {
public:
    static ServerKeymap& instance()
    {
        static ServerKeymap keymap;
        return keymap;
    }

    xkb_keymap* current()
    {
        if (m_stale && m_connection) {
            m_stale = false;
            xkb_keymap_unref(m_keymap);
            m_keymap = nullptr;
            const int32_t device = xkb_x11_get_core_keyboard_device_id(m_connection);
            if (device >= 0)
                m_keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, device,
                                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
        return m_keymap;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_xkbEvent == 0 || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == m_xkbEvent
            && (event->pad0 == XCB_XKB_NEW_KEYBOARD_NOTIFY || event->pad0 == XCB_XKB_MAP_NOTIFY))
            m_stale = true;
        return false;
    }

private:
    ServerKeymap() : m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
    {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection || !m_context)
            return;
        uint8_t firstEvent = 0;
        if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                         nullptr, nullptr, &firstEvent, nullptr)) {
            m_connection = nullptr;
            return;
        }
        m_xkbEvent = firstEvent;
        qApp->installNativeEventFilter(this);
        // Asked for on the connection (the toolkit asks for the same, but
        // that is its own business): only these two kinds, the map parts a
        // keymap is made of, so that what the toolkit itself chose stays.
        constexpr uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
            | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS
            | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_KEY_BEHAVIORS | XCB_XKB_MAP_PART_VIRTUAL_MODS
            | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xcb_xkb_select_events(m_connection, XCB_XKB_ID_USE_CORE_KBD, kEvents, 0, kEvents, kMapParts, kMapParts,
                              nullptr);
        xcb_flush(m_connection);
    }

    xkb_context* m_context = nullptr;
    xcb_connection_t* m_connection = nullptr;
    xkb_keymap* m_keymap = nullptr;
    uint8_t m_xkbEvent = 0;
    bool m_stale = true;
};

} // namespace
#endif

xkb_keymap* x11Keymap()
{
#ifdef TONMIRA_HAVE_XKB_X11
    return ServerKeymap::instance().current();
#else
    return nullptr;
#endif
}
