#include "panel.h"
#include "accessibility.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace {
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);

// The panels a mouse button holds down now: rarely more than one.
std::vector<TPanel*> g_mouseHolders;

// The panel of this window that a finger at `global` presses: the topmost
// one that answers presses (a black key lies above its white neighbours).
TPanel* playablePanelAt(const QWidget* window, QPointF global)
{
    auto* panel = dynamic_cast<TPanel*>(window->childAt(window->mapFromGlobal(global.toPoint())));
    return panel && panel->onMouseDown ? panel : nullptr;
}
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
    // A finger taken as touch arrives as no mouse event besides.
    setAttribute(Qt::WA_AcceptTouchEvents);
}

TPanel::~TPanel()
{
    std::erase(g_mouseHolders, this);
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

void TPanel::setMark(TColor color)
{
    if (color == m_mark)
        return;
    m_mark = color;
    update();
}

void TPanel::setBevelWidth(int width)
{
    m_bevelWidth = width;
    update();
}

bool TPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        touchEvent(static_cast<QTouchEvent*>(event));
        return true;
    case QEvent::TouchCancel:
        // The desktop took the fingers (a gesture of its own): what they
        // held goes up.
        liftAllFingers();
        return true;
    default:
        return QWidget::event(event);
    }
}

void TPanel::touchEvent(QTouchEvent* event)
{
    // Only a touchscreen's points are places on the window; a touchpad's are
    // not, and a panel that plays nothing leaves the touch to become a click.
    if (event->type() == QEvent::TouchBegin
        && (!onMouseDown || event->device()->type() != QInputDevice::DeviceType::TouchScreen)) {
        event->ignore();
        return;
    }
    event->accept();
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            m_fingers[point.id()] = nullptr;
            fingerTo(point.id(), playablePanelAt(window(), point.globalPosition()), point.globalPosition());
            break;
        case QEventPoint::State::Updated:
            if (m_fingers.count(point.id()))
                fingerTo(point.id(), playablePanelAt(window(), point.globalPosition()), point.globalPosition());
            break;
        case QEventPoint::State::Released:
            if (m_fingers.count(point.id())) {
                fingerTo(point.id(), nullptr, point.globalPosition());
                m_fingers.erase(point.id());
            }
            break;
        default:
            break;
        }
    }
}

void TPanel::fingerTo(int id, TPanel* panel, QPointF global)
{
    QPointer<TPanel>& held = m_fingers[id];
    if (held == panel) {
        if (panel && panel->onMouseMove) {
            const QPoint p = panel->mapFromGlobal(global.toPoint());
            panel->onMouseMove(panel, mbLeft, ssLeft, p.x(), p.y());
        }
        return;
    }
    // A finger sliding from key to key lets the first go before the next
    // sounds, as a glissando on real keys does.
    if (TPanel* from = held.data(); from && from->onMouseUp) {
        const QPoint p = from->mapFromGlobal(global.toPoint());
        from->onMouseUp(from, mbLeft, 0, p.x(), p.y());
    }
    held = panel;
    if (panel) {
        const QPoint p = panel->mapFromGlobal(global.toPoint());
        panel->onMouseDown(panel, mbLeft, ssLeft, p.x(), p.y());
    }
}

void TPanel::liftAllFingers()
{
    while (!m_fingers.empty()) {
        const auto first = m_fingers.begin();
        const QPointer<TPanel> held = first->second;
        m_fingers.erase(first);
        if (held && held->onMouseUp)
            held->onMouseUp(held, mbLeft, 0, 0, 0);
    }
}

void TPanel::setCaption(const std::string& caption)
{
    m_caption = caption;
    update();
}

QRect TPanel::captionRect() const
{
    // Inside the bevel, a pixel clear of it, whether the panel is up or
    // pressed: the bevel is the pressed key's mark.
    const int inset = m_bevelWidth + 1;
    QFontMetrics metrics(captionFont());
    const int height = metrics.height();
    return QRect(inset, this->height() - inset - height, width() - 2 * inset, height);
}

QFont TPanel::captionFont() const
{
    QFont font = classicFont("Arial", -10);
    const int room = width() - 2 * (m_bevelWidth + 1);
    // The largest size from 10 pixels down to 6 at which the caption fits.
    const QString text = QString::fromStdString(m_caption);
    for (int size = 10; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    return font;
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_color));
    if (m_mark != clNone) {
        // The lower third, clear of the bevel: a press's bevel stays seen.
        const int inset = m_bevelWidth + 1;
        const int band = std::max(3, height() / 3);
        painter.fillRect(QRect(inset, height() - inset - band, width() - 2 * inset, band), toQColor(m_mark));
    }
    drawBevel(painter, rect(), m_bevelOuter, m_bevelWidth);
    if (m_caption.empty())
        return;
    painter.setFont(captionFont());
    painter.setPen(m_color == clBlack ? QColor(Qt::white) : QColor(Qt::black));
    painter.setClipRect(captionRect());
    painter.drawText(captionRect(), Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(m_caption));
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    if (!onMouseDown)
        return;
    // Held from here on: the press may open a modal box, whose coming the
    // window answers by letting go of what it holds.
    if (!m_mouseHeld)
        g_mouseHolders.push_back(this);
    m_mouseHeld |= event->button();
    const QPoint p = event->position().toPoint();
    onMouseDown(this, toMouseButton(event->button()),
                toShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!(m_mouseHeld & event->button()))
        return; // let go of already, or pressed elsewhere
    m_mouseHeld &= ~event->button();
    if (!m_mouseHeld)
        std::erase(g_mouseHolders, this);
    if (onMouseUp) {
        const QPoint p = event->position().toPoint();
        onMouseUp(this, toMouseButton(event->button()),
                  toShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}

void TPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Only a drag of a press this panel took: the mouse is its own then.
    if (!m_mouseHeld || !onMouseMove)
        return;
    const QPoint p = event->position().toPoint();
    onMouseMove(this, mbLeft, toShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPanel::wheelEvent(QWheelEvent* event)
{
    if (!onMouseWheel) {
        event->ignore();
        return;
    }
    event->accept();
    // A touchpad turns in small steps: they count once they make a notch.
    m_wheelEighths += event->angleDelta().y();
    const int notches = m_wheelEighths / 120;
    m_wheelEighths -= notches * 120;
    if (notches)
        onMouseWheel(this, notches);
}

void TPanel::letGoOf(Qt::MouseButtons buttons)
{
    for (unsigned bit = 1; bit <= Qt::MaxMouseButton; bit <<= 1) {
        const auto button = static_cast<Qt::MouseButton>(bit);
        if (!(m_mouseHeld & buttons & button))
            continue;
        m_mouseHeld &= ~button;
        if (!m_mouseHeld)
            std::erase(g_mouseHolders, this);
        if (onMouseUp)
            onMouseUp(this, toMouseButton(button), 0, 0, 0);
    }
}

void TPanel::letGoOfMouse(const QWidget* window, Qt::MouseButtons buttons)
{
    // Asked at every mouse event: nothing to do while no button holds a panel.
    if (g_mouseHolders.empty())
        return;
    // A handler may press or release panels meanwhile: work on a copy.
    const std::vector<TPanel*> holders = g_mouseHolders;
    for (TPanel* panel : holders)
        if (std::find(g_mouseHolders.begin(), g_mouseHolders.end(), panel) != g_mouseHolders.end()
            && panel->window() == window)
            panel->letGoOf(buttons);
}
