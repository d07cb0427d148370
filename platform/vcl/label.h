// A line of text drawn on its parent's colour, which a screen reader reads
// by its name.
#pragma once

#include "types.h"

#include <QLabel>

class TLabel : public QLabel, public TControl {
public:
    explicit TLabel(QWidget* parent);

    /// Shows `caption`; a screen reader hears `spoken` (the caption when empty).
    void setCaption(const std::string& caption, const std::string& spoken = {});
    void setFontColor(TColor color);
};
