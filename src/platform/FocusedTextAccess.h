#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavo {

// A stretch of text in UTF-16 code units, as Tavo measures text everywhere.
struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;

    std::int64_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The text field that had the keyboard focus in one application. Every call asks that
// application and may wait for it: call from the desktop queue only, never the GUI thread.
class AccessibleTextElement {
public:
    virtual ~AccessibleTextElement() = default;

    // The field is for a password, or the application could not say (what may be a password
    // is treated as one).
    virtual bool isSecure() = 0;
    // The whole text; nothing when it cannot be read.
    virtual std::optional<QString> value() = 0;
    // The selection, or the caret as an empty range.
    virtual std::optional<TextRange> selectedRange() = 0;
    virtual std::optional<QString> selectedText() = 0;
    virtual bool setSelectedRange(TextRange range) = 0;
    virtual bool deleteText(TextRange range) = 0;
    // A field whose text the user edits, where a Backspace removes what is selected. A
    // terminal's command line is not one: there a Backspace removes one character whatever is
    // selected.
    virtual bool takesBackspaceOnSelection() { return true; }
    // Screen rectangle (origin top left, y downwards) of the range, or of the caret for an
    // empty range.
    virtual std::optional<QRect> boundsForRange(TextRange range) = 0;
};

// The desktop-wide accessibility switch as far as Tavo knows it. A service that has not answered
// yet (a busy desktop) is `unknown`, never `off`.
enum class AccessibilitySwitch { on, off, unknown };

// The desktop's accessibility service, which reads and edits other applications' text fields.
// Same thread rule as the element.
class FocusedTextAccess {
public:
    virtual ~FocusedTextAccess() = default;

    // The service answers and accessibility is switched on for the desktop's applications.
    virtual bool isEnabled() = 0;
    // The switch as last heard, without a long wait: a question that goes unanswered keeps the
    // last answer.
    virtual AccessibilitySwitch switchState() {
        return isEnabled() ? AccessibilitySwitch::on : AccessibilitySwitch::off;
    }
    // Switches accessibility on for the desktop (applications started later, and most running
    // ones, then expose their fields), as screen readers do. False when the service refuses.
    virtual bool enable() = 0;
    // The focused element of the process's active window; null when there is none.
    virtual std::shared_ptr<AccessibleTextElement> focusedElement(std::int32_t processIdentifier) = 0;

    struct Lookup {
        std::shared_ptr<AccessibleTextElement> element;
        // The application answered every question of the search. When it did not (too slow,
        // an error), a missing element may be a password field that was not found in time.
        bool answered = true;
    };
    virtual Lookup lookUpFocusedElement(std::int32_t processIdentifier) {
        return {focusedElement(processIdentifier), true};
    }
};

} // namespace tavo
