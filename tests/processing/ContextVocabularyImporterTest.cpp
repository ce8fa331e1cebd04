#include "StoreTestSupport.h"

#include "core/MainThread.h"
#include "core/TavoError.h"
#include "processing/ContextVocabularyImporter.h"
#include "processing/FolderWalk.h"

#include <QStandardPaths>

#include <unistd.h>

using namespace tavo;
namespace Importer = ContextVocabularyImporter;

namespace {

QString fixture(const char* name) {
    return test::sourcePath(QStringLiteral("tests/processing/fixtures/") + QLatin1String(name));
}

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A file that exists but cannot be read, also by root.
QString unreadableFile(const QString& folder) {
    if (getuid() == 0) return QStringLiteral("/proc/self/mem");
    const QString path = folder + QStringLiteral("/locked.vcf");
    touch(path);
    QFile::setPermissions(path, QFile::Permissions());
    return path;
}

class ContextVocabularyImporterTest : public test::StoreTest {
protected:
    ContextVocabularyStore& store() {
        if (!store_) store_ = std::make_unique<ContextVocabularyStore>(path(QStringLiteral("context-vocabulary.json")));
        return *store_;
    }
    QStringList values() {
        QStringList list;
        for (const ContextTerm& term : store().terms())
            list.append(term.value);
        return list;
    }

    std::unique_ptr<ContextVocabularyStore> store_;
};

TEST_F(ContextVocabularyImporterTest, AFolderWalkSkipsHiddenEntriesAndNeverFollowsLinks) {
    const QString root = path(QStringLiteral("walk"));
    touch(root + QStringLiteral("/src/main.cpp"));
    touch(root + QStringLiteral("/.git/config"));
    touch(root + QStringLiteral("/src/.cache/blob"));
    touch(root + QStringLiteral("/outside/secret.txt"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside"), root + QStringLiteral("/src/linked")));
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/src/loop")));
    QStringList seen;
    const qsizetype visited = FolderWalk(root + QStringLiteral("/src"), 100).forEach([&](const QFileInfo& entry) {
        seen.append(entry.fileName());
    });
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"linked", "loop", "main.cpp"}));
    EXPECT_EQ(visited, 3);

    // Each folder's contents come right after the folder; the cap counts every entry.
    QStringList order;
    FolderWalk(root, 100).forEach([&](const QFileInfo& entry) { order.append(entry.fileName()); });
    ASSERT_EQ(order.size(), 6);
    const qsizetype src = order.indexOf("src");
    QStringList inside = order.mid(src + 1, 3);
    inside.sort();
    EXPECT_EQ(inside, (QStringList{"linked", "loop", "main.cpp"}));
    EXPECT_EQ(order.indexOf("secret.txt"), order.indexOf("outside") + 1);
    EXPECT_EQ(FolderWalk(root, 2).forEach([](const QFileInfo&) {}), 2);
    EXPECT_FALSE(FolderWalk(root + QStringLiteral("/src/main.cpp"), 10).canList());
    EXPECT_FALSE(FolderWalk(root + QStringLiteral("/missing"), 10).canList());
}

TEST_F(ContextVocabularyImporterTest, ProjectNamesGiveTwoFormsEach) {
    const QString root = path(QStringLiteral("project"));
    touch(root + QStringLiteral("/quarterly_report-final.txt"));
    touch(root + QStringLiteral("/myVoiceApp/release-notes.md"));
    touch(root + QStringLiteral("/myVoiceApp/api/HTTPServer2Go.swift"));
    touch(root + QStringLiteral("/.hidden-notes.txt"));
    touch(root + QStringLiteral("/.secretProject/visibleInside.txt"));
    touch(root + QStringLiteral("/archive.tar.gz"));
    touch(root + QStringLiteral("/") + QString(81, u'x') + QStringLiteral(".txt"));
    touch(root + QStringLiteral("/") + QString(80, u'y') + QStringLiteral(".txt"));
    touch(path(QStringLiteral("elsewhere/farAwayName.txt")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), root + QStringLiteral("/shortcutFolder")));

    QStringList terms = Importer::projectTerms(root);
    terms.sort();
    QStringList expected{"HTTPServer2 Go",         "HTTPServer2Go",  "archive.tar",
                         "my Voice App",           "myVoiceApp",     "quarterly report final",
                         "quarterly_report-final", "release notes",  "release-notes",
                         "shortcut Folder",        "shortcutFolder", QString(80, u'y')};
    expected.sort();
    EXPECT_EQ(terms, expected);
    EXPECT_TRUE(Importer::projectTerms(path(QStringLiteral("no-such-folder"))).isEmpty());
}

TEST_F(ContextVocabularyImporterTest, AProjectScanStopsAfterTenThousandEntries) {
    const QString root = path(QStringLiteral("huge"));
    QDir().mkpath(root);
    for (int n = 0; n < 12000; ++n) {
        QFile file(root + QStringLiteral("/entry-%1").arg(n, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList terms = Importer::projectTerms(root);
    // Every name gives two distinct forms ("entry-00042" and "entry 00042").
    EXPECT_EQ(terms.size(), 2 * Importer::maximumProjectEntries);
}

TEST_F(ContextVocabularyImporterTest, AProjectImportAddsOnTheMainThreadAndCountsNewTerms) {
    const QString root = path(QStringLiteral("project"));
    touch(root + QStringLiteral("/myVoiceApp/main.cpp"));
    touch(root + QStringLiteral("/kettleby.txt"));
    store().add({QStringLiteral("KETTLEBY")}, ContextTermSource::manual, QStringLiteral("org.example.ide"));
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);
    QObject page;
    std::optional<int> gained;
    Importer::importProject(
        root, QStringLiteral("org.example.ide"), &page,
        [&](std::variant<int, TavoError> n) {
            EXPECT_TRUE(isMainThread());
            ASSERT_TRUE(std::holds_alternative<int>(n)) << std::get<TavoError>(n).message().toStdString();
            gained = std::get<int>(n);
        },
        store());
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
    Importer::importProject(
        path(QStringLiteral("missing")), std::nullopt, closed.get(), [&](auto) { called = true; }, store());
    closed.reset();
    ASSERT_TRUE(test::waitUntil([&] { return posts.count() == 2; }));
    EXPECT_FALSE(called);
}

TEST_F(ContextVocabularyImporterTest, ContactsGiveFourValuesEach) {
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
    ASSERT_TRUE(QFile::copy(fixture("phone-export-v21.vcf"), vdir + QStringLiteral("/.phone.vcf")));
    ASSERT_TRUE(StoreFile::writeAtomically(vdir + QStringLiteral("/displayname"), "BEGIN:VCARD\nFN:Not A Card\n"));
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);

    const int gained = Importer::importContacts(
        {fixture("address-book-v3.vcf"), vdir, path(QStringLiteral("not-there.vcf"))}, store());
    EXPECT_EQ(posts.count(), 1);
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
        if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
        const QString file = disk.path() + QStringLiteral("/context-vocabulary.json");
        ASSERT_EQ(ContextVocabularyStore(file).add({QStringLiteral("Existing Term")}, ContextTermSource::manual,
                                                   std::nullopt),
                  std::nullopt);
        const QByteArray saved = test::fileContents(file);
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        ContextVocabularyStore terms(file);
        test::NotificationCounter posts(Notification::contextVocabularyDidChange);
        try {
            Importer::importContacts({fixture("address-book-v3.vcf")}, terms);
            ADD_FAILURE() << "no error on a " << what;
        } catch (const TavoError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Tavo could not save the imported terms (")))
                << what << ": " << error.message().toStdString();
        }
        ASSERT_EQ(terms.terms().size(), 1u) << what;
        EXPECT_EQ(terms.terms()[0].value, QStringLiteral("Existing Term")) << what;
        EXPECT_EQ(posts.count(), 0) << what;
        EXPECT_EQ(test::fileContents(file), saved) << what;
    }
}

TEST_F(ContextVocabularyImporterTest, UpcomingEventsComeFromCalendarFiles) {
    const QDateTime now(QDate(2024, 8, 1), QTime(0, 0), Qt::UTC);
    const QString calendars = path(QStringLiteral("calendars/work"));
    QDir().mkpath(calendars);
    ASSERT_TRUE(QFile::copy(fixture("calendar.ics"), calendars + QStringLiteral("/export.ICS")));
    const int gained = Importer::importUpcomingCalendar(30, {path(QStringLiteral("calendars"))}, store(), now);
    // Only the events of the next 30 days, each title and named attendee once.
    const QStringList expected{"Okafor, Chidi", "Priya Raman", "Quarterly review with Halvorsen, Kettleby & Co",
                               "Team offsite in Tromsø", "Zephyrine standup"};
    EXPECT_EQ(values(), expected);
    EXPECT_EQ(gained, expected.size());
    for (const ContextTerm& term : store().terms())
        EXPECT_EQ(term.source, ContextTermSource::calendar);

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
TEST_F(ContextVocabularyImporterTest, ImportsReadTheirFilesOffTheMainThread) {
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const QString calendar = path(QStringLiteral("hostile.ics"));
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
    Importer::importUpcomingCalendarInBackground(&page, done, 30, {calendar}, store(), now);
    EXPECT_FALSE(result.has_value()); // not read on the caller's thread
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<int>(*result));
    EXPECT_EQ(std::get<int>(*result), 1);
    EXPECT_EQ(values(), QStringList{"Budget review"});

    // Errors come back the same way, and nothing is added.
    result.reset();
    Importer::importContactsInBackground(&page, done, {calendar}, store());
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<TavoError>(*result));
    EXPECT_EQ(std::get<TavoError>(*result).message(), QStringLiteral("“hostile.ics” is not a vCard file."));
    result.reset();
    Importer::importContactsInBackground(&page, done, {fixture("address-book-v3.vcf")}, store());
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<int>(*result));
    EXPECT_GT(std::get<int>(*result), 0);
}

TEST_F(ContextVocabularyImporterTest, TheDesktopsLocalStoresAreFound) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/contacts")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/evolution/calendar/system")));
    EXPECT_TRUE(Importer::defaultContactLocations().contains(data + QStringLiteral("/contacts")));
    EXPECT_FALSE(Importer::defaultContactLocations().contains(data + QStringLiteral("/evolution/addressbook")));
    EXPECT_TRUE(Importer::defaultCalendarLocations().contains(data + QStringLiteral("/evolution/calendar")));
}

} // namespace
