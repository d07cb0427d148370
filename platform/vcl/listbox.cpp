/*
 * Turns Qt's row changes and left button presses into onClick calls. A row change reaches
 * selectionChanged, which drops it while setItemIndex runs, leaves it for the release while the
 * left button is down, and otherwise raises the click at once, as for the arrow keys. The release
 * raises one click for the whole press, however many rows a drag passed over.
 */
#include "listbox.h"

#include <QMouseEvent>
#include <QPalette>

TListBox::TListBox(QWidget* parent) : QListWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
}

void TListBox::setColors(TColor background, TColor text)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(background));
    p.setColor(QPalette::Text, toQColor(text));
    setPalette(p);
}

void TListBox::setItemHeight(int height)
{
    // Kept for entries added later; the loop resizes those already there.
    m_itemHeight = height;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, height));
}

void TListBox::addItem(const std::string& text)
{
    auto* entry = new QListWidgetItem(QString::fromStdString(text), this);
    entry->setSizeHint(QSize(0, m_itemHeight));
}

void TListBox::setItemIndex(int index)
{
    // setCurrentRow emits its signal before it returns, so the flag has to be up around the call.
    m_fromCode = true;
    setCurrentRow(index);
    m_fromCode = false;
}

void TListBox::selectionChanged()
{
    if (m_fromCode)
        return;
    // A change made by a mouse press is reported once, at its release.
    if (m_leftDown)
        m_changedWhileDown = true;
    else
        raiseClick();
}

void TListBox::raiseClick()
{
    if (onClick)
        onClick(this);
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    // Only the left button chooses an entry; Qt's list would move its
    // selection for any button.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_leftDown = true;
    // Cleared before the base class handles the press, since that call may change the row and set
    // it.
    m_changedWhileDown = false;
    QListWidget::mousePressEvent(event);
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & (Qt::RightButton | Qt::MiddleButton)) && !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a plain press.
    mousePressEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
    if (!m_leftDown)
        return;
    m_leftDown = false;
    const bool inside = viewport()->rect().contains(event->position().toPoint());
    // A press on the current entry released outside raises nothing, but one that changed the row
    // counts wherever it ends.
    if (inside || m_changedWhileDown)
        raiseClick();
}
