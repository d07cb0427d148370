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

/// Starts following the Wayland seat's keyboard, so that its keymap is in
/// before the first key (a no-op elsewhere).
void followWaylandKeyboard();

/// The code of the physical key of `event`; 0 when it has none.
std::uint16_t virtualKeyOf(const QKeyEvent& event);
