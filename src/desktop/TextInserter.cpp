#include "desktop/TextInserter.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "desktop/ExactInsertionUndoPlanner.h"
#include "desktop/TerminalPaste.h"

#include <QCoreApplication>
#include <QTimer>

#include <thread>

namespace tavo {
namespace {

// What a selection holds, read within the budget; what could not be kept is said in the log.
std::optional<PasteboardContents> snapshot(PasteboardSnapshotReader* reader) {
    if (!reader) return std::nullopt;
    PasteboardSnapshotReader::Snapshot taken = reader->read(TextInserter::snapshotBudget);
    if (!taken.notKept.isEmpty())
        Log::info(QStringLiteral("Clipboard"), QStringLiteral("Not kept while pasting (too slow or refused): ") +
                                                   taken.notKept.join(QStringLiteral(", ")));
    return std::move(taken.contents);
}

// After a removal: the field reads as before less the insertion. An application applies a
// keystroke when it gets to it, so a while is allowed for that.
bool removedExactly(AccessibleTextElement& element, const QString& expected) {
    const auto deadline = std::chrono::steady_clock::now() + TextInserter::removalCheckTime;
    for (;;) {
        if (element.value() == expected) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TextInserter::TextInserter(DesktopServices& services, CorrectionLearningObserver* observer, QObject* parent)
    : QObject(parent), services_(services), observer_(observer), clipboard_(*services.pasteboard) {
    if (services.primarySelection) primary_.emplace(*services.primarySelection);
    // Quitting, logging out or a SIGTERM right after a paste: the user's clipboard must not leave
    // with Tavo, nor a password stay with a clipboard manager.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &TextInserter::giveBackClipboardNow);
}

void TextInserter::giveBackClipboardNow() {
    clipboard_.giveBackNow();
    if (primary_) primary_->giveBackNow();
}

void TextInserter::insert(const QString& text, const std::optional<AppContextSnapshot>& context,
                          std::function<void(Result)> done) {
    waiting_.push_back({text, context, std::move(done)});
    if (!busy_) startNext();
}

// One insertion at a time: a second one must not change the clipboard between the first's
// offer and its keystrokes.
void TextInserter::startNext() {
    if (waiting_.empty()) return;
    busy_ = true;
    Insertion insertion = std::move(waiting_.front());
    waiting_.pop_front();
    const auto& context = insertion.context;
    const bool learn =
        observer_ && context && Settings::learnFromCorrections() && context->privacyPolicy().allowsLearning;
    const std::optional<AppContextSnapshot> learningContext = learn ? context : std::nullopt;
    const PasteKeystroke keystroke = TerminalPaste::keystrokeFor(context ? context->bundleIdentifier : std::nullopt);
    // The user's selections are read only when they are theirs: during a loan they hold our text.
    PasteboardSnapshotReader* clipboardReader = clipboard_.isLent() ? nullptr : services_.clipboardReader.get();
    PasteboardSnapshotReader* primaryReader = TerminalPaste::pastesPrimary(keystroke) && primary_ && !primary_->isLent()
                                                  ? services_.primaryReader.get()
                                                  : nullptr;
    // Asking whether accessibility works, where the caret is and what the clipboard holds means
    // asking other processes: off the GUI thread, before the clipboard changes.
    services_.perform(
        this,
        [&services = services_, learningContext, keystroke, clipboardReader, primaryReader] {
            Preparation preparation;
            preparation.keystroke = keystroke;
            preparation.trusted = services.isTrusted();
            if (!preparation.trusted) return preparation;
            if (learningContext && services.focusedText) {
                preparation.anchor = CorrectionLearningObserver::captureAnchor(*services.focusedText, *learningContext);
            }
            preparation.clipboard = snapshot(clipboardReader);
            preparation.primary = snapshot(primaryReader);
            return preparation;
        },
        [this, insertion = std::move(insertion)](Preparation preparation) mutable {
            paste(std::move(insertion), std::move(preparation));
        });
}

// A password field, a private application or a private session: the dictation must not stay
// on the clipboard either.
bool TextInserter::keepsNothing(const std::optional<AppContextSnapshot>& context) {
    return context && context->privacyPolicy() == PrivateSessionPolicy::nothing();
}

void TextInserter::paste(Insertion insertion, Preparation preparation) {
    const bool secure = keepsNothing(insertion.context);
    if (!preparation.trusted) {
        clipboard_.place(insertion.text, secure);
        finish(insertion, Result::copiedNeedsAccessibility);
        return;
    }
    const PasteKeystroke keystroke = preparation.keystroke;
    ClipboardRestorer* primary = TerminalPaste::pastesPrimary(keystroke) && primary_ ? &*primary_ : nullptr;
    clipboard_.offer(insertion.text, secure, std::move(preparation.clipboard));
    if (primary) primary->offer(insertion.text, secure, std::move(preparation.primary));
    sendKeystroke(std::move(insertion), std::move(preparation.anchor), keystroke, primary);
}

void TextInserter::setDictationRecording(bool recording) {
    dictationRecording_ = recording;
    if (recording) recordedDuringAttempt_ = true;
}

void TextInserter::sendKeystroke(Insertion insertion, std::optional<CorrectionLearningObserver::Anchor> anchor,
                                 PasteKeystroke keystroke, ClipboardRestorer* primary) {
    recordedDuringAttempt_ = dictationRecording_;
    services_.perform(
        this,
        [keystrokes = services_.keystrokes.get(), keystroke] {
            return keystrokes ? keystrokes->paste(keystroke) : PasteOutcome::notPossible;
        },
        [this, insertion = std::move(insertion), anchor = std::move(anchor), keystroke,
         primary](PasteOutcome outcome) mutable {
            // The key held may be the one the user holds for the next dictation, which can be
            // recorded for as long as it likes: this paste waits for it and still goes first.
            // Each attempt frees the queue in between, so the next dictation's target is taken.
            if (outcome == PasteOutcome::keysStayedDown && recordedDuringAttempt_) {
                sendKeystroke(std::move(insertion), std::move(anchor), keystroke, primary);
                return;
            }
            const bool pasted = outcome == PasteOutcome::sent;
            // The PRIMARY selection is the user's current selection, not a place to paste from
            // later: it goes back either way.
            if (primary) primary->giveBackAfter(pasted ? restoreDelay : std::chrono::milliseconds(0), pasted);
            if (!pasted) {
                clipboard_.leaveOffer();
                finish(insertion, Result::copiedPasteFailed);
                return;
            }
            // The loan lasts until the target has fetched the text from the selection it pastes.
            clipboard_.giveBackAfter(restoreDelay, primary == nullptr);
            if (anchor && observer_) observer_->observe(insertion.text, *anchor, insertion.context);
            finish(insertion, Result::inserted);
        });
}

void TextInserter::finish(const Insertion& insertion, Result result) {
    const auto done = insertion.done; // may ask for the next insertion itself
    startNextOnceFetched();
    if (done) done(result);
}

// The next offer replaces the text on the clipboard: not before the target has fetched this
// one's, or it would paste the next dictation in place of this one.
void TextInserter::startNextOnceFetched() {
    if (clipboard_.awaitingRead() || (primary_ && primary_->awaitingRead())) {
        QTimer::singleShot(std::chrono::milliseconds(20), this, &TextInserter::startNextOnceFetched);
        return;
    }
    busy_ = false;
    startNext();
}

void TextInserter::undoExact(const QString& text, std::int32_t processIdentifier, std::uint64_t windowID,
                             std::function<void(bool)> done) {
    const auto front = services_.frontmost ? services_.frontmost->current() : std::nullopt;
    const bool sameTarget =
        front && front->processIdentifier == processIdentifier && (windowID == 0 || front->windowID == windowID);
    if (!sameTarget || processIdentifier == 0) {
        postToMain(this, [done = std::move(done)] { done(false); });
        return;
    }
    services_.perform(
        this,
        [&services = services_, text, processIdentifier] {
            if (!services.isTrusted()) return false;
            const auto element = services.focusedText->focusedElement(processIdentifier);
            if (!element) return false;
            const auto value = element->value();
            const auto selection = element->selectedRange();
            if (!value || !selection) return false;
            const auto range = ExactInsertionUndoPlanner::range(text, *value, *selection);
            if (!range) return false;
            const QString expected = value->left(range->location) + value->mid(range->end());
            if (element->deleteText(*range)) return removedExactly(*element, expected);
            // The field would not delete through accessibility. A Backspace removes exactly the
            // selection only in a field that edits its text: never in a terminal's line, and
            // only once the selection is known to be the insertion.
            if (!element->takesBackspaceOnSelection() || !element->setSelectedRange(*range)) return false;
            if (element->selectedRange() != range || !services.keystrokes->deleteBackward()) {
                element->setSelectedRange(*selection);
                return false;
            }
            return removedExactly(*element, expected);
        },
        std::move(done));
}

} // namespace tavo
