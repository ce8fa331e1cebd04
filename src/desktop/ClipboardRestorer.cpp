#include "desktop/ClipboardRestorer.h"

#include <QEventLoop>

namespace tavo {

ClipboardRestorer::ClipboardRestorer(Pasteboard& pasteboard, QObject* parent)
    : QObject(parent), pasteboard_(pasteboard) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ClipboardRestorer::giveBack);
}

void ClipboardRestorer::offer(const QString& text, bool secure, std::optional<PasteboardContents> original) {
    // While an earlier offer is out, the clipboard holds our text, not the user's.
    if (!lent_) {
        original_ = original ? std::move(*original) : pasteboard_.contents();
        lent_ = true;
    }
    timer_.stop();
    awaitRead_ = false;
    offered_ = text;
    offeredSecure_ = secure;
    const bool takenBack = secure || !original_.isEmpty();
    pasteboard_.offerText(text, takenBack);
}

void ClipboardRestorer::giveBackAfter(std::chrono::milliseconds delay, bool awaitRead) {
    if (!lent_) return;
    awaitRead_ = awaitRead;
    readDeadline_ = std::chrono::steady_clock::now() + readLimit;
    timer_.start(delay);
}

bool ClipboardRestorer::stillAwaitingRead() {
    return awaitRead_ && pasteboard_.offerReads() == 0 && pasteboard_.holdsOwnText(offered_) &&
           std::chrono::steady_clock::now() < readDeadline_;
}

void ClipboardRestorer::leaveOffer() {
    // The original is not put back over the text the user is about to paste.
    original_ = {};
    if (offeredSecure_) {
        // But a password does not stay on the clipboard for long.
        lent_ = true;
        timer_.start(secureLifetime);
        return;
    }
    const bool wasMarked = lent_;
    timer_.stop();
    lent_ = false;
    if (wasMarked) pasteboard_.offerText(offered_, false); // a lasting offer: managers may keep it
}

void ClipboardRestorer::place(const QString& text, bool secure) {
    timer_.stop();
    awaitRead_ = false;
    lent_ = false;
    offered_ = text;
    offeredSecure_ = secure;
    pasteboard_.offerText(text, secure);
    leaveOffer();
}

void ClipboardRestorer::giveBackNow() {
    if (!lent_) return;
    timer_.stop();
    if (stillAwaitingRead()) {
        // The paste keystroke is out: the target must still get the dictation, not the original.
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!stillAwaitingRead()) loop.quit();
        });
        poll.start(std::chrono::milliseconds(20));
        loop.exec();
    }
    awaitRead_ = false;
    giveBack();
}

void ClipboardRestorer::giveBack() {
    if (stillAwaitingRead()) {
        timer_.start(std::chrono::milliseconds(50));
        return;
    }
    awaitRead_ = false;
    const PasteboardContents original = std::move(original_);
    original_ = {};
    lent_ = false;
    // The user copied something since: that is theirs now.
    if (!pasteboard_.holdsOwnText(offered_)) return;
    if (!original.isEmpty()) {
        pasteboard_.restore(original);
    } else if (offeredSecure_) {
        pasteboard_.clear();
    }
}

} // namespace tavo
