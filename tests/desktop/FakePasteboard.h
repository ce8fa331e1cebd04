/*
 * Keeps clipboard contents in memory and tracks who put them there, whether they are secret and
 * how often an offer was read. Tests play the other side: they call userCopies for a foreign copy
 * and raise reads by hand for a paste.
 */
#pragma once

#include "platform/Pasteboard.h"

#include <optional>

// A clipboard in memory. "Someone else copying" is `userCopies`.
class FakePasteboard : public tavo::Pasteboard {
public:
    tavo::PasteboardContents held;
    bool heldSecret = false;
    // Set by offerText and restore, dropped by clear and userCopies.
    bool ownedByUs = false;
    int offers = 0;
    int reads = 0; // of the last offer, by other applications

    tavo::PasteboardContents contents() override { return held; }
    std::optional<QString> plainText() const {
        for (const auto& [format, bytes] : held.formats) {
            if (format == QLatin1String("text/plain")) return QString::fromUtf8(bytes);
        }
        return std::nullopt;
    }
    void offerText(const QString& text, bool secret) override {
        held = FakePasteboard::text(text);
        heldSecret = secret;
        ownedByUs = true;
        ++offers;
        // Reads count per offer, so a new one starts unread.
        reads = 0;
    }
    // Ownership matters as well as the text: a user who copies the same words has still replaced
    // the offer.
    bool holdsOwnText(const QString& text) override { return ownedByUs && plainText() == text; }
    int offerReads() override { return reads; }
    // Contents put back are no longer secret, and this does not count as an offer.
    void restore(const tavo::PasteboardContents& contents) override {
        held = contents;
        heldSecret = false;
        ownedByUs = true;
    }
    void clear() override {
        held = {};
        heldSecret = false;
        ownedByUs = false;
    }

    void userCopies(const tavo::PasteboardContents& contents) {
        held = contents;
        heldSecret = false;
        ownedByUs = false;
    }
    static tavo::PasteboardContents text(const QString& text) {
        return {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    }
    static tavo::PasteboardContents textAndImage(const QString& text) {
        auto contents = FakePasteboard::text(text);
        contents.formats.append({QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG...")});
        return contents;
    }
};
