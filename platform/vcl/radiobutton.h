// A radio button; buttons with the same parent form one group.
#pragma once

#include "types.h"

#include <QRadioButton>

class TRadioButton : public QRadioButton, public TControl {
public:
    explicit TRadioButton(QWidget* parent);

    /// Raised when the user clicks the button.
    TNotifyEvent onClick;
};
