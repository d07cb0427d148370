#include "form.h"
#include "accessibility.h"
#include "panel.h"
#include "popupmenu.h"

#include <keyboard/virtualkeys.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include <algorithm>
#include <utility>

#ifdef TONMIRA_HAVE_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace {

// Takes back a maximise the window was asked for. On Wayland the toolkit's
// own title bar (a compositor without server-side decorations, GNOME's)
// offers a maximise button whatever the window's flags, and its click goes
// straight to the compositor, which obeys even a window whose minimum and
// maximum size are the same: mutter moves it to the screen's corner. The
// toolkit would withdraw a state only once the compositor had confirmed it,
// a frame too late, so the withdrawal goes out at once on the toolkit's own
// xdg_toplevel, right behind the request; the compositor's next configure
// tells the toolkit the window is not maximised. A compositor that insists
// on a maximise gets its way: the toolkit's state then stays maximised and
// nothing is asked again.
void withdrawMaximise(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* toplevel = native ? static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", window))
                            : nullptr;
    constexpr uint32_t kUnsetMaximized = 10; // xdg_toplevel.unset_maximized
    if (toplevel)
        wl_proxy_marshal_flags(toplevel, kUnsetMaximized, nullptr, wl_proxy_get_version(toplevel), 0);
}

} // namespace
#endif

TForm::TForm() : QWidget((installAccessibleControls(), nullptr))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    // The keymap of the keyboard in use arrives before the first key.
    followWaylandKeyboard();
}

TForm::~TForm()
{
    if (m_keyPreview)
        qApp->removeEventFilter(this);
}

void TForm::destroying()
{
    if (TNotifyEvent handler = std::exchange(onDestroy, {}))
        handler(this);
}

void TForm::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void TForm::setFixedClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TForm::setColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(color));
    setPalette(p);
}

void TForm::setIconResources(const std::vector<std::string>& paths)
{
    QIcon icon;
    for (const std::string& path : paths)
        icon.addFile(QString::fromStdString(path));
    setWindowIcon(icon);
}

void TForm::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow) {
        watchWindow(event);
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ContextMenu)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    if (contextMenuRequest(widget, event))
        return true;
    if (type == QEvent::ContextMenu)
        return false;
    // A key event travels from the focused control up to the window; take it
    // at its first stop only.
    QWidget* focus = QApplication::focusWidget();
    const QWidget* first = (focus && focus->window() == this) ? focus : this;
    if (widget != first)
        return false;

    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys that reach the window while its menu opens (a compositor hands
    // the popup the keyboard a moment later) play nothing either.
    if (m_popupMenu && m_popupMenu->isVisible())
        return false;
    const std::uint16_t vk = virtualKeyOf(*key);
    if (key->isAutoRepeat())
        return vk != 0 && keepsKey && keepsKey(vk);
    if (vk == 0)
        return false;
    const TShiftState shift = toShiftState(key->modifiers());
    if (type == QEvent::KeyPress)
        keyDown(vk, shift);
    else
        keyUp(vk, shift);
    return keepsKey && keepsKey(vk); // else the focused control gets the key too
}

bool TForm::contextMenuRequest(QWidget* widget, QEvent* event)
{
    if (!m_popupMenu)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        // A key answers every button by playing: a right click on it is a
        // note, never the menu.
        if (request->reason() == QContextMenuEvent::Mouse) {
            for (QWidget* w = widget; w && w != this; w = w->parentWidget())
                if (auto* panel = dynamic_cast<TPanel*>(w); panel && panel->onMouseDown)
                    return true;
            popupContextMenu(request->globalPos());
        } else {
            popupContextMenu(mapToGlobal(QPoint(8, 8)));
        }
        return true;
    }
    // The Menu key and Shift+F10 open it from the keyboard, at the focused
    // control's first stop, whichever control has the focus.
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool menuKey = key->key() == Qt::Key_Menu
                         || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier));
    if (!menuKey)
        return false;
    QWidget* focus = QApplication::focusWidget();
    const QWidget* first = (focus && focus->window() == this) ? focus : this;
    if (widget != first)
        return true;
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
        popupContextMenu(mapToGlobal(QPoint(8, 8)));
    return true;
}

void TForm::popupContextMenu(QPoint global)
{
    if (!m_popupMenu || m_popupMenu->isVisible())
        return;
    // The menu takes the keyboard and the mouse: the releases of what is
    // held now would go to it, and the notes would sound on.
    releaseAllKeys();
    TPanel::letGoOfMouse(this, Qt::AllButtons);
    m_popupMenu->popupAt(global);
}

void TForm::keyDown(std::uint16_t key, TShiftState shift)
{
    // A press of a key already down is the platform repeating it.
    if (std::find(m_keysDown.begin(), m_keysDown.end(), key) != m_keysDown.end())
        return;
    m_keysDown.push_back(key);
    if (onKeyDown)
        onKeyDown(this, key, shift);
}

void TForm::keyUp(std::uint16_t key, TShiftState shift)
{
    const auto it = std::find(m_keysDown.begin(), m_keysDown.end(), key);
    if (it == m_keysDown.end())
        return; // pressed before the window had the keyboard
    m_keysDown.erase(it);
    if (onKeyUp)
        onKeyUp(this, key, shift);
}

void TForm::releaseAllKeys()
{
    while (!m_keysDown.empty())
        keyUp(m_keysDown.front(), 0);
}

void TForm::watchWindow(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
        // A modal box came up: the releases of the keys and buttons held
        // now will not reach the window, which may even keep the keyboard
        // (a compositor that does not hand it to the box).
        releaseAllKeys();
        TPanel::letGoOfMouse(this, Qt::AllButtons);
        break;
    case QEvent::Leave:
        // While a button is down the pointer stays the window's; leaving
        // then means the desktop ended the capture (a grab of its own).
        TPanel::letGoOfMouse(this, Qt::AllButtons);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        // A button that is up, or goes down again, without its release
        // having come (it went to another client's grab): let go of its
        // press. A button's own release still goes to its panel.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        Qt::MouseButtons up = ~mouse->buttons();
        if (event->type() == QEvent::MouseButtonRelease)
            up &= ~mouse->button();
        else if (event->type() != QEvent::MouseMove)
            up |= mouse->button();
        TPanel::letGoOfMouse(this, up);
        break;
    }
    default:
        break;
    }
}

void TForm::showEvent(QShowEvent* event)
{
    if (windowHandle() && windowHandle() != m_watchedWindow) {
        m_watchedWindow = windowHandle();
        m_watchedWindow->installEventFilter(this);
    }
#ifdef TONMIRA_HAVE_WAYLAND
    // The window exists from the first show on; its state changes reach us
    // at once, before the toolkit sends what it was asked.
    if (!m_stateWatch && windowHandle() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        QWindow* window = windowHandle();
        m_stateWatch = connect(window, &QWindow::windowStateChanged, this, [window](Qt::WindowState) {
            if (window->windowStates() & Qt::WindowMaximized)
                withdrawMaximise(window);
        });
    }
#endif
    QWidget::showEvent(event);
}

void TForm::changeEvent(QEvent* event)
{
    // Once the window has lost the keyboard the releases of keys still down
    // go elsewhere, and those of the mouse's buttons may: release them now,
    // or their notes would sound on.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        releaseAllKeys();
        TPanel::letGoOfMouse(this, Qt::AllButtons);
    }
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && onActivate)
        onActivate(this);
    QWidget::changeEvent(event);
}
