// Keymaps by platform: a key read by its position in the keymap of the
// keyboard that sent it. The positional names (keynames.cpp), the Wayland
// follower (keymap_wayland.cpp) and the X11 follower (keymap_x11.cpp).
#pragma once

#include <cstdint>

struct xkb_context;
struct xkb_keymap;

/// The code for a key by its keymap's positional name ("AD08" is I on a US
/// keyboard); 0 for names the form has no use for.
std::uint16_t virtualKeyFromKeyName(const char* name);

/// The code for key `keycode` of `keymap`: by the key's positional name, or
/// where the keymap gives none, by its symbol (`qtKey`) as on a US layout.
std::uint16_t virtualKeyInKeymap(xkb_keymap* keymap, unsigned keycode, int qtKey);

/// Compiles the keymap a compositor sent as `size` bytes of file `fd`; null
/// when it cannot be read whole (the file holds fewer bytes than said, so a
/// mapping of it would fault) or does not compile. The fd stays open.
xkb_keymap* keymapFromFd(xkb_context* context, int fd, std::uint32_t size);

/// The keymap of the Wayland keyboard in use, followed on the toolkit's own
/// seat; null when none is known (not on Wayland, no keyboard yet).
xkb_keymap* waylandKeymap();

/// The X server's keymap, read again whenever it changes; null when not on
/// X11 or the server has no XKB.
xkb_keymap* x11Keymap();
