#pragma once

#include "core/AppContextSnapshot.h"
#include "desktop/ClipboardRestorer.h"
#include "desktop/CorrectionLearningObserver.h"
#include "desktop/DesktopServices.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace tavo {

// Puts dictated text into the focused field the way the user would (clipboard, then the paste
// keystroke the application takes: Ctrl+V, Ctrl+Shift+V in terminals, Shift+Insert with the
// PRIMARY selection in xterm-style ones), and takes an insertion back exactly. Results come back on the main thread:
// the checks that ask other applications run on the desktop queue. Main thread only.
class TextInserter : public QObject {
public:
    enum class Result {
        inserted,                 // on the clipboard, and the paste keystroke sent
        copiedNeedsAccessibility, // no accessibility or no keystrokes here: left on the clipboard
        copiedPasteFailed, // the keystrokes could not be made (or modifier keys stayed down): left on the clipboard
    };

    // `observer` (may be null) learns from the user's edits of what was pasted.
    TextInserter(DesktopServices& services, CorrectionLearningObserver* observer, QObject* parent = nullptr);

    // Insertions run one after another, in the order asked for; the next begins once the
    // target has fetched the text of the one before (or could no longer be waited for).
    void insert(const QString& text, const std::optional<AppContextSnapshot>& context,
                std::function<void(Result)> done);
    // Whether a dictation is being recorded. A paste waiting for the user to let go of a
    // modifier key gives up after a while, unless a dictation was recorded meanwhile: then
    // the key is likely the one held for it, and the paste waits until it is released.
    void setDictationRecording(bool recording);
    // Leaves `text` on the clipboard for the user to paste by hand, when the target has gone
    // (a password only briefly). Ends any pending give-back of the user's clipboard.
    void leaveOnClipboard(const QString& text, bool secure) { clipboard_.place(text, secure); }
    // Ends the clipboard's loan now (the application quits: also on its own).
    void giveBackClipboardNow();
    // Removes `text` if it sits right before the caret of the focused field of the same window
    // (or, without a window id, the same process), with nothing selected. True only when the
    // field then reads exactly as before without it; a field where that cannot be done (a
    // terminal's line) is left unchanged.
    void undoExact(const QString& text, std::int32_t processIdentifier, std::uint64_t windowID,
                   std::function<void(bool)> done);

    // The time the target has to read the clipboard before the user's content comes back.
    static constexpr std::chrono::milliseconds restoreDelay{600};
    // How long reading what the clipboard holds may take: the paste waits for it. Generous, as
    // an owner on a busy machine may take seconds to answer; one that never does costs the wait.
    static constexpr std::chrono::milliseconds snapshotBudget{5000};
    // How long a removal may take to show in the field's text.
    static constexpr std::chrono::milliseconds removalCheckTime{2000};

    // The target keeps nothing (password field, private application, private session), so
    // neither may the clipboard.
    static bool keepsNothing(const std::optional<AppContextSnapshot>& context);

private:
    struct Insertion {
        QString text;
        std::optional<AppContextSnapshot> context;
        std::function<void(Result)> done;
    };
    struct Preparation {
        bool trusted = false;
        std::optional<CorrectionLearningObserver::Anchor> anchor;
        PasteKeystroke keystroke = PasteKeystroke::controlV;
        // What the selections held before the offer, when read here.
        std::optional<PasteboardContents> clipboard;
        std::optional<PasteboardContents> primary;
    };
    void startNext();
    void paste(Insertion insertion, Preparation preparation);
    void sendKeystroke(Insertion insertion, std::optional<CorrectionLearningObserver::Anchor> anchor,
                       PasteKeystroke keystroke, ClipboardRestorer* primary);
    void finish(const Insertion& insertion, Result result);
    void startNextOnceFetched();

    DesktopServices& services_;
    CorrectionLearningObserver* observer_;
    ClipboardRestorer clipboard_;
    std::optional<ClipboardRestorer> primary_; // when the desktop has a PRIMARY selection
    std::deque<Insertion> waiting_;
    bool busy_ = false;
    bool dictationRecording_ = false;
    bool recordedDuringAttempt_ = false; // a dictation was recorded while the paste waited
};

} // namespace tavo
