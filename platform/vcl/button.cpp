/*
 * Passes Qt's clicked signal on to a replaceable handler.
 */
#include "button.h"

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Read at each click, so onClick may be set or cleared after construction.
        if (onClick)
            onClick(this);
    });
}

void TButton::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TButton::setCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
}
