// A list box whose click event follows the user: it is raised at every change
// of the selection the user makes (mouse or the list's own keys), and at the
// release of every left click inside the list, changed or not. Other mouse
// buttons leave the selection alone.
#pragma once

#include "types.h"

#include <QListWidget>
#include <string>

class TListBox : public QListWidget, public TControl {
public:
    explicit TListBox(QWidget* parent);

    void setColors(TColor background, TColor text);
    void setItemHeight(int height);
    void addItem(const std::string& text);

    /// The selected entry, -1 for none.
    int itemIndex() const { return currentRow(); }
    /// Selects an entry from code; raises no click.
    void setItemIndex(int index);

    TNotifyEvent onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void selectionChanged();
    void raiseClick();

    int m_itemHeight = 13;
    bool m_fromCode = false;
    bool m_leftDown = false;
    bool m_changedWhileDown = false;
};
