// A shape: here only the outline of a rectangle.
#pragma once

#include "types.h"

#include <QWidget>

class TShape : public QWidget, public TControl {
public:
    explicit TShape(QWidget* parent);

    void setPen(TColor color, int width);
    TColor penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
};
