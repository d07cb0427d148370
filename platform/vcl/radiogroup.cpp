/*
 * Paints a group frame by hand instead of through the widget style. Mouse events pass through it,
 * so it can lie over sibling buttons without taking their clicks. Caption and colour live in Qt's
 * title and palette, which paintEvent reads back.
 */
#include "radiogroup.h"

#include <QPainter>
#include <QPalette>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRadioGroup::setCaption(const std::string& caption)
{
    setTitle(QString::fromStdString(caption));
}

void TRadioGroup::setCaptionColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(color));
    setPalette(p);
}

void TRadioGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QString caption = title();
    const int top = metrics.height() / 2;
    const int gapFrom = 6;
    // A caption 40 pixels wide runs from 8 to 48, so the line resumes at 50; without one both ends
    // meet at 6 and the line is unbroken.
    const int gapTo = caption.isEmpty() ? gapFrom : 8 + metrics.horizontalAdvance(caption) + 2;
    // Two short of the width, so that the second pass, shifted by one, still lands on the last
    // column.
    const int right = width() - 2;
    const int bottom = height() - 2;

    // Shadow, then highlight one pixel down and right: an etched line. The
    // top line leaves a gap for the caption.
    for (int pass = 0; pass < 2; ++pass) {
        painter.setPen(pass == 0 ? QColor(128, 128, 128) : QColor(Qt::white));
        const int o = pass;
        painter.drawLine(o, top + o, gapFrom, top + o);
        painter.drawLine(gapTo, top + o, right + o, top + o);
        painter.drawLine(o, top + o, o, bottom + o);
        painter.drawLine(o, bottom + o, right + o, bottom + o);
        painter.drawLine(right + o, top + o, right + o, bottom + o);
    }
    if (!caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(8, 0, gapTo - 8, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
}
