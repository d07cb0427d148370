// A fixed-size top-level window with key preview: its key handlers see every
// key before the focused control does, once per physical press and release.
#pragma once

#include "types.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TForm : public QWidget {
public:
    TForm();
    ~TForm() override;

    void setCaption(const std::string& caption);
    /// Fixes the client area: it can be minimised, never resized or maximised.
    void setFixedClientSize(int width, int height);
    void setColor(TColor color);
    /// The window icon: each resource one size of it, the window manager
    /// takes the size it shows.
    void setIconResources(const std::vector<std::string>& paths);

    /// Key preview: onKeyDown and onKeyUp run before the focused control gets
    /// the key, which it still does afterwards.
    void setKeyPreview(bool on);
    TKeyEvent onKeyDown;
    TKeyEvent onKeyUp;
    /// Keys the window keeps to itself: the focused control does not get
    /// them (a digit that plays a note is no search in the instrument list).
    std::function<bool(std::uint16_t key)> keepsKey;

    /// Runs each time the window becomes the active one (the keyboard's
    /// layout may have changed meanwhile).
    TNotifyEvent onActivate;

    /// Runs once when the window goes: at its destruction, or when the
    /// process ends without it (the display connection broke).
    TNotifyEvent onDestroy;
    /// Runs onDestroy unless it has run already.
    void destroying();

    /// The menu a right click outside the keys opens, and the Menu key and
    /// Shift+F10; null for none. While it is open the keys go to it: the
    /// keys and buttons held when it opens are let go of first.
    void setPopupMenu(class TPopupMenu* menu) { m_popupMenu = menu; }
    /// Opens the popup menu at `global` (screen pixels), as a right click
    /// there would.
    void popupContextMenu(QPoint global);

    /// Keys whose press the handlers saw and whose release they have not.
    const std::vector<std::uint16_t>& keysDown() const { return m_keysDown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void keyDown(std::uint16_t key, TShiftState shift);
    void keyUp(std::uint16_t key, TShiftState shift);
    void releaseAllKeys();
    void watchWindow(QEvent* event);

    bool contextMenuRequest(QWidget* widget, QEvent* event);

    bool m_keyPreview = false;
    class TPopupMenu* m_popupMenu = nullptr;
    QPointer<QWindow> m_watchedWindow; // its mouse events and blocking, before the controls see them
    QMetaObject::Connection m_stateWatch;
    std::vector<std::uint16_t> m_keysDown;
};
