#include "shape.h"

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::setPen(TColor color, int width)
{
    m_penColor = color;
    m_penWidth = width;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    // The pen lies wholly inside the control; the inside is not filled.
    QPainter painter(this);
    const QColor c = toQColor(m_penColor);
    const int w = m_penWidth;
    painter.fillRect(0, 0, width(), w, c);
    painter.fillRect(0, height() - w, width(), w, c);
    painter.fillRect(0, 0, w, height(), c);
    painter.fillRect(width() - w, 0, w, height(), c);
}
