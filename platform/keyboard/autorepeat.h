// Detectable auto-repeat: a held key repeats as presses, with one release at
// the end (autorepeat_x11.cpp).
#pragma once

/// Makes X11 send one release per held key instead of release/press pairs
/// (a no-op elsewhere). Returns whether the X server agreed.
bool enableDetectableAutoRepeat();
