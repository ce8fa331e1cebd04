#pragma once

#include "core/SerialQueue.h"
#include "core/TavoError.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/VCardReader.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

namespace tavo {

// Fills the context vocabulary from the user's own material: the names in their address books,
// the titles and attendees of upcoming calendar events, and the file and folder names of a
// project folder. Address books and calendars are vCard (.vcf) and iCalendar (.ics) files, the
// ones the user chooses or those the desktop's local stores keep, and the SQLite address books of
// GNOME's contacts (read-only, each row's vCard read as a card). Each import ends with exactly
// one add to the store and answers how many terms the store gained (a value that replaces a term
// it already had does not count), or why the terms could not be saved (`savingFailedMessage`, the
// store then keeping what it had). One import adds at most `maximumImportedTerms` terms the store
// did not have; the next import of the same source adds the next ones. Nothing is imported
// automatically.
namespace ContextVocabularyImporter {

inline constexpr qsizetype maximumProjectEntries = 10000;
// Address-book and calendar folders are searched for their files only this far.
inline constexpr qsizetype maximumSourceEntries = 20000;
inline constexpr int upcomingCalendarDays = 30;
// A vocabulary of a few thousand names already covers what a user dictates; an address book of a
// hundred thousand contacts would make every dictation and the vocabulary page slow.
inline constexpr std::size_t maximumImportedTerms = 20000;

inline const QString contactsAccessMessage = QStringLiteral("Contacts access was not granted.");
inline const QString calendarAccessMessage = QStringLiteral("Calendar access was not granted.");
// What an import of the desktop's own stores says when it finds nothing to read: no store at
// all, or stores without a single contact or event. The user can then choose a file instead.
inline const QString noAddressBookMessage = QStringLiteral("No address book was found on this computer.");
inline const QString noContactsMessage = QStringLiteral("The address books on this computer hold no contacts.");
inline const QString noCalendarMessage = QStringLiteral("No calendar was found on this computer.");
inline const QString noEventsMessage = QStringLiteral("The calendars on this computer hold no events.");
bool foundNothing(const QString& message);
// With the reason the store gave.
inline const QString savingFailedMessage = QStringLiteral("Tavo could not save the imported terms (%1).");

// The address-book and calendar folders of the common local stores that exist here: KDE's
// personal contacts and calendars (the folders its contact and calendar resources use by
// default), GNOME's address books and calendars in the Evolution data folder, and the usual vdir
// folders of contact and calendar synchronisers.
QStringList defaultContactLocations();
QStringList defaultCalendarLocations();

// Each location is a vCard file (any name) or a folder searched for ".vcf" and ".vcard" files and
// for GNOME address books ("contacts.db"). Per contact: the given name, the family name, the
// full name and the organisation. Throws TavoError with `contactsAccessMessage` when a location
// or file exists but may not be read, a sentence naming an address book that is damaged or held
// by another program, "“name” is not a vCard file." for a chosen file that holds no card, or
// `noAddressBookMessage` / `noContactsMessage` when no location chosen as a file gives nothing to
// read; nothing is added then.
// Throws TavoError with `savingFailedMessage` when the terms could not be saved.
int importContacts(const QStringList& locations = defaultContactLocations(),
                   ContextVocabularyStore& store = ContextVocabularyStore::shared());

// The same for iCalendar files (".ics", ".ical"): the events from `now` to `days` days later.
// Throws TavoError with `calendarAccessMessage`, "“name” is not an iCalendar file.", or
// `noCalendarMessage` / `noEventsMessage` when the folders hold no event at all.
int importUpcomingCalendar(int days = upcomingCalendarDays, const QStringList& locations = defaultCalendarLocations(),
                           ContextVocabularyStore& store = ContextVocabularyStore::shared(),
                           const QDateTime& now = QDateTime::currentDateTime());

// How an import in the background ended (ContextVocabularyImports): the gain, or why not.
using ImportCompletion = std::function<void(std::variant<int, TavoError>)>;

// The name forms of a folder's entries (at most the first 10,000; hidden entries skipped,
// symbolic links not followed): each name without its extension, of 4 to 80 characters, once
// with hyphens and underscores as spaces and once with camel case split ("myVoiceApp" gives
// "my Voice App"). An unreadable folder gives none. Any thread; a stop ends the walk at its next
// entry.
QStringList projectTerms(const QString& folder, std::stop_token stop = {});

// Given name, family name, full name and organisation, empty ones included.
QStringList contactValues(const VCardContact& contact);

} // namespace ContextVocabularyImporter

// The imports a window starts: the files are read and parsed one import after the other on a
// queue of their own ("tavo.vocabulary-import"), so a large or hostile file never freezes the
// window, and the terms are merged and saved on the store's queue, in one add per import.
// `completion` gets the gain or the error on the main thread, unless `context` is gone by then
// (the terms are added all the same). When the owner goes, the import under way stops at its
// next file, row or folder entry and adds nothing, and those not begun are dropped: a quit never
// waits for an import. Main thread; the store must outlive it.
class ContextVocabularyImports {
public:
    using ImportCompletion = ContextVocabularyImporter::ImportCompletion;

    explicit ContextVocabularyImports(ContextVocabularyStore& store = ContextVocabularyStore::shared());
    ~ContextVocabularyImports();
    ContextVocabularyImports(const ContextVocabularyImports&) = delete;
    ContextVocabularyImports& operator=(const ContextVocabularyImports&) = delete;

    // ContextVocabularyImporter::importContacts and importUpcomingCalendar in the background.
    void contacts(QObject* context, ImportCompletion completion,
                  const QStringList& locations = ContextVocabularyImporter::defaultContactLocations());
    void upcomingCalendar(QObject* context, ImportCompletion completion,
                          int days = ContextVocabularyImporter::upcomingCalendarDays,
                          const QStringList& locations = ContextVocabularyImporter::defaultCalendarLocations(),
                          const QDateTime& now = QDateTime::currentDateTime());
    // The same over the desktop's own address books and calendars, which are also looked for in
    // the background.
    void desktopContacts(QObject* context, ImportCompletion completion);
    void desktopCalendar(QObject* context, ImportCompletion completion,
                         int days = ContextVocabularyImporter::upcomingCalendarDays,
                         const QDateTime& now = QDateTime::currentDateTime());
    // The folder's name forms (projectTerms), for every application or the one given.
    void project(const QString& folder, const std::optional<QString>& bundleIdentifier, QObject* context,
                 ImportCompletion completion);

private:
    void run(std::function<QStringList(std::stop_token)> read, ContextTermSource source,
             std::optional<QString> bundleIdentifier, QObject* context, ImportCompletion completion);

    ContextVocabularyStore& store_;
    QObject replies_; // what the reads found comes back through it while the owner lives
    std::stop_source stop_;
    SerialQueue queue_{QStringLiteral("tavo.vocabulary-import"), SerialQueue::Priority::utility};
};

} // namespace tavo
