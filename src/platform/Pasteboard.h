#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tavo {

// Everything the clipboard offered at one moment: each format (a MIME type) with its bytes.
struct PasteboardContents {
    QList<QPair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
};

// The desktop's clipboard. Main thread only: the clipboard is served from the event loop.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Every format the clipboard offers now (text, images, files, rich text...).
    virtual PasteboardContents contents() = 0;
    // The clipboard's plain text now; empty when it offers none.
    virtual QString plainText() {
        for (const auto& [format, bytes] : contents().formats)
            if (format == QLatin1String("text/plain") || format == QLatin1String("text/plain;charset=utf-8"))
                return QString::fromUtf8(bytes);
        return {};
    }
    // Puts `text` on the clipboard. A secret offer is marked so clipboard managers skip it.
    virtual void offerText(const QString& text, bool secret) = 0;
    // The clipboard still holds this offer of ours: nobody has copied anything since.
    virtual bool holdsOwnText(const QString& text) = 0;
    // How many times other applications have fetched the text of our last offer: a paste has
    // read it once this moves after the keystroke.
    virtual int offerReads() = 0;
    virtual void restore(const PasteboardContents& contents) = 0;
    virtual void clear() = 0;
};

} // namespace tavo
