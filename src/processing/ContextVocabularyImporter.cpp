#include "processing/ContextVocabularyImporter.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/PlainFile.h"
#include "core/TavoError.h"
#include "processing/AddressBookDatabase.h"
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

// Adds the values on the store's queue, at most `maximumImportedTerms` new ones, and hands
// `done` how many terms the store gained, or why they could not be saved, on the main thread.
void addCountingLater(ContextVocabularyStore& store, const QStringList& values, ContextTermSource source,
                      const std::optional<QString>& bundleIdentifier, ImportCompletion done) {
    store.addLater(values, source, bundleIdentifier, maximumImportedTerms,
                   [done = std::move(done)](const ContextVocabularyStore::Outcome& outcome) {
                       if (outcome.failure) {
                           done(TavoError(savingFailedMessage.arg(*outcome.failure)));
                           return;
                       }
                       if (outcome.cut)
                           Log::info(QStringLiteral("Vocabulary"),
                                     QStringLiteral("An import stopped at %1 new terms.").arg(maximumImportedTerms));
                       done(outcome.gained);
                   });
}

// The same, waiting for it. Throws TavoError when the terms could not be saved.
int addCounting(ContextVocabularyStore& store, const QStringList& values, ContextTermSource source,
                const std::optional<QString>& bundleIdentifier) {
    std::variant<int, TavoError> result = 0;
    addCountingLater(store, values, source, bundleIdentifier, [&](std::variant<int, TavoError> r) { result = r; });
    store.waitForPendingWrites();
    if (const auto* error = std::get_if<TavoError>(&result)) throw *error;
    return std::get<int>(result);
}

// "release-notes.md" gives "release-notes"; a folder "v2.0" gives "v2".
QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// KConfig's "$NAME" and "${NAME}" in a value marked for expansion ("Path[$e]="): its own names for
// the data and configuration homes, else the environment.
QString expandedKdeValue(const QString& value) {
    static const QRegularExpression variable(QStringLiteral("\\$(?:\\{(\\w+)\\}|(\\w+))"));
    QString result;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : variable.globalMatch(value)) {
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        QString replacement;
        if (name == u"QT_DATA_HOME")
            replacement = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        else if (name == u"QT_CONFIG_HOME")
            replacement = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        else
            replacement = qEnvironmentVariable(name.toUtf8().constData());
        result += value.mid(last, match.capturedStart() - last) + replacement;
        last = match.capturedEnd();
    }
    return result + value.mid(last);
}

// The Path of a KDE contact or calendar resource's settings file (group General), if it has one.
std::optional<QString> kdeResourcePath(const QString& settingsFile) {
    QFile file;
    if (PlainFile::open(file, settingsFile, 64 * 1024)) return std::nullopt;
    static const QRegularExpression pathKey(QStringLiteral("^Path(\\[[^\\]]*\\])?\\s*=\\s*(.*)$"));
    bool general = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            general = line == u"[General]";
            continue;
        }
        const QRegularExpressionMatch match = pathKey.match(line);
        if (!general || !match.hasMatch()) continue;
        const QString value = match.captured(2).trimmed();
        if (value.isEmpty()) return std::nullopt;
        return match.captured(1).contains(QLatin1Char('e')) ? expandedKdeValue(value) : value;
    }
    return std::nullopt;
}

// Where KDE's resources of the given kinds were set up to keep their files: each one's settings
// file is "akonadi_<kind>_resource_<n>rc" in the configuration folder. A folder is searched like
// the default ones; a single file is taken when it has something in it (a new, empty address book
// is no file to complain about).
QStringList kdeResourceLocations(std::initializer_list<const char*> kinds) {
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QStringList locations;
    for (const char* kind : kinds) {
        const QString pattern = QStringLiteral("akonadi_%1_resource_*rc").arg(QLatin1String(kind));
        for (const QString& name : config.entryList({pattern}, QDir::Files, QDir::Name)) {
            const std::optional<QString> path = kdeResourcePath(config.filePath(name));
            if (!path) continue;
            const QFileInfo info(*path);
            if (info.isDir() || (info.isFile() && info.size() > 0)) locations.append(info.absoluteFilePath());
        }
    }
    return locations;
}

} // namespace

bool foundNothing(const QString& message) {
    return message == noAddressBookMessage || message == noContactsMessage || message == noCalendarMessage ||
           message == noEventsMessage;
}

QStringList defaultContactLocations() {
    // KDE: "contacts" is its personal address book (one vCard per contact), "kaddressbook" the
    // home of its single-file address books (contact.vcf). GNOME: one contacts.db per source.
    return existing({dataFolder(QStringLiteral("contacts")), dataFolder(QStringLiteral("kaddressbook")),
                     dataFolder(QStringLiteral("evolution/addressbook")),
                     QDir::homePath() + QStringLiteral("/.contacts")}) +
           kdeResourceLocations({"contacts", "vcarddir", "vcard"});
}

QStringList defaultCalendarLocations() {
    // KDE's personal calendar is apps/korganizer/std.ics, a newly added one korganizer/calendar.ics;
    // GNOME keeps <source>/calendar.ics under evolution/calendar.
    return existing({dataFolder(QStringLiteral("evolution/calendar")), dataFolder(QStringLiteral("korganizer")),
                     dataFolder(QStringLiteral("apps/korganizer")), dataFolder(QStringLiteral("calendars")),
                     QDir::homePath() + QStringLiteral("/.calendars")}) +
           kdeResourceLocations({"ical", "icaldir"});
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
// The cards of one source: a vCard file, or a database whose rows are read one by one, so that a
// damaged row costs that contact alone.
std::vector<VCardContact> contactsOf(const VocabularySourceFiles::File& file, std::stop_token stop) {
    if (!file.database) return VCardReader::read(file.contents);
    std::vector<VCardContact> contacts;
    for (const QByteArray& card : AddressBookDatabase::vCards(file.path, contactsAccessMessage, stop))
        for (VCardContact& contact : VCardReader::read(card))
            contacts.push_back(std::move(contact));
    return contacts;
}

QStringList contactFileValues(const QStringList& locations, std::stop_token stop = {}) {
    const VocabularySourceFiles sources({QStringLiteral("vcf"), QStringLiteral("vcard")}, contactsAccessMessage,
                                        maximumSourceEntries, {QString::fromLatin1(AddressBookDatabase::fileName)});
    const std::vector<VocabularySourceFiles::File> files = sources.read(locations, stop);
    QStringList values;
    bool chosen = false;
    for (const VocabularySourceFiles::File& file : files) {
        if (stop.stop_requested()) return {};
        const std::vector<VCardContact> contacts = contactsOf(file, stop);
        chosen = chosen || file.chosen;
        if (contacts.empty() && file.chosen && !file.database)
            throw TavoError(QStringLiteral("“%1” is not a vCard file.").arg(QFileInfo(file.path).fileName()));
        for (const VCardContact& contact : contacts)
            values.append(contactValues(contact));
    }
    if (!chosen && values.isEmpty()) throw TavoError(files.empty() ? noAddressBookMessage : noContactsMessage);
    return values;
}

// The values of the events of the window in the calendars at `locations`; any thread. Throws TavoError.
QStringList calendarFileValues(int days, const QStringList& locations, const QDateTime& now,
                               std::stop_token stop = {}) {
    const VocabularySourceFiles sources({QStringLiteral("ics"), QStringLiteral("ical")}, calendarAccessMessage,
                                        maximumSourceEntries);
    QDateTime end = now.addDays(days);
    if (!end.isValid()) end = now;
    const std::vector<VocabularySourceFiles::File> files = sources.read(locations, stop);
    QStringList values;
    bool chosen = false;
    bool anyEvent = false;
    for (const VocabularySourceFiles::File& file : files) {
        if (stop.stop_requested()) return {};
        const std::optional<QStringList> events = ICalendarReader::eventValues(file.contents, now, end);
        if (!events && file.chosen)
            throw TavoError(QStringLiteral("“%1” is not an iCalendar file.").arg(QFileInfo(file.path).fileName()));
        chosen = chosen || file.chosen;
        anyEvent = anyEvent || (events && file.contents.toUpper().contains("BEGIN:VEVENT"));
        if (events) values.append(*events);
    }
    if (!chosen && !anyEvent) throw TavoError(files.empty() ? noCalendarMessage : noEventsMessage);
    return values;
}

} // namespace

int importContacts(const QStringList& locations, ContextVocabularyStore& store) {
    return addCounting(store, contactFileValues(locations), ContextTermSource::contacts, std::nullopt);
}

int importUpcomingCalendar(int days, const QStringList& locations, ContextVocabularyStore& store,
                           const QDateTime& now) {
    return addCounting(store, calendarFileValues(days, locations, now), ContextTermSource::calendar, std::nullopt);
}

QStringList projectTerms(const QString& folder, std::stop_token stop) {
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    static const QRegularExpression camelCase(QStringLiteral("([a-z0-9])([A-Z])"));
    QSet<QString> forms;
    FolderWalk(folder, maximumProjectEntries, stop).forEach([&](const QFileInfo& entry) {
        const QString name = withoutExtension(entry.fileName());
        const qsizetype length = UnicodeText::graphemeCount(name);
        if (length < ContextVocabularyStore::minimumLength || length > ContextVocabularyStore::maximumLength) return;
        forms.insert(QString(name).replace(separators, QStringLiteral(" ")));
        forms.insert(QString(name).replace(camelCase, QStringLiteral("\\1 \\2")));
    });
    return QStringList(forms.cbegin(), forms.cend());
}

} // namespace tavo::ContextVocabularyImporter

namespace tavo {

namespace I = ContextVocabularyImporter;

ContextVocabularyImports::ContextVocabularyImports(ContextVocabularyStore& store) : store_(store) {}

ContextVocabularyImports::~ContextVocabularyImports() {
    // The running read gives up at its next step; the queue then waits for no more than that.
    stop_.request_stop();
}

void ContextVocabularyImports::contacts(QObject* context, ImportCompletion completion, const QStringList& locations) {
    run([locations](std::stop_token stop) { return I::contactFileValues(locations, stop); },
        ContextTermSource::contacts, std::nullopt, context, std::move(completion));
}

void ContextVocabularyImports::upcomingCalendar(QObject* context, ImportCompletion completion, int days,
                                                const QStringList& locations, const QDateTime& now) {
    run([days, locations, now](std::stop_token stop) { return I::calendarFileValues(days, locations, now, stop); },
        ContextTermSource::calendar, std::nullopt, context, std::move(completion));
}

void ContextVocabularyImports::desktopContacts(QObject* context, ImportCompletion completion) {
    run([](std::stop_token stop) { return I::contactFileValues(I::defaultContactLocations(), stop); },
        ContextTermSource::contacts, std::nullopt, context, std::move(completion));
}

void ContextVocabularyImports::desktopCalendar(QObject* context, ImportCompletion completion, int days,
                                               const QDateTime& now) {
    run([days,
         now](std::stop_token stop) { return I::calendarFileValues(days, I::defaultCalendarLocations(), now, stop); },
        ContextTermSource::calendar, std::nullopt, context, std::move(completion));
}

void ContextVocabularyImports::project(const QString& folder, const std::optional<QString>& bundleIdentifier,
                                       QObject* context, ImportCompletion completion) {
    run([folder](std::stop_token stop) { return I::projectTerms(folder, stop); }, ContextTermSource::project,
        bundleIdentifier, context, std::move(completion));
}

void ContextVocabularyImports::run(std::function<QStringList(std::stop_token)> read, ContextTermSource source,
                                   std::optional<QString> bundleIdentifier, QObject* context,
                                   ImportCompletion completion) {
    // Made here and read only back on the main thread; the read merely carries it.
    QPointer<QObject> guard(context);
    queue_.async([this, read = std::move(read), source, bundleIdentifier = std::move(bundleIdentifier),
                  guard = std::move(guard), completion = std::move(completion), stop = stop_.get_token()]() mutable {
        std::variant<QStringList, TavoError> values;
        try {
            values = read(stop);
        } catch (const TavoError& error) {
            values = error;
        }
        // What a stopped read found is partial: it is not added.
        if (stop.stop_requested()) return;
        postToMain(&replies_, [this, values = std::move(values), source, bundleIdentifier = std::move(bundleIdentifier),
                               guard = std::move(guard), completion = std::move(completion)]() mutable {
            // The user asked for the import: it is kept even when the page that asked has closed.
            ImportCompletion answer = [guard, completion = std::move(completion)](std::variant<int, TavoError> r) {
                if (guard && completion) completion(std::move(r));
            };
            if (const auto* error = std::get_if<TavoError>(&values))
                answer(*error);
            else
                I::addCountingLater(store_, std::get<QStringList>(values), source, bundleIdentifier, std::move(answer));
        });
    });
}

} // namespace tavo
