#pragma once

#include "ui/TavoCheckBox.h"

class QProgressBar;

namespace tavo::VoiceStudioWidgets {

// A thin bar from 0 to 1 in the palette's meter colours.
QProgressBar* makeBar();
void setFraction(QProgressBar& bar, double fraction);
double fraction(const QProgressBar& bar);

// The kit's check box with a wrapping title in the secondary text colour.
class WrappingCheckBox : public TavoCheckBox {
public:
    explicit WrappingCheckBox(const QString& title, QWidget* parent = nullptr);
};

} // namespace tavo::VoiceStudioWidgets
