/*
 * Passes Qt's clicked signal on to onClick; setChecked from code raises nothing.
 */
#include "radiobutton.h"

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent)
{
    setAutoExclusive(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick)
            onClick(this);
    });
}
