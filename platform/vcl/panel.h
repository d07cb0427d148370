// A panel: a coloured rectangle with an outer bevel, reporting mouse presses
// and releases. The piano keys are panels; on a touchscreen each finger
// presses and releases the panel under it as a mouse button would.
#pragma once

#include "types.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

class TPanel : public QWidget, public TControl {
public:
    explicit TPanel(QWidget* parent);
    ~TPanel() override;

    TColor color() const { return m_color; }
    void setColor(TColor color);
    TBevelCut bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut bevel);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    /// A band of `color` across the lower part of the panel, inside its
    /// bevel (clNone: none), shown whatever the bevel.
    TColor mark() const { return m_mark; }
    void setMark(TColor color);

    /// A caption drawn at the lower end, inside the bevel, in a font small
    /// enough to fit the panel's width (empty: none, as by default).
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    /// The caption's font as drawn (its pixel size fitted to the panel).
    QFont captionFont() const;
    /// The rectangle the caption is drawn in, in the panel's pixels.
    QRect captionRect() const;

    /// Runs on every button press (the second press of a double click too).
    TMouseEvent onMouseDown;
    /// Runs on the release of each button that pressed this panel. While any
    /// button is down the panel that took the press keeps the mouse, so its
    /// release comes back here; a release whose press it did not see is not
    /// its own.
    TMouseEvent onMouseUp;
    /// Runs as a button or a finger that pressed this panel moves while it
    /// stays down on it (X and Y in this panel's pixels).
    TMouseEvent onMouseMove;
    /// Runs as the mouse wheel turns over this panel: `notches` up (> 0) or
    /// down (< 0), in whole notches of 15 degrees.
    std::function<void(TObject* Sender, int notches)> onMouseWheel;

    /// Runs onMouseUp for each of `buttons` still holding a panel of `window`
    /// down: the window lost the mouse, and those releases will not come.
    static void letGoOfMouse(const QWidget* window, Qt::MouseButtons buttons);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(class QWheelEvent* event) override;

private:
    void touchEvent(class QTouchEvent* event);
    void fingerTo(int id, TPanel* panel, QPointF global);
    void liftAllFingers();

    void letGoOf(Qt::MouseButtons buttons);

    TColor m_color = clBlue;
    std::string m_caption;
    TBevelCut m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    TColor m_mark = clNone;
    Qt::MouseButtons m_mouseHeld; // the buttons whose press came here, not yet released
    // The fingers that came down on this panel, each with the panel it
    // presses now (it may have slid onto another one, or off the keys).
    std::map<int, QPointer<TPanel>> m_fingers;
    int m_wheelEighths = 0; // of a degree, turned but not yet a whole notch
};

/// Draws an outer bevel of `width` pixels inside `rect`.
void drawBevel(class QPainter& painter, QRect rect, TBevelCut bevel, int width);
