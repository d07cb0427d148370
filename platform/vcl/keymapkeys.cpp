// Keys by the keymap's own positional names. A Wayland keyboard sends key
// codes in a keymap it chooses; a physical keyboard's keymap numbers keys as
// evdev does, but a virtual or on-screen keyboard (remote desktops, typing
// tools) may number them as it likes. Its keymap still names each key's
// position ("AD08" is the key that carries I on a US keyboard) when it knows
// it; when it does not, the key's symbol is read as on a US layout.
#include "virtualkeys.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef TONMIRA_HAVE_WAYLAND
#include <QGuiApplication>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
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

// The seat's current keymap, followed on a Wayland connection of our own:
// the compositor sends every client the keymap of the keyboard in use, before
// that keyboard's first key reaches the window.
class SeatKeymap {
public:
    static SeatKeymap& instance()
    {
        static SeatKeymap keymap;
        return keymap;
    }

    bool connected() const { return m_display != nullptr; }

    /// The keymap the key `keycode`, which typed `keysym`, belongs to; null
    /// when it cannot be known (a keyboard already gone).
    xkb_keymap* keymapFor(unsigned keycode, unsigned keysym)
    {
        if (!m_display)
            return nullptr;
        readPending();
        // A keyboard new to the seat: its keymap comes once the compositor
        // has dealt with what it sent before the key; at most a new
        // keyboard object and its keymap, two round trips.
        for (int i = 0; i < 2 && !typedBy(keycode, keysym); ++i)
            wl_display_roundtrip(m_display);
        return typedBy(keycode, keysym) ? m_keymap : nullptr;
    }

private:
    SeatKeymap()
    {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        m_display = wl_display_connect(nullptr);
        if (!m_display || !m_context)
            return;
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &kRegistryListener, this);
        wl_display_roundtrip(m_display); // the seat
        wl_display_roundtrip(m_display); // its keyboard and keymap
    }

    // Whether the keymap we hold gives `keycode` the symbol it typed.
    bool typedBy(unsigned keycode, unsigned keysym) const
    {
        if (!m_keymap)
            return false;
        const xkb_keysym_t wanted = xkb_keysym_to_lower(keysym);
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, keycode, layout);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, level, &syms);
                for (int i = 0; i < n; ++i)
                    if (xkb_keysym_to_lower(syms[i]) == wanted)
                        return true;
            }
        }
        return false;
    }

    void readPending()
    {
        while (wl_display_prepare_read(m_display) != 0)
            wl_display_dispatch_pending(m_display);
        wl_display_flush(m_display);
        pollfd p{wl_display_get_fd(m_display), POLLIN, 0};
        if (poll(&p, 1, 0) > 0)
            wl_display_read_events(m_display);
        else
            wl_display_cancel_read(m_display);
        wl_display_dispatch_pending(m_display);
    }

    void takeKeymap(uint32_t format, int fd, uint32_t size)
    {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 1) {
            void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                xkb_keymap* keymap = xkb_keymap_new_from_buffer(
                    m_context, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
                munmap(text, size);
                if (keymap) {
                    xkb_keymap_unref(m_keymap);
                    m_keymap = keymap;
                }
            }
        }
        close(fd);
    }

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<SeatKeymap*>(data);
        if (self->m_seat || std::strcmp(interface, wl_seat_interface.name) != 0)
            return;
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, version < 4 ? version : 4));
        wl_seat_add_listener(self->m_seat, &kSeatListener, self);
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}
    static void capabilities(void* data, wl_seat* seat, uint32_t caps)
    {
        auto* self = static_cast<SeatKeymap*>(data);
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !self->m_keyboard) {
            self->m_keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self->m_keyboard, &kKeyboardListener, self);
        } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && self->m_keyboard) {
            // The seat's last keyboard went; the next one brings its keymap.
            wl_keyboard_release(self->m_keyboard);
            self->m_keyboard = nullptr;
            xkb_keymap_unref(self->m_keymap);
            self->m_keymap = nullptr;
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        static_cast<SeatKeymap*>(data)->takeKeymap(format, fd, size);
    }
    static void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

    static constexpr wl_registry_listener kRegistryListener = {global, globalRemove};
    static constexpr wl_seat_listener kSeatListener = {capabilities, seatName};
    static constexpr wl_keyboard_listener kKeyboardListener = {keymap, enter, leave, key, modifiers, repeatInfo};

    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
};

} // namespace

int virtualKeyOnWayland(unsigned keycode, unsigned keysym, int qtKey)
{
    SeatKeymap& seat = SeatKeymap::instance();
    if (!seat.connected())
        return -1;
    // A keymap that does not know the key (its keyboard is gone already):
    // its symbol, as on a US layout.
    return virtualKeyInKeymap(seat.keymapFor(keycode, keysym), keycode, qtKey);
}
#else
int virtualKeyOnWayland(unsigned, unsigned, int)
{
    return -1;
}
#endif
