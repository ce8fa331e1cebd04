#pragma once

#include <QEasingCurve>
#include <QString>

class QAbstractButton;
class QPainter;
class QRectF;

class QWidget;

namespace tavo {

class TavoLayer;

// The interface moves little and only in answer to the left mouse button; keyboard, timer and
// programmatic changes take effect at once, and nothing moves while Reduce Motion is on.
namespace TavoMotion {

// The one curve every animation uses: a cubic Bézier through (0.23, 1) and (0.32, 1).
QEasingCurve easeOut();

// A change made while a left-button press, release or drag is being handled.
bool isMouseInitiated();

// Name of the fade animation that revealStateChange attaches to the view.
inline constexpr char stateRevealKey[] = "tavo.state-reveal";

// Fades a view that has just been given new content in from 0.42 opacity over 0.14 s after a
// click; otherwise shows it fully opaque at once.
void revealStateChange(QWidget* view);

// Scales a control down to 0.985 while pressed, when `allowed` (enabled and pressed with the
// left mouse button) and Reduce Motion is off; in every other case it stays at scale 1.
void setPointerPressed(bool pressed, TavoLayer& layer, bool allowed);
// Keeps `layer` in step with the button's presses, as setPointerPressed does for one press.
void followPresses(QAbstractButton& button, TavoLayer& layer);
// Scales what `painter` draws next about the centre of `bounds` by the layer's press scale.
void applyPressScale(QPainter& painter, const QRectF& bounds, const TavoLayer& layer);

// Shows (opacity 1, identity) or hides (opacity 0, vertical scale 0.72) a selection mark; it
// moves over 0.14 s only when `animated`, the change came from the mouse and Reduce Motion is off.
void setSelectionVisible(bool visible, TavoLayer& layer, bool animated);

} // namespace TavoMotion

// A titled form row: the title, an optional explanation of at most two lines, and the control
// at the full width of the row. Editable line edits and pop-up menus get the field look and a
// height of at least 34.
QWidget* tavoFieldGroup(const QString& title, const QString& detail, QWidget* control);

// Asks before something is deleted or cleared; true only when the user chose `confirmTitle`.
bool confirmTavoDestructiveAction(const QString& message, const QString& detail, const QString& confirmTitle);

} // namespace tavo
