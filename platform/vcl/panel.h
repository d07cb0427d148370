// A panel: a coloured rectangle with an outer bevel, reporting mouse presses
// and releases. The piano keys are panels.
#pragma once

#include "types.h"

#include <QWidget>

class TPanel : public QWidget, public TControl {
public:
    explicit TPanel(QWidget* parent);

    TColor color() const { return m_color; }
    void setColor(TColor color);
    TBevelCut bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut bevel);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);

    /// Runs on every button press (the second press of a double click too).
    TMouseEvent onMouseDown;
    /// Runs on every button release. While any button is down the panel that
    /// took the press keeps the mouse, so its release always comes back here.
    TMouseEvent onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor m_color = clBlue;
    TBevelCut m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
};

/// Draws an outer bevel of `width` pixels inside `rect`.
void drawBevel(class QPainter& painter, QRect rect, TBevelCut bevel, int width);
