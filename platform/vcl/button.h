// A push button whose click can also be run from code.
#pragma once

#include "types.h"

#include <QPushButton>

class TButton : public QPushButton, public TControl {
public:
    explicit TButton(QWidget* parent);

    void setCaption(const std::string& caption);
    /// Not reached by Tab; still takes the focus when clicked.
    void setTabStop(bool tabStop);

    TNotifyEvent onClick;
};
