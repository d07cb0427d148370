#include "label.h"
#include "accessibility.h"

#include <QPalette>

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Clicks go through to what lies below, as if the text were painted there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
}

void TLabel::setCaption(const std::string& caption, const std::string& spoken)
{
    setText(QString::fromStdString(caption));
    setAccessibleText(this, spoken.empty() ? caption : spoken);
}

void TLabel::setFontColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(color));
    setPalette(p);
}
