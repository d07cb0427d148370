// A picture stretched to the control's size; reports clicks.
#pragma once

#include "types.h"

#include <QPixmap>
#include <QWidget>

class TImage : public QWidget, public TControl {
public:
    explicit TImage(QWidget* parent);

    void setPicture(const QPixmap& picture);
    /// Shows the picture stored under `resource` (a ":/…" resource path);
    /// on screens scaled by more than 1, the one under `doubleSize` (drawn at
    /// twice the size) when given.
    void loadPicture(const std::string& resource, const std::string& doubleSize = {});
    const QPixmap& picture() const { return m_picture; }

    /// Raised when a left press is released over the picture; once for a
    /// double click.
    TNotifyEvent onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    QPixmap m_doubleSize;
    bool m_pressed = false;
};
