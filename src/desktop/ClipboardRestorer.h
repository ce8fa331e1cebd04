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
// the dictated text, except a password, which is cleared. An offer that will be taken back is
// marked secret so clipboard managers do not record it. Main thread only.
class ClipboardRestorer : public QObject {
public:
    explicit ClipboardRestorer(Pasteboard& pasteboard, QObject* parent = nullptr);

    // Puts `text` on the clipboard, keeping what was there unless an earlier offer is still out:
    // `original` when it was read beforehand (off the GUI thread), else the clipboard's contents.
    void offer(const QString& text, bool secure, std::optional<PasteboardContents> original = std::nullopt);
    // Gives the clipboard back after `delay`, if it still holds the last offer then.
    void giveBackAfter(std::chrono::milliseconds delay);
    // The offer stays for the user to paste by hand (the paste did not happen). Only a password
    // is still taken back, after `secureLifetime`.
    void leaveOffer();
    // Puts `text` on the clipboard for the user to paste by hand, ending any loan; a password is
    // taken back after `secureLifetime`.
    void place(const QString& text, bool secure);

    // An offer is out: the clipboard holds our text and the user's is kept here.
    bool isLent() const { return lent_; }

    static constexpr std::chrono::seconds secureLifetime{10};

private:
    void giveBack();

    Pasteboard& pasteboard_;
    QTimer timer_;
    bool lent_ = false;
    PasteboardContents original_;
    QString offered_;
    bool offeredSecure_ = false;
};

} // namespace tavo
