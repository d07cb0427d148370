// What the user's keyboard layout prints on a key: the letter a French
// keyboard shows on the key that is Q on a US one.
#pragma once

#include <cstdint>
#include <string>

/// The caption of the key with code `vk` (a key by its US position) in the
/// layout of the keyboard in use (Wayland's seat, the X server's XKB), as
/// UTF-8, upper case; the US caption where no keymap is known (offscreen).
std::string keyCapOf(std::uint16_t vk);
