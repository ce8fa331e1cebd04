#include "platform/x11/X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavo {
namespace {

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Formats the toolkit makes up from others; restoring the originals brings them back.
bool isDerived(const QString& format) { return format == QLatin1String("application/x-qt-image"); }

// Our text as the clipboard serves it, counting what other applications fetch: the toolkit
// asks for the data only to answer a request, while the list of formats is served without it.
class CountedOffer : public QMimeData {
public:
    CountedOffer(const QString& text, std::shared_ptr<std::atomic<int>> reads) : text_(text), reads_(std::move(reads)) {
        setText(text);
    }
    const QString& offeredText() const { return text_; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (format.startsWith(QLatin1String("text/"))) ++*reads_;
        return QMimeData::retrieveData(format, type);
    }

private:
    QString text_;
    std::shared_ptr<std::atomic<int>> reads_;
};

} // namespace

X11Pasteboard::X11Pasteboard(Selection selection) : primary_(selection == Selection::primary) {}

PasteboardContents X11Pasteboard::contents() {
    PasteboardContents result;
    QClipboard* board = clipboard();
    const QMimeData* data =
        board ? board->mimeData((primary_ ? QClipboard::Selection : QClipboard::Clipboard)) : nullptr;
    if (!data) return result;
    for (const QString& format : data->formats()) {
        if (isDerived(format)) continue;
        result.formats.append({format, data->data(format)});
    }
    return result;
}

QString X11Pasteboard::plainText() {
    QClipboard* board = clipboard();
    return board ? board->text(QClipboard::Clipboard) : QString();
}

void X11Pasteboard::offerText(const QString& text, bool secret) {
    QClipboard* board = clipboard();
    if (!board) return;
    // A new counter for each offer: a late request for an earlier one does not count.
    reads_ = std::make_shared<std::atomic<int>>(0);
    auto data = std::make_unique<CountedOffer>(text, reads_);
    if (secret) data->setData(secretHintFormat, QByteArrayLiteral("secret"));
    offer_ = data.get();
    board->setMimeData(data.release(),
                       (primary_ ? QClipboard::Selection : QClipboard::Clipboard)); // the clipboard owns it
}

bool X11Pasteboard::holdsOwnText(const QString& text) {
    QClipboard* board = clipboard();
    if (!board || !offer_ || !(primary_ ? board->ownsSelection() : board->ownsClipboard())) return false;
    // Not read back through the toolkit: that would count as a read by the target.
    const auto* held =
        dynamic_cast<const CountedOffer*>(board->mimeData(primary_ ? QClipboard::Selection : QClipboard::Clipboard));
    return held && held == offer_ && held->offeredText() == text;
}

int X11Pasteboard::offerReads() { return reads_->load(); }

void X11Pasteboard::restore(const PasteboardContents& contents) {
    QClipboard* board = clipboard();
    if (!board) return;
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : contents.formats)
        data->setData(format, bytes);
    offer_ = nullptr;
    board->setMimeData(data.release(), (primary_ ? QClipboard::Selection : QClipboard::Clipboard));
}

void X11Pasteboard::clear() {
    offer_ = nullptr;
    if (QClipboard* board = clipboard()) board->clear((primary_ ? QClipboard::Selection : QClipboard::Clipboard));
}

} // namespace tavo
