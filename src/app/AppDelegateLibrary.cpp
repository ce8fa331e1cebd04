// The library pages: History, Dictionary and Footprints.
#include "app/AppDelegate.h"

#include "core/Settings.h"
#include "desktop/ContextCapture.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "windows/CustomDictionaryWindowController.h"
#include "windows/FootprintsWindowController.h"
#include "windows/HistoryWindowController.h"
#include "windows/PersonalizationWindowController.h"

#include <QCoreApplication>

namespace tavo {

// Creates the controllers behind the library and personalization pages on first request and keeps
// them in members, so going back to a page finds the same controller. surface() asks for them as
// the workbench changes route. For the personalization pages it also passes on
// lastExternalContext(), which remembers the last window seen outside this process.
HistoryWindowController& AppDelegate::historyWindow() {
    if (!historyWindow_)
        historyWindow_ = std::make_unique<HistoryWindowController>(TranscriptionHistoryStore::shared());
    return *historyWindow_;
}

CustomDictionaryWindowController& AppDelegate::dictionaryWindow() {
    if (!dictionaryWindow_)
        dictionaryWindow_ = std::make_unique<CustomDictionaryWindowController>(CustomDictionaryStore::shared());
    return *dictionaryWindow_;
}

FootprintsWindowController& AppDelegate::footprintsWindow() {
    if (!footprintsWindow_)
        footprintsWindow_ =
            std::make_unique<FootprintsWindowController>(FootprintsStore::shared(), UserDefaults::standard());
    return *footprintsWindow_;
}

PersonalizationWindowController& AppDelegate::personalizationWindow() {
    if (!personalizationWindow_) {
        const PersonalizationWindowController::Stores stores = PersonalizationWindowController::sharedStores();
        // The importers get the vocabulary store out of the same set as the controller, so both
        // work on one store.
        personalizationWindow_ = std::make_unique<PersonalizationWindowController>(
            stores, PersonalizationWindowController::desktopImporters(stores.vocabulary));
    }
    return *personalizationWindow_;
}

std::optional<AppContextSnapshot> AppDelegate::lastExternalContext() {
    const AppContextSnapshot now = ContextCapture(*desktop_).captureWindow();
    // A capture with process 0 or our own process keeps the earlier value: with Tavo as 4242,
    // captures of 5100, 4242 and 0 all return the 5100 snapshot.
    if (now.processIdentifier != 0 && now.processIdentifier != QCoreApplication::applicationPid())
        lastExternalContext_ = now;
    // Empty until a first capture has met another process.
    return lastExternalContext_;
}

} // namespace tavo
