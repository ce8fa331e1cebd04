// What every personal store shares: its default file, whole compact JSON, and a file it
// cannot read that survives the next save.
#include "StoreTestSupport.h"

#include "core/AppPaths.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "support/UserNotices.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#include <sys/stat.h>

using namespace tavo;

namespace {

// Describes a store by what the shared tests need from it, so that one loop can run the same
// checks on stores with unrelated types. The count and change functions open their own store and
// close it before they return. A count after a change is therefore read from the file, not from
// memory left over from the change.
struct StoreKind {
    const char* fileName;
    std::function<QString()> defaultFile;
    // Opens a store on the file; answers how many records it holds.
    std::function<std::size_t(const QString&)> count;
    // Opens a store on the file and makes one change.
    std::function<void(const QString&)> change;
    // A file of the store that holds nothing.
    QByteArray emptyFile = "[]";
};

// The table is built on first use and then shared. A store added here is covered by every loop
// over the table, but the failed-save test also needs to know whether it reports by notice or
// through its page.
const std::vector<StoreKind>& storeKinds() {
    static const std::vector<StoreKind> kinds{
        {"dictionary.json", CustomDictionaryStore::defaultFileURL,
         [](const QString& p) { return CustomDictionaryStore(p).entries().size(); },
         [](const QString& p) { (void)CustomDictionaryStore(p).add(QStringLiteral("kiwi"), QStringLiteral("Kiwi")); }},
        {"snippets.json", VoiceSnippetStore::defaultFileURL,
         [](const QString& p) { return VoiceSnippetStore(p).snippets().size(); },
         [](const QString& p) {
             (void)VoiceSnippetStore(p).add(QStringLiteral("sign off"), QStringLiteral("Best, Ana"));
         }},
        {"learning.json", CorrectionMemoryStore::defaultFileURL,
         [](const QString& p) {
             // Both lists live in the one file, so both count. The sample change makes a
             // suggestion and no correction, and counting corrections alone would miss it.
             CorrectionMemoryStore store(p);
             return store.corrections().size() + store.suggestions().size();
         },
         [](const QString& p) {
             CorrectionMemoryStore(p).suggest(QStringLiteral("teh"), QStringLiteral("the"), std::nullopt);
         },
         R"({"corrections":[],"suggestions":[]})"},
        {"context-vocabulary.json", ContextVocabularyStore::defaultFileURL,
         [](const QString& p) { return ContextVocabularyStore(p).terms().size(); },
         [](const QString& p) {
             (void)ContextVocabularyStore(p).add({QStringLiteral("Kettleby")}, ContextTermSource::manual, std::nullopt);
         }},
        {"history.json", TranscriptionHistoryStore::defaultFileURL,
         [](const QString& p) { return TranscriptionHistoryStore(p).records().size(); },
         [](const QString& p) {
             TranscriptionRecord record;
             record.text = QStringLiteral("Meet at noon");
             TranscriptionHistoryStore(p).add(record);
         }},
        {"footprints.json", FootprintsStore::defaultFileURL,
         [](const QString& p) { return static_cast<std::size_t>(FootprintsStore(p).days().size()); },
         [](const QString& p) {
             // The switch is forced on here, since with the default one the setting decides and
             // the change might record nothing. Counting days needs no switch, because reading
             // does not depend on it.
             FootprintsStore(p, [] { return true; }).record(QStringLiteral("two words"), 1, false);
         },
         "{}"},
    };
    return kinds;
}

class StoreFilesTest : public test::StoreTest {};

TEST_F(StoreFilesTest, DefaultFilesLiveInTheApplicationSupportFolder) {
    for (const StoreKind& kind : storeKinds()) {
        EXPECT_EQ(kind.defaultFile(),
                  AppPaths::applicationSupportDirectory() + QLatin1Char('/') + QString::fromLatin1(kind.fileName));
        // The folder has to exist as well, not just be named in the path, so that a first save has
        // somewhere to go.
        EXPECT_TRUE(QFileInfo(QFileInfo(kind.defaultFile()).absolutePath()).isDir());
    }
}

TEST_F(StoreFilesTest, ChangesAreSavedWholeCompactAndPrivate) {
    for (const StoreKind& kind : storeKinds()) {
        const QString file = path(QString::fromLatin1(kind.fileName));
        // Nothing is on disk yet: a missing file is an ordinary empty store, not an error.
        EXPECT_EQ(kind.count(file), 0u) << kind.fileName;
        // The store is closed when this returns, and the file is read without further waiting. A
        // store that saves on a queue must therefore finish its writes before it is gone.
        kind.change(file);
        EXPECT_EQ(kind.count(file), 1u) << kind.fileName;
        const QByteArray bytes = test::fileContents(file);
        // Qt's indented JSON has line breaks and a space after the colon. None of the sample
        // values contains either, so finding one would mean the file was not written in compact
        // form.
        EXPECT_FALSE(bytes.contains('\n')) << kind.fileName;
        EXPECT_FALSE(bytes.contains(": ")) << kind.fileName;
        // Masks out all but the read permissions of the group and of others, and expects nothing
        // to be left.
        EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
    // One file for each store and nothing more, so no temporary file is left behind by a save.
    EXPECT_EQ(filesInFolder().size(), storeKinds().size());
}

TEST_F(StoreFilesTest, FileThatCannotBeDecodedIsKeptAsideAndToldWhenTheStoreOpens) {
    // Every text has to be rejected by every store, some for a different reason in each. The
    // record with the bad identifier carries the fields of several stores at once, so for those it
    // fails on the identifier and not on a missing field. The object with "corrections" alone is
    // nearly right for the learning store but lacks its second list. An empty file counts as
    // damaged too, unlike a missing one.
    const char* corruptContents[] = {
        "{ not json",
        "",
        R"({"unexpected":"shape"})",
        R"([{"id":"not-a-uuid","spoken":"a","replacement":"b","trigger":"a","template":"b","value":"Kettleby",
            "source":"manual","createdAt":0}])",
        R"({"corrections":[]})",
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","value":"Kettleby","source":"unknown","createdAt":0}])",
    };
    QStringList notices;
    // Collects into the list above for as long as it lives, so the list is cleared for each
    // combination below.
    const test::UserNotices heard(notices);
    for (const StoreKind& kind : storeKinds()) {
        for (const char* corrupt : corruptContents) {
            notices.clear();
            // A new folder for each combination keeps the files set aside by earlier rounds out of
            // the listing.
            const QString dir = test::makeScratchDir(QStringLiteral("corrupt"));
            const QString file = dir + QLatin1Char('/') + QString::fromLatin1(kind.fileName);
            ASSERT_TRUE(StoreFile::writeAtomically(file, corrupt));
            EXPECT_EQ(kind.count(file), 0u) << kind.fileName << ": " << corrupt;
            // Opening the store is enough: the user hears at once, not when they next change it.
            const QStringList aside =
                QDir(dir).entryList({QString::fromLatin1(kind.fileName) + QStringLiteral(".corrupt-*")}, QDir::Files);
            ASSERT_EQ(aside.size(), 1) << kind.fileName << ": " << corrupt;
            // The damaged content is kept byte for byte, so whatever can be recovered from it is
            // still there.
            EXPECT_EQ(test::fileContents(dir + QLatin1Char('/') + aside.first()), QByteArray(corrupt));
            ASSERT_TRUE(test::waitUntil([&] { return !notices.isEmpty(); }, std::chrono::seconds(2)))
                << kind.fileName << ": " << corrupt;
            // The damaged file has been moved away, so this opens as a missing file and saves
            // normally. It must neither send a second notice nor set anything else aside.
            kind.change(file);
            EXPECT_EQ(kind.count(file), 1u) << kind.fileName << ": " << corrupt;
            // Once, and the kept file is not replaced by the next save.
            test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
            ASSERT_EQ(notices.size(), 1) << kind.fileName << ": " << corrupt;
            EXPECT_TRUE(notices.first().contains(aside.first())) << notices.first().toStdString();
            EXPECT_EQ(QDir(dir).entryList({QString::fromLatin1(kind.fileName) + QStringLiteral(".corrupt-*")}), aside);
        }
    }
}

// What lies where a store belongs need not be a file: a pipe would block the open for ever, a
// device would be read without end. Each is set aside unread, like a damaged file, and told.
TEST_F(StoreFilesTest, WhatIsNoRegularFileIsKeptAsideUnreadAndTold) {
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"a pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a link to an endless device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"a link to a pipe",
         [](const QString& p) {
             // The pipe gets a name of its own beside the link. It does not match the ".corrupt-"
             // pattern, so the link is the one entry found after it is set aside.
             const QString pipe = p + QStringLiteral(".pipe");
             return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && QFile::link(pipe, p);
         }},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }},
        {"a file larger than any store",
         [](const QString& p) {
             QFile file(p);
             // Changing the size gives the file its length without writing that much data. One
             // byte over the limit is the smallest size that must be refused.
             return file.open(QIODevice::WriteOnly) && file.resize(StoreFile::maximumSize + 1);
         }},
    };
    QStringList notices;
    const test::UserNotices heard(notices);
    for (const Case& trouble : cases) {
        for (const StoreKind& kind : storeKinds()) {
            notices.clear();
            const QString dir = test::makeScratchDir(QStringLiteral("odd"));
            const QString file = dir + QLatin1Char('/') + QString::fromLatin1(kind.fileName);
            ASSERT_TRUE(trouble.make(file)) << trouble.what;
            EXPECT_EQ(kind.count(file), 0u) << kind.fileName << " as " << trouble.what;
            // A plain file filter would miss pipes and folders. AllEntries brings in the folders
            // and System the pipes and other special files.
            const QStringList aside =
                QDir(dir).entryList({QString::fromLatin1(kind.fileName) + QStringLiteral(".corrupt-*")},
                                    QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            EXPECT_EQ(aside.size(), 1) << kind.fileName << " as " << trouble.what;
            ASSERT_TRUE(test::waitUntil([&] { return !notices.isEmpty(); }, std::chrono::seconds(2)))
                << kind.fileName << " as " << trouble.what;
            EXPECT_TRUE(
                notices.first().startsWith(QStringLiteral("Tavo could not read ") + QString::fromLatin1(kind.fileName)))
                << notices.first().toStdString();
            // The store works on a new file.
            kind.change(file);
            // The name is free again once the odd entry has been renamed, so the change creates a
            // regular file that loads as usual.
            EXPECT_EQ(kind.count(file), 1u) << kind.fileName << " as " << trouble.what;
        }
    }
}

TEST_F(StoreFilesTest, ASaveThatCannotBeWrittenIsToldOnceAndLeavesTheFileAsItWas) {
    enum class Trouble { full, readOnly };
    QStringList notices;
    const test::UserNotices heard(notices);
    for (const Trouble trouble : {Trouble::full, Trouble::readOnly}) {
        for (const StoreKind& kind : storeKinds()) {
            const char* what = trouble == Trouble::full ? "full disk" : "read-only folder";
            // Each combination gets its own disk, because one that has been filled or made
            // read-only is of no use to the next store.
            test::SmallDisk disk;
            // Skipping returns from the whole test, so without a disk none of the remaining
            // combinations runs.
            if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
            const QString file = disk.path() + QLatin1Char('/') + QString::fromLatin1(kind.fileName);
            // A valid empty file is written while the disk still works. It opens without a
            // complaint and gives known bytes to compare with after the failed save.
            ASSERT_TRUE(StoreFile::writeAtomically(file, kind.emptyFile));
            ASSERT_EQ(kind.count(file), 0u) << kind.fileName;
            if (trouble == Trouble::full)
                disk.fill();
            else
                ASSERT_TRUE(disk.makeReadOnly());
            // Lets notices from the setup arrive before the list is cleared, so that what follows
            // comes from the failed change.
            test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
            notices.clear();
            kind.change(file);
            // The old content must still be whole. A save that wrote straight into the file would
            // have cut it short on the full disk.
            EXPECT_EQ(test::fileContents(file), kind.emptyFile) << kind.fileName << " on a " << what;
            // The dictionary, the snippets and the vocabulary change only from their pages (and
            // the imports the vocabulary page starts), which say why instead.
            if (QByteArrayView(kind.fileName) == "dictionary.json" ||
                QByteArrayView(kind.fileName) == "snippets.json" ||
                QByteArrayView(kind.fileName) == "context-vocabulary.json") {
                // Silence can be checked only after a late notice has had time to arrive.
                test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
                EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
                continue;
            }
            // The remaining stores change while the user is elsewhere, with no page to show the
            // error, so a notice has to carry it.
            ASSERT_TRUE(test::waitUntil([&] { return !notices.isEmpty(); }, std::chrono::seconds(2)))
                << kind.fileName << " on a " << what;
            test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
            EXPECT_EQ(notices.size(), 1) << kind.fileName << " on a " << what;
            EXPECT_TRUE(notices.first().startsWith(QStringLiteral("Tavo could not save ") +
                                                   QString::fromLatin1(kind.fileName) + QStringLiteral(" (")))
                << notices.first().toStdString();
        }
    }
}

TEST_F(StoreFilesTest, AStoreThatKeepsFailingToSaveIsToldOnce) {
    test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    // The disk is read-only before either store opens, so there is no file to load and the first
    // save fails like the later ones.
    ASSERT_TRUE(disk.makeReadOnly());
    QStringList notices;
    const test::UserNotices heard(notices);
    {
        CorrectionMemoryStore learning(disk.path() + QStringLiteral("/learning.json"));
        TranscriptionHistoryStore history(disk.path() + QStringLiteral("/history.json"));
        const std::pair<QString, QString> pairs[] = {{QStringLiteral("teh"), QStringLiteral("the")},
                                                     {QStringLiteral("recieve"), QStringLiteral("receive")},
                                                     {QStringLiteral("adress"), QStringLiteral("address")}};
        // Inside the loop the name heard means the misheard word and hides the listener of the
        // same name, which goes on collecting.
        for (const auto& [heard, meant] : pairs) {
            learning.suggest(heard, meant, std::nullopt);
            TranscriptionRecord record;
            record.text = meant;
            history.add(record);
        }
        history.waitForPendingWrites();
        // Nothing was saved, but this launch still has what was said.
        EXPECT_EQ(learning.suggestions().size(), 3u);
        EXPECT_EQ(history.records().size(), 3u);
    }
    // Six changes fail, three in each store, and two notices are expected: one from each store,
    // not one from each change. The extra wait after this gives a third the chance to appear.
    ASSERT_TRUE(test::waitUntil([&] { return notices.size() >= 2; }, std::chrono::seconds(2)));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(notices.size(), 2) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StoreFilesTest, RecordsUseCanonicalIdentifiersAndReferenceDates) {
    const QString file = path(QStringLiteral("learning.json"));
    // Taken before the suggestions are made, so their creation times can lie just a little after
    // it.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    CorrectionMemoryStore store(file);
    store.suggest(QStringLiteral("kettle bee"), QStringLiteral("Kettleby"), QStringLiteral("org.gnome.texteditor"));
    store.suggest(QStringLiteral("teh"), QStringLiteral("the"), std::nullopt);
    store.waitForPendingWrites();
    const QJsonObject payload = test::fileJson(file).object();
    EXPECT_EQ(payload.keys(), (QStringList{QStringLiteral("corrections"), QStringLiteral("suggestions")}));
    const QJsonArray suggestions = payload.value(QStringLiteral("suggestions")).toArray();
    ASSERT_EQ(suggestions.size(), 2);
    // The file keeps the order of the list, newest first, so index 0 is "teh" and index 1 is
    // "kettle bee".
    const QJsonObject newest = suggestions.at(0).toObject();
    // A suggestion without an application leaves the key out altogether; a null value would fail
    // this check.
    EXPECT_FALSE(newest.contains(QStringLiteral("bundleIdentifier")));
    const QString id = newest.value(QStringLiteral("id")).toString();
    EXPECT_EQ(id.size(), 36);
    // Thirty-six characters are 32 hexadecimal digits and four hyphens, without braces. Qt prints
    // identifiers in lower case, so the store has to raise them when it writes.
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id, store.suggestions().front().id.toString(QUuid::WithoutBraces).toUpper());
    const double seconds = newest.value(QStringLiteral("createdAt")).toDouble();
    // Subtracting 978307200 moves the Unix time to the start of 2001, from which the file counts.
    // The five seconds allow for a slow run and for the fraction dropped from the earlier time.
    EXPECT_NEAR(seconds, before.toSecsSinceEpoch() - 978307200.0, 5.0);
    EXPECT_EQ(suggestions.at(1).toObject().value(QStringLiteral("bundleIdentifier")).toString(),
              QStringLiteral("org.gnome.texteditor"));
    // Reopened, the records are equal field by field.
    CorrectionMemoryStore reopened(file);
    // Equality includes the creation time, so writing it as a number and reading it back must not
    // lose any of the precision held in memory.
    EXPECT_EQ(reopened.suggestions(), store.suggestions());
}

} // namespace
