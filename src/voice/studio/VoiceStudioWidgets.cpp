/*
 * Makes the page's thin progress bars, translates between fractions and their integer steps, and
 * styles the wrapping check box.
 */
#include "voice/studio/VoiceStudioWidgets.h"

#include "ui/TavoPalette.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace tavo::VoiceStudioWidgets {
namespace {

// QProgressBar counts in integers, so a fraction is kept to a thousandth.
constexpr int barSteps = 1000;

} // namespace

QProgressBar* makeBar() {
    auto* bar = new QProgressBar;
    bar->setRange(0, barSteps);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(TavoPalette::stroke().name(QColor::HexArgb), TavoPalette::meterAccent().name(QColor::HexArgb)));
    return bar;
}

// Clamped before rounding: 0.1234 becomes step 123, 1.7 becomes 1000 and a negative value 0.
// fraction reads the rounded step back, so 0.1234 returns as 0.123.
void setFraction(QProgressBar& bar, double value) {
    bar.setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * barSteps)));
}

double fraction(const QProgressBar& bar) { return static_cast<double>(bar.value()) / barSteps; }

WrappingCheckBox::WrappingCheckBox(const QString& title, QWidget* parent) : TavoCheckBox(title, parent) {
    setWordWrap(true);
    setTextColor(TavoPalette::secondaryText());
}

} // namespace tavo::VoiceStudioWidgets
