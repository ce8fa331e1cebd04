#pragma once

#include "platform/Pasteboard.h"

#include <atomic>
#include <memory>

class QMimeData;

namespace tavo {

// The X11 CLIPBOARD selection (or the PRIMARY one, which xterm-style terminals paste) through
// the toolkit's clipboard. Needs the GUI application object; Tavo serves what it offers from
// its event loop.
class X11Pasteboard : public Pasteboard {
public:
    enum class Selection { clipboard, primary };
    explicit X11Pasteboard(Selection selection = Selection::clipboard);

    PasteboardContents contents() override;
    QString plainText() override;
    void offerText(const QString& text, bool secret) override;
    bool holdsOwnText(const QString& text) override;
    int offerReads() override;
    void restore(const PasteboardContents& contents) override;
    void clear() override;

    // The format that asks clipboard managers not to keep an offer.
    static inline const QString secretHintFormat = QStringLiteral("x-kde-passwordManagerHint");

private:
    bool primary_;
    const QMimeData* offer_ = nullptr; // owned by the toolkit's clipboard while it holds it
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace tavo
