/*
 * Finds the panel for a key by scanning a fixed table; panels count from 1, which leaves 0 to mean
 * that no key matched.
 */
#include "keytable.h"

#include <keyboard/keycodes.h>

// Panels 12 and 13 each have two keys.
const std::array<KeyBinding, 25> kKeyTable = {{
    {'Q', 1}, {'W', 3}, {'E', 5}, {'R', 6}, {'T', 8}, {'Y', 10}, {'U', 12}, {'I', 13},
    {'Z', 12}, {'X', 13}, {'D', 14}, {'C', 15}, {'F', 16}, {'V', 17}, {'B', 18}, {'H', 19},
    {'N', 20}, {'J', 21}, {'M', 22}, {'K', 23},
    {VK_OEM_COMMA, 24}, {VK_OEM_PERIOD, 25}, {VK_OEM_1 /* semicolon */, 26},
    {VK_OEM_2 /* slash */, 27}, {VK_OEM_7 /* apostrophe */, 28},
}};

int panelForKey(std::uint16_t key)
{
    for (const KeyBinding& binding : kKeyTable) {
        if (binding.key == key)
            return binding.panel;
    }
    return 0;
}
