#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace tavo {

// Lends the user's clipboard to a paste and gives it back. Before the first offer everything
// the clipboard holds is kept (every format: text, images, files, rich text); a second offer
// while the first is still out keeps that original. When the time is up, and only if the
// clipboard still holds our offer, the original comes back; a clipboard that held nothing keeps
// the dictated text, except a secret (a password, or text for a target that keeps nothing),
// which is cleared. An offer that will be taken back is marked secret so clipboard managers do
// not record it. Main thread only.
//
// On a busy machine the target may read the clipboard long after the paste keystroke: the loan
// then lasts until it has, up to `readLimit`, so it pastes the dictation and not the original.
class ClipboardRestorer : public QObject {
public:
    explicit ClipboardRestorer(Pasteboard& pasteboard, QObject* parent = nullptr);

    // Puts `text` on the clipboard, keeping what was there unless an earlier offer is still out:
    // `original` when it was read beforehand (off the GUI thread), else the clipboard's contents.
    void offer(const QString& text, bool secure, std::optional<PasteboardContents> original = std::nullopt);
    // Gives the clipboard back after `delay`, if it still holds the last offer then. With
    // `awaitRead`, not before another application has fetched the offer (or `readLimit` passed).
    void giveBackAfter(std::chrono::milliseconds delay, bool awaitRead = false);
    // The offer stays for the user to paste by hand (the paste did not happen). Only a password
    // is still taken back, after `secureLifetime`.
    void leaveOffer();
    // Puts `text` on the clipboard for the user to paste by hand, ending any loan; a password is
    // taken back after `secureLifetime`.
    void place(const QString& text, bool secure);
    // Ends a loan at once, as when Tavo quits: once the target has fetched the offer (waiting for
    // that up to `readLimit`), the user's clipboard comes back and a password goes; the toolkit
    // then hands what is left to the clipboard manager.
    void giveBackNow();

    // A pasted offer the target has not fetched yet (and may still, within `readLimit`).
    bool awaitingRead() { return stillAwaitingRead(); }
    // An offer is out: the clipboard holds our text and the user's is kept here.
    bool isLent() const { return lent_; }

    static constexpr std::chrono::seconds secureLifetime{10};
    // The longest a loan waits for the target to fetch the offer.
    static constexpr std::chrono::seconds readLimit{5};

private:
    void giveBack();
    bool stillAwaitingRead();

    Pasteboard& pasteboard_;
    QTimer timer_;
    bool lent_ = false;
    bool awaitRead_ = false;
    std::chrono::steady_clock::time_point readDeadline_;
    PasteboardContents original_;
    QString offered_;
    bool offeredSecure_ = false;
};

} // namespace tavo
