#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace tavo::test {

// One fault of a shown window's layout: the rule it breaks, where (the objectName or class of
// every widget from the window down, and the geometry in window coordinates) and what was found.
struct LayoutViolation {
    QString rule;
    QString path;
    QRect geometry;
    QString detail;
};

namespace LayoutRule {
inline const QString containment = QStringLiteral("containment");
inline const QString overlap = QStringLiteral("overlap");
inline const QString cutText = QStringLiteral("cut text");
inline const QString viewport = QStringLiteral("viewport");
inline const QString checkbox = QStringLiteral("checkbox");
} // namespace LayoutRule

// A page that its host widens to the viewport it sits in: it should be as wide as the viewport,
// up to its own maximum width, and centred in it; never narrower than its least width (a
// narrower viewport scrolls it sideways).
struct WidenedPage {
    const QWidget* page = nullptr;
    const QWidget* viewport = nullptr;
    int maximumWidth = (1 << 24) - 1; // no maximum, as a widget has none
    int minimumWidth = 0;
};

// Each visible widget lies whole inside every ancestor that cuts it off: the window, its card,
// and a scroll area's viewport in a direction the area cannot scroll.
std::vector<LayoutViolation> checkContainment(const QWidget& window);
// No two visible widgets placed by the same layout overlap.
std::vector<LayoutViolation> checkSiblingOverlap(const QWidget& window);
// Every label's and button's text fits its widget, unless the widget wraps with room for every
// line or cuts the text on purpose with "…".
std::vector<LayoutViolation> checkCutText(const QWidget& window);
std::vector<LayoutViolation> checkFillsViewport(const WidenedPage& page);
// By pixels: an unchecked box's outline contrasts with what lies behind it (3:1 at least), and a
// checked box shows the accent colour.
std::vector<LayoutViolation> checkCheckboxes(const QWidget& window);

// All of the rules above.
std::vector<LayoutViolation> checkLayout(const QWidget& window, const std::vector<WidenedPage>& widened = {});

// One line per violation, for a test's failure message.
QString describe(const std::vector<LayoutViolation>& violations);

// The sizes a window is checked at: its minimum, the size it has now (its default) and a large one.
struct CheckedSizes {
    QSize minimum;
    QSize standard;
    QSize large;
};
CheckedSizes checkedSizesOf(const QWidget& window);

struct LayoutCheckSteps {
    // The widened pages at the current size, asked at each size.
    std::function<std::vector<WidenedPage>()> widened;
    // Run after each resize to the size asked for, before the check: pages that grow with their
    // text adjust here, a window on an X server waits for the server to confirm the size.
    std::function<void(QWidget&, QSize)> settle;
    // Run after each check with "minimum", "large" or "default" (for example to write a PNG).
    std::function<void(const QString& size)> afterCheck;
};

// Resizes the shown `window` to the minimum, the large and last the standard size, lets its
// layouts settle and checks it: one message, naming `state` and the size, per size with violations.
QStringList layoutFaultsAtSizes(QWidget& window, const QString& state, const CheckedSizes& sizes,
                                const LayoutCheckSteps& steps = {});
// The same, adding a test failure for each message.
void expectSoundLayoutAtSizes(QWidget& window, const QString& state, const CheckedSizes& sizes,
                              const LayoutCheckSteps& steps = {});

} // namespace tavo::test
