// The Wayland follower: the keymap of the keyboard in use, as the compositor
// sends it, on a keyboard object of our own on the toolkit's own seat.
#include "keymaps.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>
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
#include <unistd.h>
#include <wayland-client.h>
#endif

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

xkb_keymap* waylandKeymap()
{
#ifdef TONMIRA_HAVE_WAYLAND
    return SeatKeymap::instance().current();
#else
    return nullptr;
#endif
}
