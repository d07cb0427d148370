// Keys as the form sees them: the virtual-key code of the physical key, as it
// is named on a US keyboard, whatever layout the user has chosen.
#pragma once

#include <QKeyEvent>

#include <cstdint>

enum : std::uint16_t {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
    VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35,
    VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45,
    VK_DELETE = 46, VK_F1 = 112,
    VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220,
    VK_OEM_6 = 221, VK_OEM_7 = 222, VK_OEM_102 = 226,
};

/// The code for a Linux evdev key code (X11 and Wayland scan codes are
/// evdev + 8); 0 for keys the form has no use for.
std::uint16_t virtualKeyFromEvdev(unsigned evdevCode);

/// The code for a Qt key, used where no scan code arrives (offscreen).
std::uint16_t virtualKeyFromQtKey(int qtKey);

/// The code of the physical key of `event`; 0 when it has none.
std::uint16_t virtualKeyOf(const QKeyEvent& event);
