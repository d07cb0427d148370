/*
 * Paints one of two stored pixmaps over the whole widget and turns a left press and release into
 * onClick.
 */
#include "image.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TImage::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void TImage::loadPicture(const std::string& resource, const std::string& doubleSize)
{
    // An empty path drops the double-size picture of an earlier load.
    m_doubleSize = doubleSize.empty() ? QPixmap() : QPixmap(QString::fromStdString(doubleSize));
    setPicture(QPixmap(QString::fromStdString(resource)));
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At a ratio of 1.25 the double-size pixmap is drawn if loaded; at 1.0 m_picture is.
    const bool sharper = devicePixelRatioF() > 1.0 && !m_doubleSize.isNull();
    painter.drawPixmap(rect(), sharper ? m_doubleSize : m_picture);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is one click: its second press starts none.
    event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    // The second release of a double click finds m_pressed already false, so onClick runs once.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(event->position().toPoint()) && onClick)
        onClick(this);
}
