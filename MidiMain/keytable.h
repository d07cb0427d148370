// Which computer keys play which piano keys. Two keyboards: the upper letter
// row plays the white keys of the lowest octave; the lower row plays white
// keys from B up, with the black keys on the row above where a piano has them.
#pragma once

#include <array>
#include <cstdint>

struct KeyBinding {
    std::uint16_t key; ///< virtual-key code of the physical key (US names)
    int panel;         ///< key panel number, 1 for p1
};

extern const std::array<KeyBinding, 25> kKeyTable;

/// The panel number for `key`, 0 when the key plays nothing.
int panelForKey(std::uint16_t key);
