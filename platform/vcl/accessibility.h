// What screen readers learn of the controls: a name for every control, and
// for panels that act as buttons (the piano keys, the logo) the button role,
// a Press action, and for the keys a checked state while they sound (a state
// the desktop's accessibility bus carries to the screen reader).
#pragma once

#include <QWidget>

#include <functional>
#include <string>

/// Puts our own accessible interfaces in place. The window calls it before
/// it is made, so that no control is ever described without them.
void installAccessibleControls();

/// The name a screen reader says for `control`.
void setAccessibleText(QWidget* control, const std::string& name);

/// Makes `control` a button to screen readers, named `name`, whose Press
/// action runs `press`. With `isDown` it is a key: checked while `isDown`
/// says so; call accessibleStateChanged when that changes.
void setAccessibleButton(QWidget* control, const std::string& name, std::function<void()> press,
                         std::function<bool()> isDown = {});

/// Tells screen readers that the key's checked state may have changed.
void accessibleStateChanged(QWidget* control);
