// A popup menu: entries with a caption (an & before the letter that picks it
// from the keyboard), check marks and radio groups, submenus. The window opens
// it by a right click outside the keys, the Menu key or Shift+F10.
#pragma once

#include "types.h"

#include <QMenu>

#include <map>
#include <string>

class TPopupMenu : public QMenu {
public:
    explicit TPopupMenu(QWidget* parent);

    /// Runs just before the menu shows, so that its entries can be made
    /// afresh (a live list of ports).
    TNotifyEvent onPopup;

    /// A submenu under `caption`; its accessible name is the caption
    /// without its &.
    TPopupMenu* addSubmenu(const std::string& caption);
    /// An entry that runs `onClick`.
    void addItem(const std::string& caption, std::function<void()> onClick, bool enabled = true);
    /// An entry with a check mark, showing `checked`; `onClick` is given the
    /// new state.
    void addCheckItem(const std::string& caption, bool checked, std::function<void(bool)> onClick);
    /// An entry of this menu's radio group `group` (one of its entries is
    /// checked).
    void addRadioItem(int group, const std::string& caption, bool checked, std::function<void()> onClick);
    void addSeparatorLine();
    /// Takes every entry and submenu away.
    void clearItems();

    /// Runs onPopup, then shows the menu at `global` (screen pixels) without
    /// waiting for it to close.
    void popupAt(QPoint global);

private:
    QAction* newAction(const std::string& caption);
    std::map<int, class QActionGroup*> m_groups;
};
