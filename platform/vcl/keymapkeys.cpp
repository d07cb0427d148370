// Keys by the keymap's own positional names. A keyboard sends key codes in a
// keymap it chooses; a physical keyboard's keymap numbers keys as evdev does,
// but a virtual or on-screen keyboard (remote desktops, typing tools) may
// number them as it likes. Its keymap still names each key's position
// ("AD08" is the key that carries I on a US keyboard) when it knows it; when
// it does not, the key's symbol is read as on a US layout.
#include "virtualkeys.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>

#ifdef TONMIRA_HAVE_WAYLAND
#include <QGuiApplication>
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <qpa/qplatformnativeinterface.h>
#else
#include <QtGui/qguiapplication_platform.h>
#endif

#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#endif

#ifdef TONMIRA_HAVE_XKB_X11
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
// The XKB header uses a C++ keyword as a member name.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#endif

namespace {

struct NamedKey {
    const char* name;
    std::uint16_t vk;
};

constexpr NamedKey kNamedKeys[] = {
    {"ESC", VK_ESCAPE}, {"TLDE", VK_OEM_3}, {"BKSP", VK_BACK}, {"TAB", VK_TAB},
    {"RTRN", VK_RETURN}, {"CAPS", VK_CAPITAL}, {"LFSH", VK_SHIFT}, {"RTSH", VK_SHIFT},
    {"LCTL", VK_CONTROL}, {"RCTL", VK_CONTROL}, {"LALT", VK_MENU}, {"RALT", VK_MENU},
    {"SPCE", VK_SPACE}, {"BKSL", VK_OEM_5}, {"LSGT", VK_OEM_102},
    {"AE11", VK_OEM_MINUS}, {"AE12", VK_OEM_PLUS}, {"AD11", VK_OEM_4}, {"AD12", VK_OEM_6},
    {"AC10", VK_OEM_1}, {"AC11", VK_OEM_7}, {"AB08", VK_OEM_COMMA}, {"AB09", VK_OEM_PERIOD},
    {"AB10", VK_OEM_2}, {"UP", VK_UP}, {"DOWN", VK_DOWN}, {"LEFT", VK_LEFT}, {"RGHT", VK_RIGHT},
    {"HOME", VK_HOME}, {"END", VK_END}, {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT}, {"INS", VK_INSERT},
    {"DELE", VK_DELETE},
};

} // namespace

std::uint16_t virtualKeyFromKeyName(const char* name)
{
    if (!name)
        return 0;
    // The letter and digit rows: AE01-AE10, AD01-AD10, AC01-AC09, AB01-AB07.
    if (std::strlen(name) == 4 && name[0] == 'A' && name[2] >= '0' && name[2] <= '9'
        && name[3] >= '0' && name[3] <= '9') {
        static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const int index = (name[2] - '0') * 10 + (name[3] - '0') - 1;
        const char* row = name[1] == 'E' ? rows[0] : name[1] == 'D' ? rows[1]
                        : name[1] == 'C' ? rows[2] : name[1] == 'B' ? rows[3] : nullptr;
        if (row && index >= 0 && index < int(std::strlen(row)))
            return static_cast<std::uint16_t>(row[index]);
    }
    if (name[0] == 'F' && name[1] == 'K') {
        const int n = std::atoi(name + 2);
        if (n >= 1 && n <= 12)
            return static_cast<std::uint16_t>(VK_F1 + n - 1);
    }
    for (const NamedKey& k : kNamedKeys)
        if (std::strcmp(k.name, name) == 0)
            return k.vk;
    return 0;
}

xkb_keymap* keymapFromFd(xkb_context* context, int fd, std::uint32_t size)
{
    struct stat file {};
    if (fd < 0 || size < 2 || !context || fstat(fd, &file) != 0 || file.st_size < off_t(size))
        return nullptr;
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return nullptr;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        context, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    return keymap;
}

std::uint16_t virtualKeyInKeymap(xkb_keymap* keymap, unsigned keycode, int qtKey)
{
    if (keymap) {
        if (const std::uint16_t vk = virtualKeyFromKeyName(xkb_keymap_key_get_name(keymap, keycode)))
            return vk;
    }
    return virtualKeyFromQtKey(qtKey);
}

#ifdef TONMIRA_HAVE_WAYLAND
namespace {

// The toolkit's own keyboard object, connection and seat (null where it has
// none).
void* toolkitKeyboard()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    auto* wayland = qApp ? qApp->nativeInterface<QNativeInterface::QWaylandApplication>() : nullptr;
    return wayland ? wayland->keyboard() : nullptr;
#else
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration("wl_keyboard") : nullptr;
#endif
}

struct ToolkitSeat {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
};

// The seat is asked for only with a keyboard in hand: before Qt 6.5 the
// toolkit's answer needs an input device.
ToolkitSeat toolkitSeat(bool withSeat)
{
    ToolkitSeat t;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (auto* wayland = qApp ? qApp->nativeInterface<QNativeInterface::QWaylandApplication>() : nullptr) {
        t.display = wayland->display();
        t.seat = withSeat ? wayland->seat() : nullptr;
    }
#else
    if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface()) {
        t.display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
        if (withSeat)
            t.seat = static_cast<wl_seat*>(native->nativeResourceForIntegration("wl_seat"));
    }
#endif
    return t;
}

// The keymap of the keyboard in use, on a keyboard object of our own on the
// toolkit's own seat. Its events come on the toolkit's own queue, in the
// order the compositor sent them: a keyboard's keymap, sent to every
// keyboard object when that keyboard becomes the one in use, is taken before
// the toolkit hands over the first key typed on it.
class SeatKeymap {
public:
    static SeatKeymap& instance()
    {
        static SeatKeymap keymap;
        return keymap;
    }

    /// The keymap of the keyboard in use; null when none is known yet.
    xkb_keymap* current()
    {
        follow();
        std::lock_guard lock(m_mutex);
        if (m_newKeymap) {
            m_newKeymap = false;
            xkb_keymap_unref(m_keymap);
            m_keymap = compile(m_keymapFd, m_keymapSize);
            closeKeymapFd();
        }
        return m_keymap;
    }

private:
    SeatKeymap() : m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

    // Makes sure the seat's keyboard is followed (the toolkit's keyboard may
    // have come, gone, or been made anew).
    void follow()
    {
        // The toolkit makes its keyboard object anew when the seat's keyboard
        // comes back or the connection is a new one: only then is ours too.
        void* keyboard = toolkitKeyboard();
        if (keyboard == m_toolkitKeyboard)
            return;
        m_toolkitKeyboard = keyboard;
        const ToolkitSeat toolkit = toolkitSeat(keyboard != nullptr);
        if (m_keyboard && toolkit.display == m_display) {
            // The seat lost its keyboard: ours went inert. (On a new
            // connection it went with the old one.)
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_keyboard)) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
                wl_keyboard_release(m_keyboard);
            else
                wl_keyboard_destroy(m_keyboard);
        }
        m_keyboard = nullptr;
        m_display = toolkit.display;
        forgetKeymap();
        // Asked for only while the toolkit holds a keyboard: asking a seat that
        // never had one is a protocol error.
        if (!keyboard || !toolkit.display || !toolkit.seat)
            return;
        m_keyboard = wl_seat_get_keyboard(toolkit.seat);
        if (m_keyboard) {
            wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
            wl_display_flush(toolkit.display);
        }
    }

    xkb_keymap* compile(int fd, std::uint32_t size) const { return keymapFromFd(m_context, fd, size); }

    void closeKeymapFd()
    {
        if (m_keymapFd >= 0)
            close(m_keymapFd);
        m_keymapFd = -1;
    }

    void forgetKeymap()
    {
        std::lock_guard lock(m_mutex);
        closeKeymapFd();
        m_newKeymap = false;
        xkb_keymap_unref(m_keymap);
        m_keymap = nullptr;
    }

    // Only the newest keymap is kept, and compiled at the next key: the
    // compositor sends one at every change of keyboard, keys or not.
    static void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        auto* self = static_cast<SeatKeymap*>(data);
        std::lock_guard lock(self->m_mutex);
        self->closeKeymapFd();
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            self->m_keymapFd = fd;
            self->m_keymapSize = size;
        } else {
            close(fd); // a keyboard without a keymap: its codes are evdev's
        }
        self->m_newKeymap = true;
    }
    static void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

    static constexpr wl_keyboard_listener kKeyboardListener = {keymap, enter, leave, key, modifiers, repeatInfo};

    xkb_context* m_context = nullptr;
    wl_display* m_display = nullptr;
    void* m_toolkitKeyboard = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    std::mutex m_mutex; // the listener runs wherever the toolkit dispatches
    xkb_keymap* m_keymap = nullptr;
    int m_keymapFd = -1;
    std::uint32_t m_keymapSize = 0;
    bool m_newKeymap = false;
};

} // namespace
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
    }

    xkb_context* m_context = nullptr;
    xcb_connection_t* m_connection = nullptr;
    xkb_keymap* m_keymap = nullptr;
    uint8_t m_xkbEvent = 0;
    bool m_stale = true;
};

} // namespace
#endif

xkb_keymap* waylandKeymap()
{
#ifdef TONMIRA_HAVE_WAYLAND
    return SeatKeymap::instance().current();
#else
    return nullptr;
#endif
}

xkb_keymap* x11Keymap()
{
#ifdef TONMIRA_HAVE_XKB_X11
    return ServerKeymap::instance().current();
#else
    return nullptr;
#endif
}
