// A check box with a caption.
#pragma once

#include "types.h"

#include <QCheckBox>

class TCheckBox : public QCheckBox, public TControl {
public:
    explicit TCheckBox(QWidget* parent);

    void setCaption(const std::string& caption);
    void setFontColor(TColor color);
    /// Not reached by Tab; still takes the focus when clicked, but then
    /// leaves the space bar to the window instead of toggling on it.
    void setTabStop(bool tabStop);
    /// Runs when the user toggles the box (not when code checks it).
    TNotifyEvent onClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
