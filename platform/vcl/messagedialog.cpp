/*
 * Builds an application-modal message box with one OK button and blocks until it is closed. The
 * message type picks the title and icon, and an observer kept for the whole process sees the
 * configured box first and may answer in its place. Either way the result is mrOk, however the box
 * was closed.
 */
#include "messagedialog.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {
MessageDialogObserver g_observer;

// The macro only marks the words for translation; MessageDlg looks them up at run time, under the
// same "Messages" context.
const char* titleFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QT_TRANSLATE_NOOP("Messages", "Warning");
    case mtError: return QT_TRANSLATE_NOOP("Messages", "Error");
    case mtInformation: return QT_TRANSLATE_NOOP("Messages", "Information");
    case mtConfirmation: return QT_TRANSLATE_NOOP("Messages", "Confirm");
    }
    return "";
}

QMessageBox::Icon iconFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void setMessageDialogObserver(MessageDialogObserver observer)
{
    g_observer = std::move(observer);
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, int buttons)
{
    (void)buttons; // only OK is offered
    QMessageBox box;
    box.setWindowTitle(QCoreApplication::translate("Messages", titleFor(type)));
    box.setIcon(iconFor(type));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromLocal8Bit(text.c_str()));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ctrl+C copies the message, as on the classic platform's boxes, so that
    // an error text can be pasted into a search or a bug report.
    QAction copy(&box);
    copy.setShortcut(QKeySequence::Copy);
    // The action is destroyed before the box, its parent, which therefore never tries to delete
    // this stack object.
    QObject::connect(&copy, &QAction::triggered, &box,
                     [&box] { QGuiApplication::clipboard()->setText(box.text()); });
    box.addAction(&copy);
    // An observer returning true keeps the box from being shown.
    if (g_observer && g_observer(box))
        return mrOk;
    // Sized first, because centring needs the final width and height.
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = box.frameGeometry();
        r.moveCenter(screen->geometry().center());
        box.move(r.topLeft());
    }
    box.exec();
    return mrOk;
}
