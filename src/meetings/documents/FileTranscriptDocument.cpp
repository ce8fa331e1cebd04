#include "meetings/documents/FileTranscriptDocument.h"

#include "core/TavoError.h"
#include "meetings/RichTextWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QTextDocument>

namespace tavo::FileTranscriptDocument {
namespace {

QString fontFamily() { return QStringLiteral("Inter"); }

} // namespace

QByteArray data(FileTranscriptExportFormat format, const QString& text, const QString& sourceName) {
    switch (format) {
    case FileTranscriptExportFormat::plainText: return FileTranscriptExport::plainTextData(text);
    case FileTranscriptExportFormat::markdown: return FileTranscriptExport::markdownData(text, sourceName);
    case FileTranscriptExportFormat::richText: return richText(text);
    case FileTranscriptExportFormat::pdf: return pdf(text, sourceName);
    }
    throw TavoError(QStringLiteral("This export format is not available."));
}

QByteArray richText(const QString& text) { return RichTextWriter::document(text, fontFamily(), fontSize); }

QByteArray pdf(const QString& text, const QString& documentTitle) {
    const auto failure = [] { return TavoError(QStringLiteral("Could not create the PDF document.")); };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // One device unit is one point, so the layout below is in points throughout.
        writer.setResolution(72);
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        writer.setCreator(QStringLiteral("Tavo"));
        if (!documentTitle.isEmpty()) writer.setTitle(documentTitle);

        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        QFont font(fontFamily());
        font.setPointSizeF(fontSize);
        document.setDefaultFont(font);
        document.setDocumentMargin(pageInset);
        document.setPlainText(text);
        // With a page height the layout moves a line that would cross a page's bottom margin
        // to the top margin of the next page, so no line is cut in two.
        document.setPageSize(QSizeF(pageWidth, pageHeight));

        // A printed page has its own colours, dark text on white, whatever the windows' palette:
        // the layout would take the application's text colour, which is light in the dark look.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
        context.palette.setColor(QPalette::Base, Qt::white);

        QPainter painter;
        if (!painter.begin(&writer)) throw failure();
        const int pages = std::max(1, document.pageCount());
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage()) throw failure();
            painter.save();
            const QRectF visible(0, page * pageHeight, pageWidth, pageHeight);
            painter.translate(0, -visible.top());
            painter.setClipRect(visible);
            context.clip = visible;
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        if (!painter.end()) throw failure();
    }
    if (buffer.data().isEmpty()) throw failure();
    return buffer.data();
}

} // namespace tavo::FileTranscriptDocument
