// The shortcut recorder of the Dictation page: a click arms it, the next usable key press is
// stored, Escape cancels.
#include "windows/SettingsWindowController.h"

#include "core/DictationShortcut.h"
#include "core/Settings.h"
#include "ui/TavoLabel.h"
#include "windows/ShortcutKeyTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace tavo {

// Stopping first lets a click during a running capture start over from a stopped recorder. Focus
// goes to the button because losing it is one of the events that end a capture in eventFilter.
void SettingsWindowController::beginCapture() {
    stopCapture();
    recorder_.begin();
    shortcutButton_->setText(QStringLiteral("Press shortcut…"));
    messageLabel_->setText(QStringLiteral("Press a modifier alone, or a modifier plus another key. Escape cancels."));
    shortcutButton_->setFocus(Qt::OtherFocusReason);
    armMonitor(true);
}

// Touches only the recorder and the filter. The button still shows the prompt afterwards, so each
// caller restores the texts itself.
void SettingsWindowController::stopCapture() {
    recorder_.stop();
    armMonitor(false);
}

void SettingsWindowController::resetShortcut() { save(DictationShortcut::defaultShortcut()); }

void SettingsWindowController::capture(const KeyEvent& event) {
    const ShortcutRecorder::Outcome outcome = recorder_.handle(event);
    using K = ShortcutRecorder::Outcome::Kind;
    switch (outcome.kind) {
    case K::nothing: return;
    case K::hint: messageLabel_->setText(QStringLiteral("Use a modifier key or modified shortcut.")); return;
    // The message is cleared after refresh(), so the line ends up empty whatever refresh() wrote
    // there.
    case K::cancelled:
        stopCapture();
        refresh();
        messageLabel_->setText(QString());
        return;
    case K::recorded: save(outcome.shortcut); return;
    }
}

// Shared by recording and reset. The setting is stored before refresh() and the change report, and
// the confirmation is written last so that it stays visible.
void SettingsWindowController::save(const DictationShortcut& shortcut) {
    Settings::setDictationShortcut(shortcut);
    stopCapture();
    refresh();
    messageLabel_->setText(QStringLiteral("Shortcut updated. ") +
                           configuredInstruction(Settings::activationMode(), shortcut));
    reportSettingsChange();
}

// One departure can deliver several events, such as FocusOut and then Hide; the guard makes the
// later ones do nothing. The stored shortcut is read back because the capture was abandoned
// without saving.
void SettingsWindowController::disarm() {
    if (!recorder_.isRecording()) return;
    stopCapture();
    const DictationShortcut shortcut = Settings::dictationShortcut();
    shortcutButton_->setText(shortcut.displayString());
    messageLabel_->setText(configuredInstruction(Settings::activationMode(), shortcut));
}

void SettingsWindowController::armMonitor(bool armed) {
    // Keeps installs and removals paired, so stopCapture() may run when nothing is armed.
    if (armed == monitorInstalled_) return;
    monitorInstalled_ = armed;
    if (auto* application = QCoreApplication::instance()) {
        if (armed)
            application->installEventFilter(this);
        else
            application->removeEventFilter(this);
    }
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The size check must precede the index, since events can arrive before the page exists.
    if (pages_.size() > dictation && watched == pages_[dictation].data() &&
        (type == QEvent::Hide || type == QEvent::ParentChange)) {
        disarm();
        return false;
    }
    if (watched == shortcutButton_ && (type == QEvent::FocusOut || type == QEvent::Hide)) {
        disarm();
        return false;
    }
    if (!recorder_.isRecording()) return false;
    if (type == QEvent::WindowDeactivate && watched == shortcutButton_->window()) {
        disarm();
        return false;
    }
    if (type == QEvent::ApplicationDeactivate) {
        disarm();
        return false;
    }
    // Accepting the override makes Qt deliver the same key as an ordinary KeyPress, which is
    // recorded below.
    if (type == QEvent::ShortcutOverride) {
        // The recorder takes every key, so no application shortcut may fire on it.
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // A key without a result is still swallowed. A completed shortcut removes this filter from
    // within capture(), which Qt permits, and the final return still withholds that key.
    if (const std::optional<RecordedKey> key = recordedKey(*keyEvent)) {
        if (key->named)
            capture(key->event);
        else if (recorder_.unnamedKeyDown().kind == ShortcutRecorder::Outcome::Kind::hint)
            // With a modifier held the modifier was not what was missing: the key itself was.
            messageLabel_->setText((key->event.modifierFlags & shortcutModifierMask) != 0
                                       ? QStringLiteral("Tavo cannot use that key in a shortcut. Choose another key.")
                                       : QStringLiteral("Use a modifier key or modified shortcut."));
    }
    // Recorded keys are the recorder's alone; none of them reaches a control.
    return true;
}

} // namespace tavo
