// The previews of the library pages: their own windows over the (isolated) stores.
#include "diagnostics/DiagnosticCommands.h"

#include "processing/CustomDictionaryStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "ui/DarkAppearance.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/HistoryWindowController.h"

#include <QApplication>

namespace tavo {
namespace {

// Reloads before showing, so the window first appears with the store's entries already in it. The
// page is the caller's local, and the event loop runs here, so the page lives until the loop ends
// and its exit status is returned.
template <typename Page> int previewPage(Page& page) {
    page.reload();
    page.showWindow();
    return QApplication::exec();
}

// A QApplication must already exist, because the cast result is used directly. Both previews call
// this before they build their window.
QApplication& darkApplication() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    Appearance::applyDark(*application);
    return *application;
}

} // namespace

int runPreviewHistory(const QStringList&) {
    darkApplication();
    HistoryWindowController page(TranscriptionHistoryStore::shared());
    return previewPage(page);
}

int runPreviewDictionary(const QStringList&) {
    darkApplication();
    CustomDictionaryWindowController page(CustomDictionaryStore::shared());
    return previewPage(page);
}

} // namespace tavo
