// Keys by the keymap's own positional names. A keyboard sends key codes in a
// keymap it chooses; a physical keyboard's keymap numbers keys as evdev does,
// but a virtual or on-screen keyboard (remote desktops, typing tools) may
// number them as it likes. Its keymap still names each key's position
// ("AD08" is the key that carries I on a US keyboard) when it knows it; when
// it does not, the key's symbol is read as on a US layout.
#include "keymaps.h"
#include "keycaps.h"
#include "virtualkeys.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// The US caption of a key the form plays.
std::string usCap(std::uint16_t vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return std::string(1, char(vk));
    switch (vk) {
    case VK_OEM_COMMA: return ",";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_1: return ";";
    case VK_OEM_2: return "/";
    case VK_OEM_7: return "'";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PLUS: return "=";
    default: return {};
    }
}

} // namespace

std::string keyCapOf(std::uint16_t vk)
{
    xkb_keymap* keymap = waylandKeymap();
    if (!keymap)
        keymap = x11Keymap();
    if (!keymap)
        return usCap(vk);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        if (virtualKeyFromKeyName(xkb_keymap_key_get_name(keymap, code)) != vk)
            continue;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) < 1)
            break;
        const xkb_keysym_t upper = xkb_keysym_to_upper(syms[0]);
        // A key with no character of its own (a dead accent key) keeps the
        // US caption.
        char text[16] = {};
        if (xkb_keysym_to_utf32(upper) >= 0x20 && xkb_keysym_to_utf8(upper, text, sizeof text) > 1)
            return text;
        break;
    }
    return usCap(vk);
}
