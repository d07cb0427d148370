// The standard modal message box: a title from its kind, an icon, the text
// shown as plain text (device names and error texts may hold anything).
#pragma once

#include <QMessageBox>

#include <functional>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbOK = 1 };
enum TModalResult { mrNone = 0, mrOk = 1 };

/// Shows the box centred on the screen and waits until it is closed.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, int buttons);

/// Tests see each box before it would be shown; when the observer returns
/// true, the box counts as answered with OK and is not shown.
using MessageDialogObserver = std::function<bool(QMessageBox& box)>;
void setMessageDialogObserver(MessageDialogObserver observer);
