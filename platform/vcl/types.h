// Types shared by the windowing stand-ins: colours, bevels, mouse buttons,
// modifier sets and the event signatures the form's handlers have.
#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

using TObject = QObject;

/// A colour as 0xRRGGBB; clWindowText stands for the system's text colour.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clWindowText = 0xFF000000;
/// No colour at all (a panel's mark that is not shown).
inline constexpr TColor clNone = 0x1FFFFFFF;

enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

/// Modifier keys and mouse buttons held, as bits.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

/// What every control has: a number of the program's own (its tag).
class TControl {
public:
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    int m_tag = 0;
};

using TFont = QFont;
/// A font by its classic family and height (negative: pixels). Families that
/// Linux lacks get a metric-compatible stand-in (Liberation Sans for Arial
/// and MS Sans Serif).
TFont classicFont(const std::string& family, int height);

/// Runs `action` once, `ms` milliseconds from now, on the window's thread;
/// not at all should `owner` be gone by then.
void runLater(TObject* owner, int ms, std::function<void()> action);

/// Runs `action` on the window's thread as soon as it is free; callable
/// from any thread. Not at all should `owner` be gone by then; `owner` must
/// not be destroyed while this call runs.
void runOnWindowThread(TObject* owner, std::function<void()> action);

/// Names a control, as tests and the form find it.
void setControlName(QObject* control, const std::string& name);

/// Converts a colour to Qt's.
QColor toQColor(TColor color);
/// Qt's mouse button as ours.
TMouseButton toMouseButton(Qt::MouseButton button);
/// Qt's modifiers and buttons as a shift set.
TShiftState toShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
