/*
 * Turns a Qt key event into the code of the pressed key as a US keyboard names it. virtualKeyOf
 * goes through its sources in order: the keymap of the running Wayland or X11 session, then a
 * fixed table indexed by evdev code, then the Qt key, which depends on the user's layout. Once a
 * keymap is there its answer is final, while a 0 from the table goes on to the Qt key. The two
 * platform checks steer this choice and keep their first answer, so the application object must
 * exist before either runs.
 */
#include "virtualkeys.h"
#include "keymaps.h"

#include <QGuiApplication>

#include <array>

namespace {

// Index: evdev code (linux/input-event-codes.h); value: US-layout key code.
constexpr std::array<std::uint16_t, 112> kEvdevToVk = [] {
    // Codes not assigned below stay 0, which virtualKeyOf takes as no key found; 55 and 96 are two
    // of them.
    std::array<std::uint16_t, 112> t{};
    t[1] = VK_ESCAPE;
    // The codes follow the row of keys, where 0 comes after 9: code 2 gives '1' and 10 gives '9',
    // so '0' is set apart at 11.
    for (int i = 0; i < 9; ++i) t[2 + i] = static_cast<std::uint16_t>('1' + i);
    t[11] = '0';
    t[12] = VK_OEM_MINUS; t[13] = VK_OEM_PLUS; t[14] = VK_BACK; t[15] = VK_TAB;
    const char top[] = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i) t[16 + i] = static_cast<std::uint16_t>(top[i]);
    t[26] = VK_OEM_4; t[27] = VK_OEM_6; t[28] = VK_RETURN; t[29] = VK_CONTROL;
    const char home[] = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i) t[30 + i] = static_cast<std::uint16_t>(home[i]);
    t[39] = VK_OEM_1; t[40] = VK_OEM_7; t[41] = VK_OEM_3; t[42] = VK_SHIFT; t[43] = VK_OEM_5;
    const char bottom[] = "ZXCVBNM";
    for (int i = 0; i < 7; ++i) t[44 + i] = static_cast<std::uint16_t>(bottom[i]);
    t[51] = VK_OEM_COMMA; t[52] = VK_OEM_PERIOD; t[53] = VK_OEM_2; t[54] = VK_SHIFT;
    t[56] = VK_MENU; t[57] = VK_SPACE; t[58] = VK_CAPITAL;
    // F1 to F10 fill 59 to 68; F11 and F12 do not follow on but sit at 87 and 88.
    for (int i = 0; i < 10; ++i) t[59 + i] = static_cast<std::uint16_t>(VK_F1 + i);
    t[86] = VK_OEM_102; t[87] = VK_F1 + 10; t[88] = VK_F1 + 11;
    t[97] = VK_CONTROL; t[100] = VK_MENU; t[102] = VK_HOME; t[103] = VK_UP; t[104] = VK_PRIOR;
    t[105] = VK_LEFT; t[106] = VK_RIGHT; t[107] = VK_END; t[108] = VK_DOWN; t[109] = VK_NEXT;
    t[110] = VK_INSERT; t[111] = VK_DELETE;
    return t;
}();

bool onX11()
{
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11;
}

bool onWayland()
{
    // A prefix test, since Qt also has platform names such as wayland-egl.
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

} // namespace

std::uint16_t virtualKeyFromEvdev(unsigned evdevCode)
{
    // Codes from 112 up lie past the table and give 0, just like a gap inside it.
    return evdevCode < kEvdevToVk.size() ? kEvdevToVk[evdevCode] : 0;
}

std::uint16_t virtualKeyFromQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<std::uint16_t>(qtKey); // Qt numbers these as ASCII, like the codes
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<std::uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    // Qt reports the symbol typed, so both symbols of a US key lead to one code: Shift with the
    // semicolon key arrives as Key_Colon and still gives VK_OEM_1.
    switch (qtKey) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

void followWaylandKeyboard()
{
    if (onWayland())
        waylandKeymap();
}

std::uint16_t virtualKeyOf(const QKeyEvent& event)
{
    const quint32 scanCode = event.nativeScanCode();
    // Less the offset of 8, these leave no evdev code above 0, so only the Qt key can tell which
    // key it was.
    if (scanCode <= 8)
        return virtualKeyFromQtKey(event.key());
    // The key code is the keyboard's own: read it in its keymap.
    if (xkb_keymap* keymap = onWayland() ? waylandKeymap() : onX11() ? x11Keymap() : nullptr)
        return virtualKeyInKeymap(keymap, scanCode, event.key());
    // No keymap known: a physical keyboard's codes are evdev's.
    if (onX11() || onWayland()) {
        // Scan code 38 becomes evdev 30, which the table gives as 'A'. The subtraction cannot
        // wrap, because codes up to 8 have already returned.
        if (const std::uint16_t vk = virtualKeyFromEvdev(scanCode - 8))
            return vk;
    }
    return virtualKeyFromQtKey(event.key());
}
