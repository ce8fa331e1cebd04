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
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    if (secret) data->setData(secretHintFormat, QByteArrayLiteral("secret"));
    board->setMimeData(data.release(),
                       (primary_ ? QClipboard::Selection : QClipboard::Clipboard)); // the clipboard owns it
}

bool X11Pasteboard::holdsOwnText(const QString& text) {
    QClipboard* board = clipboard();
    if (!board || !(primary_ ? board->ownsSelection() : board->ownsClipboard())) return false;
    const QMimeData* data = board->mimeData((primary_ ? QClipboard::Selection : QClipboard::Clipboard));
    return data && data->hasText() && data->text() == text;
}

void X11Pasteboard::restore(const PasteboardContents& contents) {
    QClipboard* board = clipboard();
    if (!board) return;
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : contents.formats)
        data->setData(format, bytes);
    board->setMimeData(data.release(), (primary_ ? QClipboard::Selection : QClipboard::Clipboard));
}

void X11Pasteboard::clear() {
    if (QClipboard* board = clipboard()) board->clear((primary_ ? QClipboard::Selection : QClipboard::Clipboard));
}

} // namespace tavo
