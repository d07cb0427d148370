#include "panel.h"
#include "accessibility.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);
}

void drawBevel(QPainter& painter, QRect rect, TBevelCut bevel, int width)
{
    if (bevel == bvNone)
        return;
    const QColor topLeft = bevel == bvRaised ? kHighlight : kShadow;
    const QColor bottomRight = bevel == bvRaised ? kShadow : kHighlight;
    for (int i = 0; i < width; ++i) {
        const QRect r = rect.adjusted(i, i, -i, -i);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }
}

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TPanel::setColor(TColor color)
{
    m_color = color;
    update();
}

void TPanel::setBevelOuter(TBevelCut bevel)
{
    m_bevelOuter = bevel;
    update();
    accessibleStateChanged(this);
}

void TPanel::setBevelWidth(int width)
{
    m_bevelWidth = width;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_color));
    drawBevel(painter, rect(), m_bevelOuter, m_bevelWidth);
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown) {
        const QPoint p = event->position().toPoint();
        onMouseDown(this, toMouseButton(event->button()),
                    toShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (onMouseUp) {
        const QPoint p = event->position().toPoint();
        onMouseUp(this, toMouseButton(event->button()),
                  toShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}
