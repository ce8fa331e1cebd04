#include "processing/ContextVocabularyImporter.h"

#include "core/MainThread.h"
#include "core/TavoError.h"
#include "processing/FolderWalk.h"
#include "processing/ICalendarReader.h"
#include "processing/UnicodeText.h"
#include "processing/VocabularySourceFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

namespace tavo::ContextVocabularyImporter {
namespace {

QStringList existing(const QStringList& folders) {
    QStringList result;
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir()) result.append(folder);
    }
    return result;
}

QString dataFolder(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + name;
}

// Adds the values and answers how many terms the store gained. Throws TavoError when they could
// not be saved.
int addCounting(ContextVocabularyStore& store, const QStringList& values, ContextTermSource source,
                const std::optional<QString>& bundleIdentifier) {
    const auto before = static_cast<qsizetype>(store.terms().size());
    if (const std::optional<QString> failure = store.add(values, source, bundleIdentifier))
        throw TavoError(savingFailedMessage.arg(*failure));
    return static_cast<int>(std::max<qsizetype>(0, static_cast<qsizetype>(store.terms().size()) - before));
}

std::variant<int, TavoError> addCountingOrError(ContextVocabularyStore& store, const QStringList& values,
                                                ContextTermSource source,
                                                const std::optional<QString>& bundleIdentifier) {
    try {
        return addCounting(store, values, source, bundleIdentifier);
    } catch (const TavoError& error) {
        return error;
    }
}

// "release-notes.md" gives "release-notes"; a folder "v2.0" gives "v2".
QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QStringList defaultContactLocations() {
    return existing({dataFolder(QStringLiteral("contacts")), dataFolder(QStringLiteral("evolution/addressbook")),
                     QDir::homePath() + QStringLiteral("/.contacts")});
}

QStringList defaultCalendarLocations() {
    return existing({dataFolder(QStringLiteral("evolution/calendar")), dataFolder(QStringLiteral("korganizer")),
                     dataFolder(QStringLiteral("calendars")), QDir::homePath() + QStringLiteral("/.calendars")});
}

QStringList contactValues(const VCardContact& contact) {
    QStringList names;
    if (!contact.givenName.isEmpty()) names.append(contact.givenName);
    if (!contact.familyName.isEmpty()) names.append(contact.familyName);
    QString fullName = names.join(QLatin1Char(' '));
    // Cards written with only a display name (allowed from vCard 4.0 on) still give a full
    // name, unless that name is just the organisation's.
    if (fullName.isEmpty() && contact.formattedName != contact.organization) fullName = contact.formattedName;
    return {contact.givenName, contact.familyName, fullName, contact.organization};
}

namespace {

// The values of the cards at `locations`; any thread. Throws TavoError.
QStringList contactFileValues(const QStringList& locations) {
    const VocabularySourceFiles sources({QStringLiteral("vcf"), QStringLiteral("vcard")}, contactsAccessMessage,
                                        maximumSourceEntries);
    QStringList values;
    for (const VocabularySourceFiles::File& file : sources.read(locations)) {
        const std::vector<VCardContact> contacts = VCardReader::read(file.contents);
        if (contacts.empty() && file.chosen)
            throw TavoError(QStringLiteral("“%1” is not a vCard file.").arg(QFileInfo(file.path).fileName()));
        for (const VCardContact& contact : contacts)
            values.append(contactValues(contact));
    }
    return values;
}

// The values of the events of the window in the calendars at `locations`; any thread. Throws TavoError.
QStringList calendarFileValues(int days, const QStringList& locations, const QDateTime& now) {
    const VocabularySourceFiles sources({QStringLiteral("ics"), QStringLiteral("ical")}, calendarAccessMessage,
                                        maximumSourceEntries);
    QDateTime end = now.addDays(days);
    if (!end.isValid()) end = now;
    QStringList values;
    for (const VocabularySourceFiles::File& file : sources.read(locations)) {
        const std::optional<QStringList> events = ICalendarReader::eventValues(file.contents, now, end);
        if (!events && file.chosen)
            throw TavoError(QStringLiteral("“%1” is not an iCalendar file.").arg(QFileInfo(file.path).fileName()));
        if (events) values.append(*events);
    }
    return values;
}

// Reads with `read` on a worker thread, then adds on the main thread as the synchronous import does.
void importInBackground(std::function<QStringList()> read, ContextTermSource source, QObject* context,
                        ImportCompletion completion, ContextVocabularyStore& store) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([read = std::move(read), source, guard = std::move(guard),
                                          completion = std::move(completion), store = &store]() mutable {
        std::variant<QStringList, TavoError> values;
        try {
            values = read();
        } catch (const TavoError& error) {
            values = error;
        }
        postToMain(
            [values = std::move(values), source, guard = std::move(guard), completion = std::move(completion), store] {
                std::variant<int, TavoError> result = TavoError(QString());
                if (const auto* error = std::get_if<TavoError>(&values))
                    result = *error;
                else
                    result = addCountingOrError(*store, std::get<QStringList>(values), source, std::nullopt);
                if (guard && completion) completion(std::move(result));
            });
    });
}

} // namespace

int importContacts(const QStringList& locations, ContextVocabularyStore& store) {
    return addCounting(store, contactFileValues(locations), ContextTermSource::contacts, std::nullopt);
}

int importUpcomingCalendar(int days, const QStringList& locations, ContextVocabularyStore& store,
                           const QDateTime& now) {
    return addCounting(store, calendarFileValues(days, locations, now), ContextTermSource::calendar, std::nullopt);
}

void importContactsInBackground(QObject* context, ImportCompletion completion, const QStringList& locations,
                                ContextVocabularyStore& store) {
    importInBackground([locations] { return contactFileValues(locations); }, ContextTermSource::contacts, context,
                       std::move(completion), store);
}

void importUpcomingCalendarInBackground(QObject* context, ImportCompletion completion, int days,
                                        const QStringList& locations, ContextVocabularyStore& store,
                                        const QDateTime& now) {
    importInBackground([days, locations, now] { return calendarFileValues(days, locations, now); },
                       ContextTermSource::calendar, context, std::move(completion), store);
}

QStringList projectTerms(const QString& folder) {
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    static const QRegularExpression camelCase(QStringLiteral("([a-z0-9])([A-Z])"));
    QSet<QString> forms;
    FolderWalk(folder, maximumProjectEntries).forEach([&](const QFileInfo& entry) {
        const QString name = withoutExtension(entry.fileName());
        const qsizetype length = UnicodeText::graphemeCount(name);
        if (length < ContextVocabularyStore::minimumLength || length > ContextVocabularyStore::maximumLength) return;
        forms.insert(QString(name).replace(separators, QStringLiteral(" ")));
        forms.insert(QString(name).replace(camelCase, QStringLiteral("\\1 \\2")));
    });
    return QStringList(forms.cbegin(), forms.cend());
}

void importProject(const QString& folder, const std::optional<QString>& bundleIdentifier, QObject* context,
                   ImportCompletion completion, ContextVocabularyStore& store) {
    // Made here and read only back on the main thread; the scan merely carries it.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([folder, bundleIdentifier, guard = std::move(guard),
                                          completion = std::move(completion), store = &store]() mutable {
        postToMain([terms = projectTerms(folder), bundleIdentifier = std::move(bundleIdentifier),
                    guard = std::move(guard), completion = std::move(completion), store] {
            // The user asked for the import: it is kept even when the page that asked has closed.
            std::variant<int, TavoError> result =
                addCountingOrError(*store, terms, ContextTermSource::project, bundleIdentifier);
            if (guard && completion) completion(std::move(result));
        });
    });
}

} // namespace tavo::ContextVocabularyImporter
