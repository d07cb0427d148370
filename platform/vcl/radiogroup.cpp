#include "radiogroup.h"

#include <QPalette>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRadioGroup::setCaptionColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(color));
    setPalette(p);
}
