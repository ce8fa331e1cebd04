// The Personalization Studio's Learning and Vocabulary actions.
#include "windows/PersonalizationWindowController.h"

#include "core/TavoError.h"
#include "processing/ContextVocabularyImporter.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "ui/FileDialogFolders.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "ui/TavoMotion.h"
#include "windows/StoreTableModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>

#include <algorithm>

namespace tavo {
namespace {

QString quoted(const QString& text) { return QStringLiteral("\u201C") + text + QStringLiteral("\u201D"); }

// Shown when the store refuses an edited replacement, and also when Save is pressed while no
// suggestion is loaded in the editor.
const QString refusedCorrection = QStringLiteral("Enter a distinct correction with at least two characters.");

// The importers' wording for an unreadable source, said the way it is on this desktop.
QString importErrorText(const TavoError& error) {
    // The whole message is compared with the importer's own constants, so only an exact match is
    // reworded; other errors pass through unchanged.
    if (error.message() == ContextVocabularyImporter::contactsAccessMessage)
        return QStringLiteral("An address book on this computer could not be read.");
    if (error.message() == ContextVocabularyImporter::calendarAccessMessage)
        return QStringLiteral("A calendar on this computer could not be read.");
    return error.message();
}

// Turns the importer's variant into the page's two-argument callback: success gives the count and
// an empty error, failure gives 0 and the worded error. Receivers must therefore tell failure by a
// non-empty error and not by the count, since 0 with an empty error still reads as success.
ContextVocabularyImporter::ImportCompletion completion(PersonalizationWindowController::Importers::Done done) {
    return [done = std::move(done)](std::variant<int, TavoError> result) {
        if (const int* added = std::get_if<int>(&result))
            done(*added, {});
        else
            done(0, importErrorText(std::get<TavoError>(result)));
    };
}

// One import adds at most so many new terms; the next one adds those that follow.
QString atTheLimit(int added) {
    // Below the limit the result is empty, so callers can append it to every success message. A
    // count exactly at the limit already brings the hint, even if no further term was waiting.
    if (static_cast<std::size_t>(added) < ContextVocabularyImporter::maximumImportedTerms) return {};
    return QStringLiteral(" That is the most one import adds: import again to add more.");
}

} // namespace

// Bundles the imports and the two file dialogs as replaceable functions that the page calls
// through importers_. The contacts, calendar and project functions each hold a share of one
// ContextVocabularyImports, which lives until the last copy of those functions is destroyed.
PersonalizationWindowController::Importers
PersonalizationWindowController::desktopImporters(ContextVocabularyStore& store) {
    Importers importers;
    // Even finding the desktop's address books and calendars reads the disk: all of it happens
    // off the window's thread, on a queue the importers own. The page owns the importers: when it
    // goes, an import under way stops at its next file.
    auto imports = std::make_shared<ContextVocabularyImports>(store);
    // An empty file name stands for the desktop's own address books; a name limits the import to
    // that one file. The calendar function follows the same convention.
    importers.contacts = [imports](const QString& file, QObject* context, Importers::Done done) {
        if (file.isEmpty()) return imports->desktopContacts(context, completion(std::move(done)));
        imports->contacts(context, completion(std::move(done)), {file});
    };
    importers.calendar = [imports](const QString& file, QObject* context, Importers::Done done) {
        // The desktop's calendars are read without a day count here, while a chosen file is passed
        // the importer's upcomingCalendarDays explicitly.
        if (file.isEmpty()) return imports->desktopCalendar(context, completion(std::move(done)));
        imports->upcomingCalendar(context, completion(std::move(done)), ContextVocabularyImporter::upcomingCalendarDays,
                                  {file});
    };
    importers.project = [imports](const QString& folder, QObject* context, Importers::Done done) {
        imports->project(folder, std::nullopt, context, completion(std::move(done)));
    };
    importers.chooseFolder = []() -> std::optional<QString> {
        using FileDialogFolders::Kind;
        const QString folder =
            QFileDialog::getExistingDirectory(nullptr, QString(), FileDialogFolders::startFolder(Kind::folderToRead));
        // A cancelled dialog returns an empty path. Leaving before remember() keeps the folder
        // remembered from an earlier choice.
        if (folder.isEmpty()) return std::nullopt;
        FileDialogFolders::remember(Kind::folderToRead, folder);
        return folder;
    };
    // The kind changes the title and the first filter, but both kinds start in, and update, the
    // same remembered folder. The "All files" filter lets the user pick a file whose extension is
    // not listed.
    importers.chooseFile = [](Importers::FileKind kind) -> std::optional<QString> {
        const bool contacts = kind == Importers::FileKind::contacts;
        const QString file = QFileDialog::getOpenFileName(
            nullptr,
            contacts ? QStringLiteral("Choose an Address Book File") : QStringLiteral("Choose a Calendar File"),
            importFileFolder(),
            (contacts ? QStringLiteral("vCard files (*.vcf *.vcard)")
                      : QStringLiteral("iCalendar files (*.ics *.ical)")) +
                QStringLiteral(";;All files (*)"));
        if (file.isEmpty()) return std::nullopt;
        FileDialogFolders::remember(FileDialogFolders::Kind::documentToImport, file);
        return file;
    };
    return importers;
}

// Has to work without a page instance, because the chooseFile function calls it from a lambda that
// captures nothing.
QString PersonalizationWindowController::importFileFolder() {
    return FileDialogFolders::startFolder(FileDialogFolders::Kind::documentToImport);
}

// Leaves no suggestion loaded. Until another is selected, approve and reject ask for a choice and
// save is refused, because all three go by editingSuggestion_ and not by the table's selection.
void PersonalizationWindowController::clearSuggestionEditor() {
    editingSuggestion_.reset();
    suggestionHeard_->setText(QStringLiteral("Select a suggestion above to review it."));
    suggestionReplacement_->clear();
    // Index 0 is the scope for every application; index 1 limits a rule to the application of the
    // suggestion.
    suggestionScope_->setCurrentIndex(0);
}

// Loads the table's selected suggestion into the editor. What is kept is its id, not a row or an
// iterator, so the buttons can look it up again after the store's list has changed.
void PersonalizationWindowController::beginEditingSelectedSuggestion() {
    const QUuid id = StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.suggestions")));
    const auto& list = stores_.corrections.suggestions();
    // A null id matches nothing, not even an entry whose own id is null, so it takes the same path
    // as a suggestion that is gone.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return !id.isNull() && s.id == id; });
    if (it == list.end()) {
        clearSuggestionEditor();
        return;
    }
    editingSuggestion_ = it->id;
    suggestionHeard_->setText(QStringLiteral("Tavo heard ") + quoted(it->heard) +
                              QStringLiteral(". Edit the correction, then save it or approve the rule."));
    suggestionReplacement_->setText(it->replacement);
    // A suggestion seen in no particular application can only become a rule for every one.
    auto* items = qobject_cast<QStandardItemModel*>(suggestionScope_->model());
    // Set both ways on each load, because the item keeps the state the previous suggestion gave
    // it.
    if (items) items->item(1)->setEnabled(it->bundleIdentifier.has_value());
    // The narrower scope is the default when it is possible: a suggestion with an application
    // starts at index 1, one without starts at 0.
    suggestionScope_->setCurrentIndex(it->bundleIdentifier ? 1 : 0);
}

// Turns the loaded suggestion into a rule. It must still be in the store, and the store must
// accept the edited text, before a write is queued; each refusal ends with a status message and no
// write.
void PersonalizationWindowController::approveSelectedSuggestion() {
    const auto& list = stores_.corrections.suggestions();
    // The suggestion loaded in the editor, by the id it had when it was chosen.
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto& s) { return editingSuggestion_ && s.id == *editingSuggestion_; });
    // The suggestion may have left the store since it was loaded, so the stale editor is emptied
    // and the buttons are brought into line with that.
    if (it == list.end()) {
        clearSuggestionEditor();
        updateActionAvailability();
        setStatus(learning, QStringLiteral("Choose a suggestion before approving a rule."));
        return;
    }
    // The choice alone is not enough: with index 1 but no application recorded, this is false and
    // the rule is approved for everywhere, since there is nothing to bind it to.
    const bool scopeToApp = suggestionScope_->currentIndex() == 1 && it->bundleIdentifier.has_value();
    const std::optional<CorrectionSuggestion> updated =
        stores_.corrections.editedSuggestion(it->id, suggestionReplacement_->text());
    // No value means the edited text was refused. The editor is left untouched, so the user can
    // correct what was typed.
    if (!updated) {
        setStatus(learning, refusedCorrection);
        return;
    }
    // Written on the store's queue; the page hears how it went when the write answers.
    QPointer<PersonalizationWindowController> self(this);
    // The guarded pointer turns null if the page is destroyed before the write answers. The
    // replacement and scope are copied into the callback, so the message describes what was
    // submitted even if the editor has moved on.
    stores_.corrections.approveLater(
        *updated, scopeToApp,
        [self, replacement = updated->replacement, scopeToApp](const std::optional<QString>& failure) {
            if (!self) return;
            // On failure the suggestion stays pending, as it was, and the editor keeps what the user typed.
            self->setStatus(learning, failure ? QStringLiteral("Tavo could not approve the rule (%1).").arg(*failure)
                                              : QStringLiteral("Approved ") + quoted(replacement) +
                                                    (scopeToApp ? QStringLiteral(" for this app.")
                                                                : QStringLiteral(" everywhere.")));
        });
}

// Stores the edited text but leaves the suggestion a suggestion; making it a rule is the work of
// approveSelectedSuggestion. This method does not search the list itself: it hands the loaded id
// to editedSuggestion and goes by whether a value comes back.
void PersonalizationWindowController::saveSelectedSuggestion() {
    if (!editingSuggestion_) {
        setStatus(learning, refusedCorrection);
        return;
    }
    const std::optional<CorrectionSuggestion> updated =
        stores_.corrections.editedSuggestion(*editingSuggestion_, suggestionReplacement_->text());
    if (!updated) {
        setStatus(learning, refusedCorrection);
        return;
    }
    QPointer<PersonalizationWindowController> self(this);
    stores_.corrections.saveSuggestionLater(*updated, [self, replacement = updated->replacement](
                                                          const std::optional<QString>& failure) {
        if (!self) return;
        if (failure) {
            self->setStatus(learning, QStringLiteral("Tavo could not update the suggestion (%1).").arg(*failure));
            return;
        }
        self->setStatus(learning, QStringLiteral("Updated suggestion to ") + quoted(replacement) + QLatin1Char('.'));
        self->updateActionAvailability();
    });
}

// Removes the suggestion loaded in the editor, which is found by editingSuggestion_ and not by the
// table's selection. Unlike forgetting an approved rule, this asks for no confirmation.
void PersonalizationWindowController::rejectSuggestion() {
    const auto& list = stores_.corrections.suggestions();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto& s) { return editingSuggestion_ && s.id == *editingSuggestion_; });
    if (it == list.end()) {
        setStatus(learning, QStringLiteral("Choose a suggestion before removing it."));
        return;
    }
    QPointer<PersonalizationWindowController> self(this);
    // The heard text is copied into the callback because the success message is built when its
    // entry is no longer there to read.
    stores_.corrections.removeSuggestionLater(it->id, [self, heard = it->heard](const std::optional<QString>& failure) {
        if (!self) return;
        self->setStatus(learning, failure
                                      ? QStringLiteral("Tavo could not remove the suggestion (%1).").arg(*failure)
                                      : QStringLiteral("Removed suggestion for ") + quoted(heard) + QLatin1Char('.'));
    });
}

// Rules have no editor, so this goes by the row selected in the table. The order is lookup,
// confirmation, then the queued removal.
void PersonalizationWindowController::removeCorrection() {
    const QUuid id = StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.corrections")));
    const auto& list = stores_.corrections.corrections();
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return !id.isNull() && r.id == id; });
    if (it == list.end()) {
        setStatus(learning, QStringLiteral("Choose an approved rule to forget."));
        return;
    }
    // A copy, so that the dialog text and the id stay valid should the store's list change while
    // the confirmation waits; an iterator into the list could dangle.
    const LearnedCorrection rule = *it;
    if (!confirmTavoDestructiveAction(QStringLiteral("Forget this approved rule?"),
                                      QStringLiteral("Tavo will stop replacing ") + quoted(rule.heard) +
                                          QStringLiteral(" with ") + quoted(rule.replacement) + QLatin1Char('.'),
                                      QStringLiteral("Forget Rule")))
        return;
    QPointer<PersonalizationWindowController> self(this);
    stores_.corrections.removeCorrectionLater(rule.id, [self](const std::optional<QString>& failure) {
        if (!self) return;
        self->setStatus(learning, failure ? QStringLiteral("Tavo could not forget the rule (%1).").arg(*failure)
                                          : QStringLiteral("Approved rule forgotten."));
    });
}

// Checks the term in two steps before queueing the write, so an empty field and an unsuitable term
// get different messages. Surrounding spaces are dropped first: "  Kirigami " is handled as
// "Kirigami".
void PersonalizationWindowController::addManualTerm() {
    const QString term = manualTerm_->text().trimmed();
    if (term.isEmpty()) {
        setStatus(vocabulary, QStringLiteral("Enter a term using the exact spelling you want."));
        return;
    }
    // Used purely as a test: the trimmed term, not the cleaned value, is what goes to the store
    // and into the messages.
    if (!ContextVocabularyStore::cleanedValue(term)) {
        // The store keeps only distinctive terms; say so instead of claiming it was added.
        setStatus(vocabulary, quoted(term) + QStringLiteral(" was not added: a term needs 4 to 80 characters and at "
                                                            "least one letter."));
        return;
    }
    // Written on the store's queue: a large vocabulary takes a moment to save.
    QPointer<PersonalizationWindowController> self(this);
    stores_.vocabulary.addLater(
        {term}, ContextTermSource::manual, std::nullopt, std::nullopt,
        [self, term](const ContextVocabularyStore::Outcome& outcome) {
            if (!self) return;
            if (outcome.failure) {
                // The term stays in the field to try again.
                self->setStatus(vocabulary,
                                QStringLiteral("Tavo could not add %1 (%2).").arg(quoted(term), *outcome.failure));
                return;
            }
            // The user can type on while the write is under way, so the field is cleared only if
            // it still holds this term. If "Kirigami" was being saved and the field now reads
            // "Wayland", "Wayland" stays.
            if (self->manualTerm_->text().trimmed() == term) self->manualTerm_->clear();
            self->setStatus(vocabulary,
                            QStringLiteral("Added ") + quoted(term) + QStringLiteral(" to local vocabulary."));
            self->updateActionAvailability();
        });
}

void PersonalizationWindowController::removeVocabularyTerm() {
    const QUuid id = StoreTableModel::selectedId(*table(QStringLiteral("tavo.personalization.vocabulary")));
    const auto& list = stores_.vocabulary.terms();
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return !id.isNull() && t.id == id; });
    // Without a matching term nothing happens, and the status line keeps its text.
    if (it == list.end()) return;
    // Copied for the same reason as the rule in removeCorrection: the list may change while the
    // confirmation is open.
    const ContextTerm term = *it;
    if (!confirmTavoDestructiveAction(QStringLiteral("Remove this vocabulary term?"),
                                      QStringLiteral("Tavo will no longer use ") + quoted(term.value) +
                                          QStringLiteral(" as approved local vocabulary."),
                                      QStringLiteral("Remove Term")))
        return;
    QPointer<PersonalizationWindowController> self(this);
    stores_.vocabulary.removeLater(term.id, [self, value = term.value](const ContextVocabularyStore::Outcome& outcome) {
        if (!self) return;
        if (outcome.failure)
            self->setStatus(vocabulary,
                            QStringLiteral("Tavo could not remove %1 (%2).").arg(quoted(value), *outcome.failure));
        else
            self->setStatus(vocabulary,
                            QStringLiteral("Removed ") + quoted(value) + QStringLiteral(" from local vocabulary."));
    });
}

void PersonalizationWindowController::importContacts() {
    // Set before the import starts, so that its result replaces this text however soon it arrives.
    // The empty file name below asks for the sources found on this computer.
    setStatus(vocabulary, QStringLiteral("Reading your address books\u2026"));
    runFileImport(Importers::FileKind::contacts, QString());
}

void PersonalizationWindowController::importCalendar() {
    setStatus(vocabulary, QStringLiteral("Reading your calendars\u2026"));
    runFileImport(Importers::FileKind::calendar, QString());
}

// Works while an offer stands, that is, after runFileImport ended in an error that another file
// might get past. Cancelling the dialog leaves the offer and its button in place for another try.
void PersonalizationWindowController::chooseImportFile() {
    if (!fileOffer_ || !importers_.chooseFile) return;
    // Copied out so that the dialog and the import that follows use the same kind, even if the
    // offer changes while the dialog is open.
    const Importers::FileKind kind = *fileOffer_;
    const std::optional<QString> file = importers_.chooseFile(kind);
    if (!file || file->isEmpty()) return;
    setStatus(vocabulary, QStringLiteral("Reading ") + QFileInfo(*file).fileName() + QStringLiteral("\u2026"));
    runFileImport(kind, *file);
}

// The shared path of the contacts and calendar imports, whether from this computer or from a
// chosen file. It withdraws the old offer, starts the import and, when the answer comes, shows the
// count or the error and may make a new offer.
void PersonalizationWindowController::runFileImport(Importers::FileKind kind, const QString& file) {
    const bool contacts = kind == Importers::FileKind::contacts;
    const auto& start = contacts ? importers_.contacts : importers_.calendar;
    // A new import answers for itself: the offer comes back only if this one finds nothing.
    fileOffer_.reset();
    if (chooseFile_) chooseFile_->setVisible(false);
    // Either function may be unset, and calling an empty std::function would throw.
    if (!start) return;
    // The label is guarded apart from the page: showing the result needs just the label, while
    // making the offer needs the page's own members.
    QPointer<TavoLabel> status = statusLabel(vocabulary);
    QPointer<PersonalizationWindowController> self(this);
    // The callback runs after this call may have returned, so it keeps whether a file was chosen
    // and not the reference to its name.
    start(file, this, [status, self, kind, contacts, chosen = !file.isEmpty()](int added, const QString& error) {
        if (!status) return;
        // An empty error means success. A contacts import that adds 3 terms, if that is under the
        // limit, reads "Imported 3 new contact terms."
        status->setText(error.isEmpty()
                            ? QStringLiteral("Imported %1 new %2 terms.")
                                      .arg(added)
                                      .arg(contacts ? QStringLiteral("contact") : QStringLiteral("calendar")) +
                                  atTheLimit(added)
                            : error);
        // Nothing on this computer, or a chosen file that could not be used: another file may do.
        if (self && !error.isEmpty() && (chosen || ContextVocabularyImporter::foundNothing(error))) {
            // The kind is remembered so that chooseImportFile opens the matching dialog. An import
            // from this computer that fails for a reason other than finding nothing makes no
            // offer.
            self->fileOffer_ = kind;
            if (self->chooseFile_) self->chooseFile_->setVisible(true);
        }
    });
}

// Asks for a folder first and, unlike the other imports, never offers a file afterwards. Its
// callback touches the status label alone, so it guards that label and not the page.
void PersonalizationWindowController::importProject() {
    // A missing chooser is treated like a cancelled dialog: both give no folder, and the method
    // ends without changing the status.
    const std::optional<QString> folder = importers_.chooseFolder ? importers_.chooseFolder() : std::nullopt;
    if (!folder || folder->isEmpty()) return;
    setStatus(vocabulary,
              QStringLiteral("Scanning names in ") + QFileInfo(*folder).fileName() + QStringLiteral("\u2026"));
    QPointer<TavoLabel> status = statusLabel(vocabulary);
    importers_.project(*folder, this, [status](int added, const QString& error) {
        if (!status) return;
        status->setText(error.isEmpty() ? QStringLiteral("Imported %1 project terms.").arg(added) + atTheLimit(added)
                                        : error);
    });
}

} // namespace tavo
