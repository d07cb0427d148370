// Keys as the form sees them: the virtual-key code of the physical key, as it
// is named on a US keyboard, whatever layout the user has chosen.
#pragma once

#include "keycodes.h"

#include <QKeyEvent>

#include <cstdint>

/// The code for a Linux evdev key code (X11 and Wayland scan codes are
/// evdev + 8); 0 for keys the form has no use for.
std::uint16_t virtualKeyFromEvdev(unsigned evdevCode);

/// The code for a Qt key, used where no scan code arrives (offscreen).
std::uint16_t virtualKeyFromQtKey(int qtKey);

/// The code for a key by its keymap's positional name ("AD08" is I on a US
/// keyboard); 0 for names the form has no use for.
std::uint16_t virtualKeyFromKeyName(const char* name);

/// The code for key `keycode` of `keymap`: by the key's positional name, or
/// where the keymap gives none, by its symbol (`qtKey`) as on a US layout.
std::uint16_t virtualKeyInKeymap(struct xkb_keymap* keymap, unsigned keycode, int qtKey);

/// The code for a key from a Wayland keyboard, read in that keyboard's own
/// keymap, followed on a connection of our own to the compositor; -1 when
/// there is no such connection.
int virtualKeyOnWayland(unsigned keycode, unsigned keysym, int qtKey);

/// The code of the physical key of `event`; 0 when it has none.
std::uint16_t virtualKeyOf(const QKeyEvent& event);
