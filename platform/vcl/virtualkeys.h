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

/// Compiles the keymap a compositor sent as `size` bytes of file `fd`; null
/// when it cannot be read whole (the file holds fewer bytes than said, so a
/// mapping of it would fault) or does not compile. The fd stays open.
struct xkb_keymap* keymapFromFd(struct xkb_context* context, int fd, std::uint32_t size);

/// The keymap of the Wayland keyboard in use, followed on the toolkit's own
/// seat; null when none is known (not on Wayland, no keyboard yet).
struct xkb_keymap* waylandKeymap();

/// The X server's keymap, read again whenever it changes; null when not on
/// X11 or the server has no XKB.
struct xkb_keymap* x11Keymap();

/// Starts following the Wayland seat's keyboard, so that its keymap is in
/// before the first key (a no-op elsewhere).
void followWaylandKeyboard();

/// The code of the physical key of `event`; 0 when it has none.
std::uint16_t virtualKeyOf(const QKeyEvent& event);
