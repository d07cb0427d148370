// What screen readers learn of the controls: a name for every control, and
// for panels that act as buttons (the piano keys) the button role and a
// "pressed" state while they are down.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

/// The name a screen reader says for `control`.
void setAccessibleText(QWidget* control, const std::string& name);

/// Makes `control` a button to screen readers, named `name`, pressed while
/// `isDown` says so. Call accessibleStateChanged when that changes.
void setAccessibleButton(QWidget* control, const std::string& name, std::function<bool()> isDown);

/// Tells screen readers that the button's pressed state may have changed.
void accessibleStateChanged(QWidget* control);
