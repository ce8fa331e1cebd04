/*
 * Gathers what the desktop can tell about the place being dictated into: the front window, whether
 * the focused field is secure, the caret rectangle and the selected text. The window is read
 * directly during the call. Questions to the focused element go through services_.perform as a
 * work function, whose result reaches the caller through a callback.
 */
#include "desktop/ContextCapture.h"

#include "core/PrivateSessionController.h"

namespace tavo {
namespace {

// What the work function in capture() hands back; the defaults mean an ordinary field with no
// known caret.
struct FieldDetails {
    bool isSecure = false;
    std::optional<QRect> caretRect;
};

// The caret is the bounds of the current selection. Either query may come back empty, and then
// there is no rectangle.
std::optional<QRect> caretOf(AccessibleTextElement& element) {
    const auto selection = element.selectedRange();
    return selection ? element.boundsForRange(*selection) : std::nullopt;
}

} // namespace

ContextCapture::ContextCapture(DesktopServices& services, QObject* parent) : QObject(parent), services_(services) {}

AppContextSnapshot ContextCapture::captureWindow() const {
    AppContextSnapshot snapshot;
    // Without a window source or a front window, the window fields keep their defaults, but the
    // time and private-session state below are still filled in.
    if (const auto window = services_.frontmost ? services_.frontmost->current() : std::nullopt) {
        snapshot.processIdentifier = window->processIdentifier;
        snapshot.bundleIdentifier = window->bundleIdentifier;
        snapshot.applicationName = window->applicationName;
        snapshot.windowID = window->windowID;
    }
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    snapshot.privateSessionActive = PrivateSessionController::shared().isActive();
    return snapshot;
}

void ContextCapture::capture(std::function<void(AppContextSnapshot)> done) {
    // The window is fixed before the field lookup starts, so the lookup asks about this process
    // even if another window comes to the front meanwhile.
    AppContextSnapshot snapshot = captureWindow();
    const std::int32_t pid = snapshot.processIdentifier;
    // The work holds a plain pointer that does not keep the accessibility object alive, so
    // services_.focusedText must outlast it.
    services_.perform(
        this,
        [access = services_.focusedText.get(), pid] {
            FieldDetails details;
            // With no process or no accessibility object nothing is asked, and the field counts as
            // ordinary, unlike a lookup that went unanswered.
            if (pid == 0 || !access) return details;
            // Three outcomes: an element reports its own secure flag, an answer without an element
            // means not secure, and no answer means secure.
            const FocusedTextAccess::Lookup lookup = access->lookUpFocusedElement(pid);
            if (const auto& element = lookup.element) {
                details.isSecure = element->isSecure();
                details.caretRect = caretOf(*element);
            } else {
                // The application or the accessibility bus did not answer in time (a busy
                // machine): the field may be a password one, and then nothing of the dictation
                // may stay anywhere.
                details.isSecure = !lookup.answered;
            }
            return details;
        },
        [snapshot, done = std::move(done)](FieldDetails details) mutable {
            // The callback owns a copy of the snapshot and completes it here, so done receives
            // window and field details together.
            snapshot.isSecureField = details.isSecure;
            snapshot.caretRect = details.caretRect;
            done(snapshot);
        });
}

// Gives 0 when there is no front window, which the callers below take as a reason to skip the
// lookup.
std::int32_t ContextCapture::frontmostProcess() const {
    const auto window = services_.frontmost ? services_.frontmost->current() : std::nullopt;
    return window ? window->processIdentifier : 0;
}

// Asks for the caret alone; a missing process, element, selection or rectangle all reach done as
// nullopt.
void ContextCapture::caretScreenRect(std::function<void(std::optional<QRect>)> done) {
    const std::int32_t pid = frontmostProcess();
    services_.perform(
        this,
        [access = services_.focusedText.get(), pid]() -> std::optional<QRect> {
            if (pid == 0 || !access) return std::nullopt;
            const auto element = access->focusedElement(pid);
            return element ? caretOf(*element) : std::nullopt;
        },
        std::move(done));
}

void ContextCapture::selectedTextFromFrontmostApplication(std::function<void(std::optional<QString>)> done) {
    const std::int32_t pid = frontmostProcess();
    services_.perform(
        this,
        [access = services_.focusedText.get(), pid]() -> std::optional<QString> {
            if (pid == 0 || !access) return std::nullopt;
            const auto element = access->focusedElement(pid);
            const auto text = element ? element->selectedText() : std::nullopt;
            // A selection of only whitespace counts as none, so a caller never gets an empty
            // string; "  hello " arrives as "hello".
            if (!text || text->trimmed().isEmpty()) return std::nullopt;
            return text->trimmed();
        },
        std::move(done));
}

} // namespace tavo
