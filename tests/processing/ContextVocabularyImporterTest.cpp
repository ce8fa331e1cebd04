/*
 * Tests how names from folders, address books and calendars become vocabulary terms. Sources are
 * laid out in scratch folders or in the user's data folder, read by the blocking Importer
 * functions or, through ContextVocabularyImports, on a worker thread that answers on the main
 * thread, and then compared with what the store holds. The fixture makes its store and its imports
 * on first use and keeps them, so several imports in one test add to the same vocabulary. Two
 * rules return throughout: an import that fails leaves the vocabulary as it was, and one that
 * succeeds posts a single change notice.
 */
#include "StoreTestSupport.h"

#include "core/MainThread.h"
#include "core/TavoError.h"
#include "processing/ContextVocabularyImporter.h"
#include "processing/FolderWalk.h"
#include "processing/VocabularySourceFiles.h"
#include "support/AddressBookFixtures.h"
#include "support/HostileFiles.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stop_token>
#include <thread>

using namespace tavo;
namespace Importer = ContextVocabularyImporter;

namespace {

QString fixture(const char* name) {
    return test::sourcePath(QStringLiteral("tests/processing/fixtures/") + QLatin1String(name));
}

// Returns nothing because ASSERT_TRUE can only be used in a void function. A failure leaves this
// function but not the test that called it.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A file that exists but cannot be read, also by root.
QString unreadableFile(const QString& folder) {
    // Root may open a file whatever its permissions are, so taking them away would not stop it.
    // Reading this one from its start fails for root too.
    if (getuid() == 0) return QStringLiteral("/proc/self/mem");
    const QString path = folder + QStringLiteral("/locked.vcf");
    touch(path);
    // An empty set takes away all permissions, including the owner's.
    QFile::setPermissions(path, QFile::Permissions());
    return path;
}

// The user's data folder, where the desktops keep their address books and calendars; emptied of
// them before and after each use, since the tests of this program share it.
class DesktopData {
public:
    DesktopData() { clear(); }
    ~DesktopData() { clear(); }
    QString path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }

private:
    // Removes only the folders and settings files that these tests create, by name. A test that
    // puts a source somewhere else in the data folder has to add it here, or later tests will find
    // it.
    void clear() const {
        for (const char* name : {"contacts", "kaddressbook", "evolution", "korganizer", "apps", "calendars", "synced"})
            QDir(path(QLatin1String(name))).removeRecursively();
        QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        for (const QString& name : config.entryList({QStringLiteral("akonadi_*rc")}, QDir::Files))
            config.remove(name);
    }
    // Set before the constructor's body runs, so clear() can already use it there.
    QString root_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
};

// Gives an empty result for a file that cannot be opened. Two such results are equal, so a caller
// has to check that the first is not empty before it compares.
QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class ContextVocabularyImporterTest : public test::StoreTest {
protected:
    // Made on first use, so a test that needs no vocabulary creates none.
    ContextVocabularyStore& store() {
        if (!store_) store_ = std::make_unique<ContextVocabularyStore>(path(QStringLiteral("context-vocabulary.json")));
        return *store_;
    }
    // Lists the terms in the order in which the store keeps them.
    QStringList values() {
        QStringList list;
        for (const ContextTerm& term : store().terms())
            list.append(term.value);
        return list;
    }

    // The imports of one page, into store().
    ContextVocabularyImports& imports() {
        if (!imports_) imports_ = std::make_unique<ContextVocabularyImports>(store());
        return *imports_;
    }

    std::unique_ptr<ContextVocabularyStore> store_;
    std::unique_ptr<ContextVocabularyImports> imports_; // goes before the store
};

TEST_F(ContextVocabularyImporterTest, AFolderWalkSkipsHiddenEntriesAndNeverFollowsLinks) {
    const QString root = path(QStringLiteral("walk"));
    touch(root + QStringLiteral("/src/main.cpp"));
    touch(root + QStringLiteral("/.git/config"));
    touch(root + QStringLiteral("/src/.cache/blob"));
    touch(root + QStringLiteral("/outside/secret.txt"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside"), root + QStringLiteral("/src/linked")));
    // Leads back to the folder above the walk. If links were followed, the walk would go round
    // until the cap ended it.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/src/loop")));
    QStringList seen;
    const qsizetype visited = FolderWalk(root + QStringLiteral("/src"), 100).forEach([&](const QFileInfo& entry) {
        seen.append(entry.fileName());
    });
    // The order of entries within a folder is not fixed, so names are sorted before they are
    // compared.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"linked", "loop", "main.cpp"}));
    // The two links and the file. The hidden folder and what it holds are neither reported nor
    // counted.
    EXPECT_EQ(visited, 3);

    // Each folder's contents come right after the folder; the cap counts every entry.
    QStringList order;
    FolderWalk(root, 100).forEach([&](const QFileInfo& entry) { order.append(entry.fileName()); });
    // "src" with its three entries and "outside" with its one; ".git" is left out.
    ASSERT_EQ(order.size(), 6);
    const qsizetype src = order.indexOf("src");
    // Whichever folder comes first, the three entries of "src" must directly follow it.
    QStringList inside = order.mid(src + 1, 3);
    inside.sort();
    EXPECT_EQ(inside, (QStringList{"linked", "loop", "main.cpp"}));
    EXPECT_EQ(order.indexOf("secret.txt"), order.indexOf("outside") + 1);
    // The tree has six visible entries, so here the cap ends the walk.
    EXPECT_EQ(FolderWalk(root, 2).forEach([](const QFileInfo&) {}), 2);
    EXPECT_FALSE(FolderWalk(root + QStringLiteral("/src/main.cpp"), 10).canList());
    EXPECT_FALSE(FolderWalk(root + QStringLiteral("/missing"), 10).canList());
}

TEST_F(ContextVocabularyImporterTest, ProjectNamesGiveTwoFormsEach) {
    const QString root = path(QStringLiteral("project"));
    touch(root + QStringLiteral("/quarterly_report-final.txt"));
    touch(root + QStringLiteral("/myVoiceApp/release-notes.md"));
    // The second form gets a space before a capital that follows a small letter or a digit:
    // "HTTPServer2Go" gives "HTTPServer2 Go", and the run of capitals stays whole. The folder
    // "api" gives no term.
    touch(root + QStringLiteral("/myVoiceApp/api/HTTPServer2Go.swift"));
    touch(root + QStringLiteral("/.hidden-notes.txt"));
    // The file's own name is visible, but its folder is hidden, so it is not reached.
    touch(root + QStringLiteral("/.secretProject/visibleInside.txt"));
    // Only the last ending is cut off. The dot that remains is not a word break, so both forms are
    // "archive.tar" and it is listed once.
    touch(root + QStringLiteral("/archive.tar.gz"));
    // Names of 81 characters are dropped and names of 80 are kept. The ending is not counted: with
    // it, the kept name has 84.
    touch(root + QStringLiteral("/") + QString(81, u'x') + QStringLiteral(".txt"));
    touch(root + QStringLiteral("/") + QString(80, u'y') + QStringLiteral(".txt"));
    touch(path(QStringLiteral("elsewhere/farAwayName.txt")));
    // The link's own name counts, but "farAwayName" behind it must not appear.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), root + QStringLiteral("/shortcutFolder")));

    QStringList terms = Importer::projectTerms(root);
    terms.sort();
    QStringList expected{"HTTPServer2 Go",         "HTTPServer2Go",  "archive.tar",
                         "my Voice App",           "myVoiceApp",     "quarterly report final",
                         "quarterly_report-final", "release notes",  "release-notes",
                         "shortcut Folder",        "shortcutFolder", QString(80, u'y')};
    expected.sort();
    EXPECT_EQ(terms, expected);
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(Importer::projectTerms(path(QStringLiteral("no-such-folder"))).isEmpty());
}

TEST_F(ContextVocabularyImporterTest, AProjectScanStopsAfterTenThousandEntries) {
    const QString root = path(QStringLiteral("huge"));
    QDir().mkpath(root);
    // More entries than the cap, so the scan has to end by its count and not by running out of
    // files.
    for (int n = 0; n < 12000; ++n) {
        QFile file(root + QStringLiteral("/entry-%1").arg(n, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList terms = Importer::projectTerms(root);
    // Every name gives two distinct forms ("entry-00042" and "entry 00042").
    EXPECT_EQ(terms.size(), 2 * Importer::maximumProjectEntries);
}

// An address book of many thousand contacts: one import adds a bounded number of new terms, and
// the next import of the same book the ones that follow.
TEST_F(ContextVocabularyImporterTest, ALargeAddressBookIsImportedInBoundedParts) {
    constexpr int contacts = 6000; // four values each: more than one import takes
    QByteArray cards;
    for (int i = 0; i < contacts; ++i)
        cards += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Family%1;Given%1;;;\r\nFN:Given%1 Family%1\r\n"
                                "ORG:Company%1\r\nEND:VCARD\r\n")
                     .arg(i)
                     .toUtf8();
    const QString book = path(QStringLiteral("everyone.vcf"));
    ASSERT_TRUE(StoreFile::writeAtomically(book, cards));
    // Runs one import to its end. The page lives in this function and so outlasts the wait. On
    // failure it returns -1, which no count of new terms can equal.
    const auto import = [&] {
        QObject page;
        std::optional<std::variant<int, TavoError>> result;
        imports().contacts(&page, [&](std::variant<int, TavoError> r) { result = std::move(r); }, {book});
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(result && std::holds_alternative<int>(*result));
        return result && std::holds_alternative<int>(*result) ? std::get<int>(*result) : -1;
    };
    const auto limit = static_cast<int>(Importer::maximumImportedTerms);
    // The book has 24000 values: given name, family name, full name and company for each of the
    // 6000 contacts. The first import stops at its limit.
    EXPECT_EQ(import(), limit);
    EXPECT_EQ(store().terms().size(), Importer::maximumImportedTerms);
    // Terms that are already known do not use up the limit; otherwise a second import would stop
    // in the same place and add nothing.
    EXPECT_EQ(import(), 4 * contacts - limit);
    EXPECT_EQ(store().terms().size(), std::size_t(4 * contacts));
    EXPECT_EQ(import(), 0);
}

TEST_F(ContextVocabularyImporterTest, AProjectImportAddsOnTheMainThreadAndCountsNewTerms) {
    const QString root = path(QStringLiteral("project"));
    touch(root + QStringLiteral("/myVoiceApp/main.cpp"));
    touch(root + QStringLiteral("/kettleby.txt"));
    store().add({QStringLiteral("KETTLEBY")}, ContextTermSource::manual, QStringLiteral("org.example.ide"));
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);
    QObject page;
    std::optional<int> gained;
    imports().project(root, QStringLiteral("org.example.ide"), &page, [&](std::variant<int, TavoError> n) {
        EXPECT_TRUE(isMainThread());
        // The message after << is built only when the check fails, so the TavoError is not asked
        // for when the result holds a number.
        ASSERT_TRUE(std::holds_alternative<int>(n)) << std::get<TavoError>(n).message().toStdString();
        gained = std::get<int>(n);
    });
    ASSERT_TRUE(test::waitUntil([&] { return gained.has_value(); }));
    // "kettleby" replaces the manual term of the same application, so it is not new.
    EXPECT_EQ(*gained, 3);
    EXPECT_EQ(values(), (QStringList{"kettleby", "main", "my Voice App", "myVoiceApp"}));
    for (const ContextTerm& term : store().terms()) {
        EXPECT_EQ(term.bundleIdentifier, QStringLiteral("org.example.ide"));
        EXPECT_EQ(term.source, ContextTermSource::project);
    }
    EXPECT_EQ(posts.count(), 1);

    // An unreadable folder adds nothing but still saves once; a page that has closed hears nothing.
    bool called = false;
    auto closed = std::make_unique<QObject>();
    imports().project(path(QStringLiteral("missing")), std::nullopt, closed.get(), [&](auto) { called = true; });
    // The page goes while its import is still under way. The import finishes and posts its notice,
    // but the answer was meant for that page and is dropped.
    closed.reset();
    ASSERT_TRUE(test::waitUntil([&] { return posts.count() == 2; }));
    EXPECT_FALSE(called);
}

TEST_F(ContextVocabularyImporterTest, ContactsGiveFourValuesEach) {
    // The input is given name, family name, formatted name and organisation. The third value is
    // built from given and family name when there is one, so "Dr. Chidi" becomes "Chidi". The
    // formatted name serves only when both are empty, and not when it merely repeats the
    // organisation. There are always four values, with empty ones left in place.
    EXPECT_EQ(Importer::contactValues({"Ana", "Lindqvist", "Ana Lindqvist", ""}),
              (QStringList{"Ana", "Lindqvist", "Ana Lindqvist", ""}));
    EXPECT_EQ(Importer::contactValues({"", "", "Acme Widgets", "Acme Widgets"}),
              (QStringList{"", "", "", "Acme Widgets"}));
    EXPECT_EQ(Importer::contactValues({"", "", "Priya Raman", ""}), (QStringList{"", "", "Priya Raman", ""}));
    EXPECT_EQ(Importer::contactValues({"Chidi", "", "Dr. Chidi", "Okafor Studio"}),
              (QStringList{"Chidi", "", "Chidi", "Okafor Studio"}));
}

TEST_F(ContextVocabularyImporterTest, ContactsComeFromChosenFilesAndAddressBookFolders) {
    const QString vdir = path(QStringLiteral("addressbook"));
    QDir().mkpath(vdir + QStringLiteral("/nested"));
    ASSERT_TRUE(QFile::copy(fixture("vdir-item-v4.vcf"), vdir + QStringLiteral("/nested/4fbe8971.vcf")));
    // A hidden file in an address book folder is passed over: the names it holds are missing from
    // the expected list.
    ASSERT_TRUE(QFile::copy(fixture("phone-export-v21.vcf"), vdir + QStringLiteral("/.phone.vcf")));
    // It starts like a vCard, but its name lacks the ending, so it is not read and "Not A Card"
    // gives no term.
    ASSERT_TRUE(StoreFile::writeAtomically(vdir + QStringLiteral("/displayname"), "BEGIN:VCARD\nFN:Not A Card\n"));
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);

    // The last location does not exist. It is passed over without an error, unlike a file that
    // exists and cannot be read.
    const int gained = Importer::importContacts(
        {fixture("address-book-v3.vcf"), vdir, path(QStringLiteral("not-there.vcf"))}, store());
    // Several files, but one change of the vocabulary and so one notice.
    EXPECT_EQ(posts.count(), 1);
    // "Ana" alone is not among the terms, though "Ana Lindqvist" and "Lindqvist" are. The commas
    // and semicolons inside the organisation names belong to them and do not split them.
    const QStringList expected{"Ana Lindqvist",
                               "Chidi",
                               "Chidi Okafor",
                               "Halvorsen & Kettleby, Solicitors",
                               "Lindqvist",
                               "Northwind Traders; Research",
                               "O'Shaughnessy-Whitfield",
                               "Okafor",
                               "Okafor Studio",
                               "Priya Raman",
                               "Siobhán",
                               "Siobhán O'Shaughnessy-Whitfield"};
    EXPECT_EQ(values(), expected);
    EXPECT_EQ(gained, expected.size());
    for (const ContextTerm& term : store().terms()) {
        EXPECT_EQ(term.source, ContextTermSource::contacts);
        EXPECT_EQ(term.bundleIdentifier, std::nullopt);
    }
    // The same contacts again bring nothing new.
    EXPECT_EQ(Importer::importContacts({fixture("address-book-v3.vcf"), vdir}, store()), 0);
    EXPECT_EQ(values(), expected);
}

TEST_F(ContextVocabularyImporterTest, AContactsImportThatCannotReadEverythingAddsNothing) {
    store().add({QStringLiteral("Existing Term")}, ContextTermSource::manual, std::nullopt);
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);
    const struct {
        QStringList locations;
        QString message;
    } cases[] = {
        {{fixture("address-book-v3.vcf"), unreadableFile(dir_)}, Importer::contactsAccessMessage},
        {{fixture("address-book-v3.vcf"), fixture("calendar.ics")},
         QStringLiteral("“calendar.ics” is not a vCard file.")},
    };
    for (const auto& c : cases) {
        try {
            Importer::importContacts(c.locations, store());
            ADD_FAILURE() << "no error for " << c.locations.join(", ").toStdString();
        } catch (const TavoError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_EQ(values(), QStringList{"Existing Term"});
    EXPECT_EQ(posts.count(), 0);
}

TEST_F(ContextVocabularyImporterTest, AnImportThatCannotBeSavedSaysWhyAndKeepsTheVocabulary) {
    for (const bool full : {true, false}) {
        const char* what = full ? "full disk" : "read-only folder";
        test::SmallDisk disk;
        // Skips the whole test, since without a disk of its own it could neither fill one nor make
        // one read-only.
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString file = disk.path() + QStringLiteral("/context-vocabulary.json");
        // No value means that the term was saved. The file has to hold it before the disk is made
        // to fail.
        ASSERT_EQ(ContextVocabularyStore(file).add({QStringLiteral("Existing Term")}, ContextTermSource::manual,
                                                   std::nullopt),
                  std::nullopt);
        const QByteArray saved = test::fileContents(file);
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        // A new store on the same file, so it starts with the term that was saved above.
        ContextVocabularyStore terms(file);
        test::NotificationCounter posts(Notification::contextVocabularyDidChange);
        try {
            Importer::importContacts({fixture("address-book-v3.vcf")}, terms);
            ADD_FAILURE() << "no error on a " << what;
        } catch (const TavoError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Tavo could not save the imported terms (")))
                << what << ": " << error.message().toStdString();
        }
        // The failed import must leave no trace in memory either, or the page would show terms
        // that are gone after a restart.
        ASSERT_EQ(terms.terms().size(), 1u) << what;
        EXPECT_EQ(terms.terms()[0].value, QStringLiteral("Existing Term")) << what;
        EXPECT_EQ(posts.count(), 0) << what;
        // The old file must be intact byte for byte, not cut short by the write that failed.
        EXPECT_EQ(test::fileContents(file), saved) << what;
    }
}

TEST_F(ContextVocabularyImporterTest, UpcomingEventsComeFromCalendarFiles) {
    // A fixed time, so the events of the fixture stay inside or outside the window whatever the
    // real date is.
    const QDateTime now(QDate(2024, 8, 1), QTime(0, 0), Qt::UTC);
    const QString calendars = path(QStringLiteral("calendars/office"));
    QDir().mkpath(calendars);
    // The file lies one folder below the location given to the import, and its ending is in
    // capitals; both must still be found.
    ASSERT_TRUE(QFile::copy(fixture("calendar.ics"), calendars + QStringLiteral("/export.ICS")));
    const int gained = Importer::importUpcomingCalendar(30, {path(QStringLiteral("calendars"))}, store(), now);
    // Only the events of the next 30 days, each title and named attendee once.
    const QStringList expected{"Okafor, Chidi", "Priya Raman", "Quarterly review with Halvorsen, Kettleby & Co",
                               "Team offsite in Tromsø", "Zephyrine standup"};
    EXPECT_EQ(values(), expected);
    EXPECT_EQ(gained, expected.size());
    for (const ContextTerm& term : store().terms())
        EXPECT_EQ(term.source, ContextTermSource::calendar);

    // A file of the wrong kind is named in the message, while one that cannot be read gets the
    // general access message.
    try {
        Importer::importUpcomingCalendar(30, {fixture("vdir-item-v4.vcf")}, store(), now);
        ADD_FAILURE() << "a vCard file is no calendar";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("“vdir-item-v4.vcf” is not an iCalendar file."));
    }
    try {
        Importer::importUpcomingCalendar(30, {unreadableFile(dir_)}, store(), now);
        ADD_FAILURE() << "an unreadable calendar";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), Importer::calendarAccessMessage);
    }
}

// A calendar whose rules take a while to walk is read on a worker thread: the window that
// asked keeps answering, and the terms arrive on the main thread.
// A quit must not wait for an import of many files: once stopped, the read goes no further.
TEST_F(ContextVocabularyImporterTest, AStoppedImportReadsNoFurtherFile) {
    const QString first = path(QStringLiteral("first.vcf"));
    ASSERT_TRUE(StoreFile::writeAtomically(first, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lindqvist\r\nEND:VCARD\r\n"));
    const QString second = path(QStringLiteral("second.vcf"));
    ASSERT_TRUE(StoreFile::writeAtomically(second, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Okonkwo\r\nEND:VCARD\r\n"));
    std::stop_source stop;
    // Requested before the read begins, so not even the first file may be returned, although both
    // are good.
    stop.request_stop();
    const VocabularySourceFiles sources({QStringLiteral("vcf")}, QStringLiteral("Contacts access was not granted."),
                                        100);
    EXPECT_TRUE(sources.read({first, second}, stop.get_token()).empty());
}

// What another program or a user left among the sources, a pipe or a link to a device, is passed
// over at once (a pipe would hold the import, and the quit after it, until someone wrote to it;
// a device would be read until memory ran out), chosen or found in a folder, and the rest is read.
TEST_F(ContextVocabularyImporterTest, PipesAndDevicesAmongTheSourcesArePassedOver) {
    for (const test::HostileFile kind : {test::HostileFile::fifo, test::HostileFile::linkToDevZero}) {
        for (const bool chosen : {true, false}) {
            SCOPED_TRACE(std::string(test::nameOf(kind)) + (chosen ? " chosen" : " in a folder"));
            const QString folder = test::makeScratchDir(QStringLiteral("hostile-sources"));
            const QString card = folder + QStringLiteral("/card.vcf");
            ASSERT_TRUE(StoreFile::writeAtomically(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Okonkwo\r\nEND:VCARD\r\n"));
            // It has the ending the import looks for, so its name does not rule it out; only the
            // kind of file can.
            const QString hostile = folder + QStringLiteral("/left.vcf");
            ASSERT_TRUE(test::putHostileFile(hostile, kind));
            const VocabularySourceFiles sources({QStringLiteral("vcf")},
                                                QStringLiteral("Contacts access was not granted."), 100);
            // Declared outside the timed call, so the result can be checked after it.
            std::vector<VocabularySourceFiles::File> files;
            test::finishesWithin(QStringLiteral("An import beside ") + QLatin1String(test::nameOf(kind)), [&] {
                files = sources.read(chosen ? QStringList{hostile, card} : QStringList{folder});
            });
            // No error either: unlike an ordinary file that cannot be read, a pipe or device does
            // not fail the import.
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0].path, card);
        }
    }
}

TEST_F(ContextVocabularyImporterTest, ImportsReadTheirFilesOffTheMainThread) {
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const QString calendar = path(QStringLiteral("hostile.ics"));
    // The first event repeats every second from 1970, two billion times, which would keep a caller
    // busy if the rule were walked on its thread. It gives no term, and the event after it in the
    // same file still counts.
    ASSERT_TRUE(StoreFile::writeAtomically(
        calendar, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                  "BEGIN:VEVENT\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000\r\n"
                  "SUMMARY:Ticker\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nDTSTART:20260305T100000Z\r\nSUMMARY:Budget review\r\nEND:VEVENT\r\n"
                  "END:VCALENDAR\r\n"));
    QObject page;
    std::optional<std::variant<int, TavoError>> result;
    const auto done = [&](std::variant<int, TavoError> r) {
        EXPECT_TRUE(isMainThread());
        result = std::move(r);
    };
    imports().upcomingCalendar(&page, done, 30, {calendar}, now);
    // The answer is delivered on this thread, so it cannot arrive before the thread starts to
    // wait.
    EXPECT_FALSE(result.has_value()); // not read on the caller's thread
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<int>(*result));
    EXPECT_EQ(std::get<int>(*result), 1);
    EXPECT_EQ(values(), QStringList{"Budget review"});

    // Errors come back the same way, and nothing is added.
    result.reset();
    imports().contacts(&page, done, {calendar});
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<TavoError>(*result));
    EXPECT_EQ(std::get<TavoError>(*result).message(), QStringLiteral("“hostile.ics” is not a vCard file."));
    result.reset();
    imports().contacts(&page, done, {fixture("address-book-v3.vcf")});
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<int>(*result)) << std::get<TavoError>(*result).what();
    EXPECT_GT(std::get<int>(*result), 0);
}

TEST_F(ContextVocabularyImporterTest, TheDesktopsLocalStoresAreFound) {
    const DesktopData desktop;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/contacts")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/evolution/calendar/system")));
    EXPECT_TRUE(Importer::defaultContactLocations().contains(data + QStringLiteral("/contacts")));
    // Only folders that exist are listed: "evolution" is there, but it has no address book.
    EXPECT_FALSE(Importer::defaultContactLocations().contains(data + QStringLiteral("/evolution/addressbook")));
    EXPECT_TRUE(Importer::defaultCalendarLocations().contains(data + QStringLiteral("/evolution/calendar")));
}

// GNOME keeps each address book as an SQLite file with one vCard per row. It is read on a
// worker thread, row by row (a damaged row costs that row alone), and left exactly as it was.
TEST_F(ContextVocabularyImporterTest, AGnomeAddressBookIsReadRowByRowAndLeftUntouched) {
    const DesktopData desktop;
    const QString book = desktop.path(QStringLiteral("evolution/addressbook/system/contacts.db"));
    // The names are empty and the formatted name equals the organisation, so the card gives one
    // term. The part after the semicolon, "Logistics", is a unit of the organisation and gives
    // none.
    const QString orgOnly = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:org\r\nFN:Fjordline Freight\r\n"
                                           "N:;;;;\r\nORG:Fjordline Freight;Logistics\r\nEND:VCARD");
    test::writeEvolutionAddressBook(
        book, {test::evolutionCard(QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("Lindqvist")),
               // Cut off before its end: read alone, it must not swallow the card after it.
               QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brokenrow;Halfcard;;;\r\nFN:Halfcard Brokenrow"),
               test::evolutionCard(QStringLiteral("priya"), QStringLiteral("Priya"), QStringLiteral("Raman"),
                                   QStringLiteral("Northwind Traders")),
               QVariant(), QByteArray("\x00\xff\xfe garbage \x80\x81", 14), orgOnly});
    // The newest contact is still in the service's log: it counts, and the log stays the service's.
    test::addPendingEvolutionCards(book, {test::evolutionCard(QStringLiteral("siobhan"), QStringLiteral("Siobhán"),
                                                              QStringLiteral("O'Shaughnessy-Whitfield"))});
    // SQLite's write-ahead log. Merging it into the book would change both files, which the
    // digests below would show.
    const QString log = book + QStringLiteral("-wal");
    // Taken after the pending card was added, so they describe the files exactly as the import
    // finds them.
    const QByteArray before = digest(book);
    const QByteArray logBefore = digest(log);
    // An unreadable file gives an empty digest, which would make the comparisons at the end pass
    // for nothing.
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(logBefore.isEmpty());
    const QDateTime modified = QFileInfo(book).lastModified();
    EXPECT_TRUE(Importer::defaultContactLocations().contains(desktop.path(QStringLiteral("evolution/addressbook"))));

    QObject page;
    std::optional<std::variant<int, TavoError>> result;
    imports().contacts(
        &page,
        [&](std::variant<int, TavoError> r) {
            EXPECT_TRUE(isMainThread());
            result = std::move(r);
        },
        Importer::defaultContactLocations());
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<int>(*result)) << std::get<TavoError>(*result).what();
    // "Siobhán" is here only if the log was read along with the book. Nothing comes from the row
    // that was cut off, the empty row or the garbage, while the cards that follow them are
    // complete.
    const QStringList expected{
        "Ana Lindqvist", "Fjordline Freight", "Lindqvist", "Northwind Traders", "O'Shaughnessy-Whitfield",
        "Priya",         "Priya Raman",       "Raman",     "Siobhán",           "Siobhán O'Shaughnessy-Whitfield"};
    EXPECT_EQ(values(), expected);
    EXPECT_EQ(std::get<int>(*result), expected.size());
    EXPECT_EQ(digest(book), before);
    EXPECT_EQ(QFileInfo(book).lastModified(), modified);
    EXPECT_EQ(digest(log), logBefore);
}

// KDE's personal address book (one vCard per contact), a single-file address book and its
// personal calendar, where KDE's contact and calendar resources keep them by default.
TEST_F(ContextVocabularyImporterTest, KdesAddressBooksAndCalendarsAreRead) {
    const DesktopData desktop;
    QDir().mkpath(desktop.path(QStringLiteral("contacts/3")));
    ASSERT_TRUE(QFile::copy(fixture("vdir-item-v4.vcf"), desktop.path(QStringLiteral("contacts/3/1712.vcf"))));
    QDir().mkpath(desktop.path(QStringLiteral("kaddressbook")));
    ASSERT_TRUE(QFile::copy(fixture("address-book-v3.vcf"), desktop.path(QStringLiteral("kaddressbook/contact.vcf"))));
    // The same two fixtures gave the same twelve terms when they were passed to the import
    // directly.
    EXPECT_EQ(Importer::importContacts(Importer::defaultContactLocations(), store()), 12);
    EXPECT_TRUE(values().contains(QStringLiteral("Siobhán O'Shaughnessy-Whitfield"))); // from the folder
    EXPECT_TRUE(values().contains(QStringLiteral("Ana Lindqvist")));                   // from the file

    QDir().mkpath(desktop.path(QStringLiteral("apps/korganizer")));
    ASSERT_TRUE(QFile::copy(fixture("calendar.ics"), desktop.path(QStringLiteral("apps/korganizer/std.ics"))));
    const QDateTime now(QDate(2024, 8, 1), QTime(0, 0), Qt::UTC);
    // Five values, one of them ("Priya Raman") already known from the contacts.
    EXPECT_EQ(Importer::importUpcomingCalendar(30, Importer::defaultCalendarLocations(), store(), now), 4);
    EXPECT_TRUE(values().contains(QStringLiteral("Zephyrine standup")));
}

// Address books and calendars that KDE's resources were set up to keep elsewhere are found through
// the resources' settings files; a new, empty single-file address book is passed over quietly.
TEST_F(ContextVocabularyImporterTest, KdeResourcesKeptElsewhereAreFoundThroughTheirSettings) {
    const DesktopData desktop;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Writes one resource's settings file under the name given, since resources are recognised by
    // the names of these files.
    const auto settings = [&](const char* name, const QByteArray& text) {
        ASSERT_TRUE(StoreFile::writeAtomically(config + QLatin1Char('/') + QLatin1String(name), text));
    };
    // The space in the folder's name is deliberate: the path stands in the settings without quotes
    // and must be read whole.
    const QString synced = path(QStringLiteral("Synced Contacts"));
    QDir().mkpath(synced + QStringLiteral("/2"));
    ASSERT_TRUE(QFile::copy(fixture("phone-export-v21.vcf"), synced + QStringLiteral("/2/a.vcf")));
    settings("akonadi_vcarddir_resource_0rc", "[General]\nReadOnly=false\nPath=" + QFile::encodeName(synced) + "\n");
    const QString empty = path(QStringLiteral("new-book.vcf"));
    ASSERT_TRUE(StoreFile::writeAtomically(empty, QByteArray()));
    settings("akonadi_vcard_resource_1rc", "[General]\nDisplayName=New\nPath=" + QFile::encodeName(empty) + "\n");
    // A Path outside the General group is not the resource's.
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    settings("akonadi_contacts_resource_2rc",
             "[Other]\nPath=" + QFile::encodeName(path(QStringLiteral("elsewhere"))) + "\n");

    QDir().mkpath(desktop.path(QStringLiteral("synced")));
    ASSERT_TRUE(QFile::copy(fixture("calendar.ics"), desktop.path(QStringLiteral("synced/office.ics"))));
    // The mark after the key says that the value holds a variable, here one that stands for the
    // user's data folder.
    settings("akonadi_ical_resource_0rc", "[General]\nPath[$e]=$QT_DATA_HOME/synced/office.ics\n");

    // Compared as whole lists: the empty book and the folder named outside the General group must
    // both be missing.
    EXPECT_EQ(Importer::defaultContactLocations(), QStringList{synced});
    EXPECT_EQ(Importer::defaultCalendarLocations(), QStringList{desktop.path(QStringLiteral("synced/office.ics"))});
    EXPECT_GT(Importer::importContacts(Importer::defaultContactLocations(), store()), 0);
    EXPECT_TRUE(values().contains(QStringLiteral("Björn Åström")));
    const QDateTime now(QDate(2024, 8, 1), QTime(0, 0), Qt::UTC);
    // All five values are new here, because the contacts imported before do not include "Priya
    // Raman".
    EXPECT_EQ(Importer::importUpcomingCalendar(30, Importer::defaultCalendarLocations(), store(), now), 5);
}

// With nothing to read, the import says so in words the page recognises, so that it can offer a
// file instead; a chosen file is read all the same.
TEST_F(ContextVocabularyImporterTest, WithNothingToReadTheImportSaysSo) {
    const DesktopData desktop;
    const QDateTime now(QDate(2024, 8, 1), QTime(0, 0), Qt::UTC);
    // Returns the message of the error, or a text that matches none of the expected messages when
    // the import succeeds.
    const auto contactsError = [&] {
        try {
            Importer::importContacts(Importer::defaultContactLocations(), store());
        } catch (const TavoError& error) {
            return error.message();
        }
        return QStringLiteral("no error");
    };
    const auto calendarError = [&] {
        try {
            Importer::importUpcomingCalendar(30, Importer::defaultCalendarLocations(), store(), now);
        } catch (const TavoError& error) {
            return error.message();
        }
        return QStringLiteral("no error");
    };
    // There is no source at all yet. This has a different message from a source that exists and is
    // empty, which follows below.
    EXPECT_EQ(contactsError(), Importer::noAddressBookMessage);
    EXPECT_EQ(calendarError(), Importer::noCalendarMessage);

    // The address book and calendar every GNOME user has, never used.
    test::writeEvolutionAddressBook(desktop.path(QStringLiteral("evolution/addressbook/system/contacts.db")), {});
    ASSERT_TRUE(
        StoreFile::writeAtomically(desktop.path(QStringLiteral("evolution/calendar/system/calendar.ics")),
                                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nEND:VCALENDAR\r\n"));
    EXPECT_EQ(contactsError(), Importer::noContactsMessage);
    EXPECT_EQ(calendarError(), Importer::noEventsMessage);
    for (const QString& message : {Importer::noAddressBookMessage, Importer::noContactsMessage,
                                   Importer::noCalendarMessage, Importer::noEventsMessage})
        EXPECT_TRUE(Importer::foundNothing(message));
    // A source that could not be read is not the same as one with nothing in it, so this message
    // must not count as finding nothing.
    EXPECT_FALSE(Importer::foundNothing(Importer::contactsAccessMessage));
    EXPECT_TRUE(store().terms().empty());

    // A calendar whose events all lie outside the window was found: it simply brings nothing.
    QDir().mkpath(desktop.path(QStringLiteral("evolution/calendar/office")));
    ASSERT_TRUE(
        QFile::copy(fixture("calendar.ics"), desktop.path(QStringLiteral("evolution/calendar/office/calendar.ics"))));
    // Returns 0 and does not throw. The unused calendar is still there beside it, and it does not
    // turn the result into an error.
    EXPECT_EQ(Importer::importUpcomingCalendar(30, Importer::defaultCalendarLocations(), store(),
                                               QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC)),
              0);

    const QString exported = path(QStringLiteral("Documents/friends.vcf"));
    QDir().mkpath(QFileInfo(exported).absolutePath());
    ASSERT_TRUE(QFile::copy(fixture("phone-export-v21.vcf"), exported));
    EXPECT_GT(Importer::importContacts({exported}, store()), 0);
}

// A damaged address book, one in a layout of its own, or one that another program holds locked
// is named in a sentence of its own; nothing is added from any address book then.
TEST_F(ContextVocabularyImporterTest, AnAddressBookThatCannotBeReadSaysWhyAndAddsNothing) {
    store().add({QStringLiteral("Existing Term")}, ContextTermSource::manual, std::nullopt);
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);
    const DesktopData desktop;
    QDir().mkpath(desktop.path(QStringLiteral("contacts")));
    // A good address book beside the bad one. Its names show whether a failed import adds
    // anything.
    ASSERT_TRUE(QFile::copy(fixture("address-book-v3.vcf"), desktop.path(QStringLiteral("contacts/all.vcf"))));
    const QString book = desktop.path(QStringLiteral("evolution/addressbook/1712-work/contacts.db"));
    const QString card = test::evolutionCard(QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("Lindqvist"));

    // Runs one import over the default locations and checks the message. The vocabulary is checked
    // each time, also when no error came.
    const auto expectError = [&](const QString& message, const char* what) {
        try {
            Importer::importContacts(Importer::defaultContactLocations(), store());
            ADD_FAILURE() << "no error for " << what;
        } catch (const TavoError& error) {
            EXPECT_EQ(error.message(), message) << what;
        }
        EXPECT_EQ(values(), QStringList{"Existing Term"}) << what;
    };
    const QString damaged = QStringLiteral("The address book %1 is damaged and could not be read.").arg(book);

    QDir().mkpath(QFileInfo(book).absolutePath());
    // Large enough to be a database, but without the header that SQLite expects.
    ASSERT_TRUE(StoreFile::writeAtomically(book, QByteArray(8192, 'x')));
    expectError(damaged, "not a database");

    // A real database cut short: its tables point at pages that are not there.
    QFile::remove(book);
    QVariantList many;
    // 400 cards with 300 letters of padding each, so that the table is spread over far more pages
    // than the three kept below.
    for (int i = 0; i < 400; ++i)
        many.append(test::evolutionCard(QStringLiteral("c%1").arg(i), QStringLiteral("Given%1").arg(i),
                                        QStringLiteral("Family%1").arg(i), QString(300, QLatin1Char('o'))));
    test::writeEvolutionAddressBook(book, many, false);
    QByteArray whole = test::fileContents(book);
    // Makes sure that the cut below really removes something.
    ASSERT_GT(whole.size(), 3 * 4096);
    whole.truncate(3 * 4096);
    ASSERT_TRUE(StoreFile::writeAtomically(book, whole));
    expectError(damaged, "cut short");

    QFile::remove(book);
    {
        // Each connection gets a name of its own, so it cannot replace one that is in use
        // elsewhere in the program.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(book);
            ASSERT_TRUE(db.open());
            // A sound database, but its only table has other columns than the import looks for.
            // That is reported as an unknown form and not as damage.
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE people (uid TEXT, card TEXT)"));
            db.close();
        }
        // Called after the inner block, because Qt wants no QSqlDatabase object to be left on a
        // connection that is removed.
        QSqlDatabase::removeDatabase(name);
    }
    expectError(QStringLiteral("The address book %1 is in a form Tavo cannot read.").arg(book), "no vcard column");

    // Another program is writing to it and holds it.
    QFile::remove(book);
    test::writeEvolutionAddressBook(book, {card}, false);
    const QString writer = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        db.setDatabaseName(book);
        ASSERT_TRUE(db.open());
        QSqlQuery hold(db);
        // The exclusive transaction keeps the import from reading the book until the ROLLBACK
        // below.
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        expectError(
            QStringLiteral("The address book %1 is in use by another program. Try again in a moment.").arg(book),
            "locked");
        hold.exec(QStringLiteral("ROLLBACK"));
        // Ends the query before its connection is closed.
        hold.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(writer);
    // Once the other program is done, the same book is read.
    EXPECT_GT(Importer::importContacts(Importer::defaultContactLocations(), store()), 0);
    EXPECT_TRUE(values().contains(QStringLiteral("Ana Lindqvist")));
    // The four failed imports posted nothing; the one notice comes from the import that succeeded.
    EXPECT_EQ(posts.count(), 1);
}

} // namespace
