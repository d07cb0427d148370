/*
 * Translates fonts, colours, mouse buttons and modifier sets from the controls' own types to Qt's
 * or back. The two run functions tie an action to its owner and need a running event loop to
 * deliver it. Nothing here keeps state between calls.
 */
#include "types.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <utility>

// A height of -10 gives 10 pixels, 10 gives 10 points, and 0 leaves the default size.
TFont classicFont(const std::string& family, int height)
{
    const bool standIn = family == "MS Sans Serif" || family == "Arial";
    QFont font(standIn ? QStringLiteral("Liberation Sans") : QString::fromStdString(family));
    font.setStyleHint(QFont::SansSerif);
    if (height < 0)
        font.setPixelSize(-height);
    else if (height > 0)
        font.setPointSize(height);
    return font;
}

void setControlName(QObject* control, const std::string& name)
{
    control->setObjectName(QString::fromStdString(name));
}

QColor toQColor(TColor color)
{
    // Tested first: the masks below drop the top byte, so clWindowText would come out black.
    if (color == clWindowText)
        return QGuiApplication::palette().color(QPalette::WindowText);
    return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

TMouseButton toMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Further buttons, such as the side ones, count as left too.
    default: return mbLeft;
    }
}

TShiftState toShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // Shift with the left button held gives 1 | 8 = 9.
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

void runOnWindowThread(TObject* owner, std::function<void()> action)
{
    // Queued even on the owner's own thread: the action then runs from the event loop, not inside
    // this call.
    QMetaObject::invokeMethod(owner, std::move(action), Qt::QueuedConnection);
}

void runLater(TObject* owner, int ms, std::function<void()> action)
{
    QTimer::singleShot(ms, owner, std::move(action));
}
