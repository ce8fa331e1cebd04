// The Personalization Studio's actions on snippets, private applications and confidence reviews.
#include "windows/PersonalizationWindowController.h"

#include "core/PrivateZoneStore.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/VoiceSnippetStore.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "windows/StoreTableModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

#include <algorithm>

namespace tavo {
namespace {

QString quoted(const QString& text) { return QStringLiteral("\u201C") + text + QStringLiteral("\u201D"); }

// Returns the list's end for a null id, even if an item's own id is null. The iterator points into
// the caller's list, so it must be compared with that list's end and not be used after the list
// changes.
template <typename List> auto findById(const List& list, const QUuid& id) {
    return std::find_if(list.begin(), list.end(), [&](const auto& item) { return !id.isNull() && item.id == id; });
}

} // namespace

// Loads the selected snippet into the editor and switches the button between its two uses. The id
// kept in editingSnippet_ is what later makes saveSnippet update instead of add.
void PersonalizationWindowController::beginEditingSelectedSnippet() {
    const QUuid id = StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.snippets")));
    const auto& list = stores_.snippets.snippets();
    const auto it = findById(list, id);
    auto* save = button(QStringLiteral("tavo.personalization.save-snippet"));
    if (it == list.end()) {
        // Losing the selection returns the editor to adding, but the typed text stays in both
        // fields; the next save would store it as a new snippet.
        editingSnippet_.reset();
        save->setTitle(QStringLiteral("Save Snippet"));
        return;
    }
    editingSnippet_ = it->id;
    snippetTrigger_->setText(it->trigger);
    snippetTemplate_->setText(it->templateText);
    save->setTitle(QStringLiteral("Update Snippet"));
    setStatus(snippets, QStringLiteral("Editing the ") + quoted(it->trigger) + QStringLiteral(" voice snippet."));
}

void PersonalizationWindowController::resetSnippetEditor() {
    editingSnippet_.reset();
    // The selection goes together with the fields, so no row looks as if it were still being
    // edited.
    table(QStringLiteral("tavo.personalization.snippets"))->clearSelection();
    snippetTrigger_->clear();
    snippetTemplate_->clear();
    button(QStringLiteral("tavo.personalization.save-snippet"))->setTitle(QStringLiteral("Save Snippet"));
}

// One button both adds and updates: an id in editingSnippet_ means update, none means add. Both
// texts are trimmed first, so a field holding nothing but spaces counts as empty, while spaces
// inside a text are kept.
void PersonalizationWindowController::saveSnippet() {
    const QString trigger = snippetTrigger_->text().trimmed();
    const QString templateText = snippetTemplate_->text().trimmed();
    if (trigger.isEmpty() || templateText.isEmpty()) {
        setStatus(snippets, QStringLiteral("Enter both a spoken trigger and the text Tavo should insert."));
        return;
    }
    // Settled before the write is queued. When the answer comes, editingSnippet_ may be empty or
    // name another snippet, and the message must still say "Saved" or "Updated" correctly.
    const bool isNew = !editingSnippet_;
    if (!isNew && findById(stores_.snippets.snippets(), *editingSnippet_) == stores_.snippets.snippets().end()) {
        // The snippet being edited was removed meanwhile: nothing would be saved, so keep the
        // user's text and let the next save add it as a new snippet.
        editingSnippet_.reset();
        button(QStringLiteral("tavo.personalization.save-snippet"))->setTitle(QStringLiteral("Save Snippet"));
        setStatus(snippets, QStringLiteral("That voice snippet no longer exists. Save again to add it as a new one."));
        updateActionAvailability();
        return;
    }
    // Written on the store's queue; the page hears how it went when the write answers.
    QPointer<PersonalizationWindowController> self(this);
    auto saved = [self, isNew, trigger, templateText](const std::optional<QString>& failure) {
        if (!self) return;
        if (failure) {
            // The user's text stays in the editor to try again.
            self->setStatus(snippets, QStringLiteral("Tavo could not save the voice snippet (%1).").arg(*failure));
            return;
        }
        // Unless the user has gone on to another snippet meanwhile.
        if (self->snippetTrigger_->text().trimmed() == trigger &&
            self->snippetTemplate_->text().trimmed() == templateText)
            self->resetSnippetEditor();
        self->setStatus(snippets, (isNew ? QStringLiteral("Saved the ") : QStringLiteral("Updated the ")) +
                                      quoted(trigger) + QStringLiteral(" voice snippet."));
        self->updateActionAvailability();
    };
    // The id is read in the update branch alone, where the checks above have shown that it is set
    // and was still in the store.
    if (isNew)
        stores_.snippets.addLater(trigger, templateText, std::move(saved));
    else
        stores_.snippets.updateLater(*editingSnippet_, trigger, templateText, std::move(saved));
}

void PersonalizationWindowController::removeSnippet() {
    const auto& list = stores_.snippets.snippets();
    const auto it =
        findById(list, StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.snippets"))));
    if (it == list.end()) return;
    // The copy serves the dialog, the removal and the callback, so none of them depends on the
    // list staying unchanged meanwhile.
    const VoiceSnippet snippet = *it;
    if (!confirmTavoDestructiveAction(
            QStringLiteral("Remove this voice snippet?"),
            QStringLiteral("The ") + quoted(snippet.trigger) +
                QStringLiteral(" trigger and its saved text will be deleted from this computer."),
            QStringLiteral("Remove Snippet")))
        return;
    QPointer<PersonalizationWindowController> self(this);
    stores_.snippets.removeLater(snippet.id, [self, snippet](const std::optional<QString>& failure) {
        if (!self) return;
        if (failure) {
            self->setStatus(snippets, QStringLiteral("Tavo could not remove the voice snippet (%1).").arg(*failure));
            return;
        }
        // The editor is reset only if it holds the removed snippet; work on another one is left
        // alone. An empty editingSnippet_ compares unequal to every id.
        if (self->editingSnippet_ == snippet.id) self->resetSnippetEditor();
        self->setStatus(snippets,
                        QStringLiteral("Removed the ") + quoted(snippet.trigger) + QStringLiteral(" voice snippet."));
        self->updateActionAvailability();
    });
}

void PersonalizationWindowController::addPrivateBundle() {
    const QString identifier = privateBundle_->text().trimmed();
    if (identifier.isEmpty()) {
        setStatus(privateApps, QStringLiteral("Enter an application identifier."));
        return;
    }
    // This store is called without a completion callback, unlike the snippet and review stores, so
    // the field is cleared and the status set straight after the call.
    stores_.privateApps.add(identifier);
    privateBundle_->clear();
    setStatus(privateApps, QStringLiteral("Added ") + identifier + QStringLiteral(" as a private app."));
    updateActionAvailability();
}

// Adds the application recorded in openingContext_, so the user need not know its identifier.
void PersonalizationWindowController::addOpeningApp() {
    const QString own = QGuiApplication::desktopFileName();
    // The order matters, as each test guards the dereference that follows it. An identifier equal
    // to Tavo's own desktop file name is turned down; if that name is empty there is nothing to
    // compare with, and any non-empty identifier qualifies.
    const bool qualifies = openingContext_ && openingContext_->bundleIdentifier &&
                           !openingContext_->bundleIdentifier->isEmpty() &&
                           (own.isEmpty() || *openingContext_->bundleIdentifier != own);
    if (!qualifies) {
        setStatus(privateApps, QStringLiteral("Open the studio from Tavo\u2019s menu while the target app is active."));
        return;
    }
    const QString identifier = *openingContext_->bundleIdentifier;
    stores_.privateApps.add(identifier);
    // The name is just for the message, with the identifier standing in when it is missing or
    // empty; the store is given the identifier.
    const QString name = openingContext_->applicationName && !openingContext_->applicationName->isEmpty()
                             ? *openingContext_->applicationName
                             : identifier;
    setStatus(privateApps, QStringLiteral("Added ") + name + QStringLiteral(" as a private zone."));
}

// The table selects by id, but the store removes by identifier text, so the id is turned into a
// row and the row into an identifier.
void PersonalizationWindowController::removePrivateBundle() {
    const QUuid id = StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.private-apps")));
    // The table must hold a StoreTableModel directly, since a proxy model would make this cast
    // give null.
    const auto* model =
        qobject_cast<StoreTableModel*>(table(QStringLiteral("tavo.personalization.private-apps"))->model());
    const int row = model->rowOf(id);
    if (row < 0) return;
    // This relies on the table showing the identifiers in the store's order: row 2 of the model
    // has to be entry 2 of the list. The text is copied, so it stays valid through the
    // confirmation and the removal.
    const QString identifier = stores_.privateApps.bundleIdentifiers()[row];
    if (!confirmTavoDestructiveAction(
            QStringLiteral("Remove this private app?"),
            QStringLiteral("Tavo may save history and learning data again when you dictate in ") + identifier +
                QLatin1Char('.'),
            QStringLiteral("Remove Private App")))
        return;
    stores_.privateApps.remove(identifier);
    setStatus(privateApps, QStringLiteral("Removed ") + identifier + QStringLiteral(" from private apps."));
}

// Puts the selected review's alternative text on the system clipboard. The review itself stays in
// the list until it is dismissed.
void PersonalizationWindowController::copyAlternate() {
    const auto& list = stores_.reviews.reviews();
    const auto it =
        findById(list, StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.confidence"))));
    if (it == list.end()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(it->alternateText);
    setStatus(confidence, QStringLiteral("Whisper alternative copied."));
}

void PersonalizationWindowController::removeConfidenceReview() {
    const auto& list = stores_.reviews.reviews();
    const auto it =
        findById(list, StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.confidence"))));
    if (it == list.end()) return;
    // The id is all the removal needs, and taking it before the dialog means the iterator is not
    // used after the wait.
    const QUuid id = it->id;
    if (!confirmTavoDestructiveAction(
            QStringLiteral("Dismiss this confidence review?"),
            QStringLiteral("This removes the saved comparison from Tavo\u2019s local review queue."),
            QStringLiteral("Dismiss Review")))
        return;
    QPointer<PersonalizationWindowController> self(this);
    stores_.reviews.removeLater(id, [self](const std::optional<QString>& failure) {
        if (!self) return;
        self->setStatus(confidence, failure ? QStringLiteral("Tavo could not dismiss the review (%1).").arg(*failure)
                                            : QStringLiteral("Confidence review dismissed."));
    });
}

void PersonalizationWindowController::clearConfidenceReviews() {
    // With nothing to clear, the user is not asked to confirm and the status line keeps its text.
    if (stores_.reviews.reviews().empty()) return;
    if (!confirmTavoDestructiveAction(QStringLiteral("Clear all confidence reviews?"),
                                      QStringLiteral("This permanently removes every saved local model comparison."),
                                      QStringLiteral("Clear All Reviews")))
        return;
    QPointer<PersonalizationWindowController> self(this);
    // The whole list goes in one request, so there is one answer and one message, not one for each
    // review.
    stores_.reviews.clearLater([self](const std::optional<QString>& failure) {
        if (!self) return;
        self->setStatus(confidence,
                        failure ? QStringLiteral("Tavo could not clear the confidence reviews (%1).").arg(*failure)
                                : QStringLiteral("All confidence reviews cleared."));
    });
}

} // namespace tavo
