#include "checkbox.h"

#include <QKeyEvent>
#include <QPalette>

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::clicked, this, [this] {
        if (onClick)
            onClick(this);
    });
}

void TCheckBox::setCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
}

void TCheckBox::setFontColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(color));
    setPalette(p);
}

void TCheckBox::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TCheckBox::keyPressEvent(QKeyEvent* event)
{
    // A box that is no tab stop is worked by the mouse; the space bar is the
    // window's (it holds notes), and toggling here too would leave the box
    // checked after the window had let go of it.
    if (focusPolicy() != Qt::StrongFocus && event->key() == Qt::Key_Space) {
        event->ignore();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TCheckBox::keyReleaseEvent(QKeyEvent* event)
{
    if (focusPolicy() != Qt::StrongFocus && event->key() == Qt::Key_Space) {
        event->ignore();
        return;
    }
    QCheckBox::keyReleaseEvent(event);
}
