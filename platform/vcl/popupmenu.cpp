/*
 * Builds a menu from captions and callbacks on top of QMenu. Each clickable entry's action is a
 * child of its menu and holds its callback, so clearing the menu drops both. Radio groups are made
 * on first use and kept by number until clearItems. An onPopup handler that rebuilds the entries
 * has to call clearItems first, or the new ones join the old.
 */
#include "popupmenu.h"

#include <QActionGroup>

namespace {
// "&Save && Exit" becomes "Save & Exit": the doubled ampersand waits as \x01 while the single ones
// are removed.
QString plainCaption(const std::string& caption)
{
    QString text = QString::fromStdString(caption);
    // "&&" is a literal ampersand; a single one marks the mnemonic.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}
} // namespace

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}

TPopupMenu* TPopupMenu::addSubmenu(const std::string& caption)
{
    auto* sub = new TPopupMenu(this);
    sub->setTitle(QString::fromStdString(caption));
    sub->setAccessibleName(plainCaption(caption));
    addMenu(sub);
    return sub;
}

QAction* TPopupMenu::newAction(const std::string& caption)
{
    // Screen readers say the caption without its mnemonic mark.
    auto* action = new QAction(QString::fromStdString(caption), this);
    addAction(action);
    return action;
}

void TPopupMenu::addItem(const std::string& caption, std::function<void()> onClick, bool enabled)
{
    QAction* action = newAction(caption);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, action, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
}

void TPopupMenu::addCheckItem(const std::string& caption, bool checked, std::function<void(bool)> onClick)
{
    QAction* action = newAction(caption);
    action->setCheckable(true);
    action->setChecked(checked);
    QObject::connect(action, &QAction::triggered, action, [onClick = std::move(onClick)](bool on) {
        if (onClick)
            onClick(on);
    });
}

void TPopupMenu::addRadioItem(int group, const std::string& caption, bool checked, std::function<void()> onClick)
{
    // A reference into the map: a new number starts as null, and the group made below is stored in
    // place. QActionGroup is exclusive by default, so checking one entry unchecks the others.
    QActionGroup*& actions = m_groups[group];
    if (!actions)
        actions = new QActionGroup(this);
    QAction* action = newAction(caption);
    action->setCheckable(true);
    action->setChecked(checked);
    actions->addAction(action);
    QObject::connect(action, &QAction::triggered, action, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
}

void TPopupMenu::addSeparatorLine()
{
    addSeparator();
}

void TPopupMenu::clearItems()
{
    // Submenus are children of their menu; clear() leaves them.
    for (QAction* action : actions())
        if (QMenu* sub = action->menu())
            sub->deleteLater();
    // Comes after the loop, which finds the submenus through the actions this removes.
    clear();
    for (auto& [group, actions] : m_groups)
        delete actions;
    // Left in the map, the deleted groups would be used again by addRadioItem.
    m_groups.clear();
}

void TPopupMenu::popupAt(QPoint global)
{
    if (onPopup)
        onPopup(this);
    popup(global);
}
