// A check box with a caption.
#pragma once

#include "types.h"

#include <QCheckBox>

class TCheckBox : public QCheckBox, public TControl {
public:
    explicit TCheckBox(QWidget* parent);

    /// Not reached by Tab; still takes the focus when clicked.
    void setTabStop(bool tabStop);
};
