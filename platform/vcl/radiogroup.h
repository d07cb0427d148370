// A captioned group frame. Here it only frames buttons that belong to its
// parent, so it holds no items of its own.
#pragma once

#include "types.h"

#include <QGroupBox>

class TRadioGroup : public QGroupBox, public TControl {
public:
    explicit TRadioGroup(QWidget* parent);

    void setCaption(const std::string& caption);
    void setCaptionColor(TColor color);

protected:
    /// An etched frame with the caption over its top line.
    void paintEvent(QPaintEvent* event) override;
};
