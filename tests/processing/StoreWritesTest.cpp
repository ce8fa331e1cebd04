// The stores' writes happen off the main thread: a disk that takes its time to sync a file (a USB
// stick, a network home, a page cache being written back) never freezes the window. The test
// binary stands in for the disk's sync (fsync) and notes which thread asked for it.
#include "StoreTestSupport.h"

#include "core/AppPaths.h"
#include "core/ProcessEnd.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/FootprintsStore.h"
#include "processing/TranscriptionHistoryStore.h"
#include "processing/VoiceSnippetStore.h"
#include "support/DiskSyncs.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A disk that fails one sync: the first sync of a file whose name starts with the prefix it was
// set to waits until the test lets it go, then fails as a device error would.
class FailingSync {
public:
    void set(const QString& filePrefix) {
        std::lock_guard lock(mutex_);
        prefix_ = filePrefix;
        caught_ = false;
        letGo_ = false;
    }
    // Whether a sync ran into it in time.
    bool waitUntilCaught() {
        return tavo::test::waitUntil([&] {
            std::lock_guard lock(mutex_);
            return caught_;
        });
    }
    void letGo() {
        {
            std::lock_guard lock(mutex_);
            letGo_ = true;
        }
        released_.notify_all();
    }
    // On the syncing thread: whether this sync fails, after the test let it go.
    bool catches(const QString& path) {
        std::unique_lock lock(mutex_);
        if (prefix_.isEmpty() || !QFileInfo(path).fileName().startsWith(prefix_)) return false;
        prefix_.clear();
        caught_ = true;
        released_.wait(lock, [&] { return letGo_; });
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    QString prefix_;
    bool caught_ = false;
    bool letGo_ = false;
};
FailingSync& failingSync() {
    static FailingSync trap;
    return trap;
}

// A slow disk: while it is set, every sync takes a good while.
std::atomic<bool>& slowDisk() {
    static std::atomic<bool> slow{false};
    return slow;
}

// The disk of this test, for every sync the code linked into it makes.
int syncOnThisDisk(const QString& path) {
    if (failingSync().catches(path)) return EIO;
    if (slowDisk()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}

} // namespace

using namespace tavo;

namespace {

class StoreWritesTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        test::setDiskStandIn(&syncOnThisDisk);
        test::forgetDiskSyncs();
    }
    // The syncs of files beside `store` (the file is written under a temporary name there).
    static std::vector<test::DiskSync> syncsOf(const QString& store) {
        const QString name = QFileInfo(store).fileName();
        std::vector<test::DiskSync> found;
        for (const test::DiskSync& sync : test::diskSyncs())
            if (QFileInfo(sync.path).fileName().startsWith(QLatin1Char('.') + name + QLatin1Char('.')))
                found.push_back(sync);
        return found;
    }
};

TEST_F(StoreWritesTest, ChangesMadeAsTheUserWorksAreSyncedOffTheMainThread) {
    struct Case {
        const char* what;
        QString file;
        // Makes the change on the main thread; returns once every write it caused is done.
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"a dictation counted in the usage statistics", path(QStringLiteral("footprints.json")),
         [](const QString& file) {
             FootprintsStore store(file, [] { return true; });
             ASSERT_TRUE(store.record(QStringLiteral("meet at noon"), 2, false));
             store.waitForPendingWrites();
         }},
        {"a correction learned from an edit", path(QStringLiteral("learning.json")),
         [](const QString& file) {
             CorrectionMemoryStore store(file);
             store.suggest(QStringLiteral("Kettle bee"), QStringLiteral("Kettleby"), std::nullopt);
             store.waitForPendingWrites();
         }},
        {"a review of the background check", ConfidenceReviewStore::defaultFileURL(),
         [](const QString&) {
             ConfidenceReview review;
             review.id = QUuid::createUuid();
             ConfidenceReviewStore::shared().insert(review);
             ConfidenceReviewStore::shared().waitForPendingWrites();
         }},
        {"an import into the vocabulary", path(QStringLiteral("context-vocabulary.json")),
         [](const QString& file) {
             ContextVocabularyStore store(file);
             std::optional<ContextVocabularyStore::Outcome> outcome;
             store.addLater({QStringLiteral("Kettleby"), QStringLiteral("Okonkwo")}, ContextTermSource::contacts,
                            std::nullopt, std::nullopt, [&](const auto& o) { outcome = o; });
             store.waitForPendingWrites();
             ASSERT_TRUE(outcome.has_value());
             EXPECT_EQ(outcome->gained, 2);
             store.removeLater(store.terms().front().id, [&](const auto& o) { outcome = o; });
             store.waitForPendingWrites();
             EXPECT_EQ(store.terms().size(), 1u);
         }},
        {"a dictionary entry added and removed on its page", path(QStringLiteral("dictionary.json")),
         [](const QString& file) {
             CustomDictionaryStore store(file);
             ASSERT_EQ(store.add(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes")), std::nullopt);
             ASSERT_EQ(store.add(QStringLiteral("post gres"), QStringLiteral("PostgreSQL")), std::nullopt);
             ASSERT_EQ(store.remove(store.entries().front().id), std::nullopt);
             EXPECT_EQ(CustomDictionaryStore(file).entries(), store.entries());
         }},
        {"a voice snippet saved, edited and removed on its page", path(QStringLiteral("snippets.json")),
         [](const QString& file) {
             VoiceSnippetStore store(file);
             ASSERT_EQ(store.add(QStringLiteral("sign off"), QStringLiteral("Best, Ana")), std::nullopt);
             ASSERT_EQ(store.add(QStringLiteral("my link"), QStringLiteral("https://example.org")), std::nullopt);
             ASSERT_EQ(store.update(store.snippets().front().id, QStringLiteral("my link"),
                                    QStringLiteral("https://example.org/meet")),
                       std::nullopt);
             ASSERT_EQ(store.remove(store.snippets().back().id), std::nullopt);
             EXPECT_EQ(VoiceSnippetStore(file).snippets(), store.snippets());
         }},
        {"a transcript kept in the history", path(QStringLiteral("history.json")),
         [](const QString& file) {
             TranscriptionHistoryStore store(file);
             TranscriptionRecord record;
             record.text = QStringLiteral("Meet at noon");
             store.add(record);
             store.waitForPendingWrites();
         }},
    };
    for (const Case& c : cases) {
        c.change(c.file);
        const std::vector<test::DiskSync> syncs = syncsOf(c.file);
        EXPECT_FALSE(syncs.empty()) << c.what;
        for (const test::DiskSync& sync : syncs)
            EXPECT_FALSE(sync.onMainThread) << c.what << ": " << sync.path.toStdString();
        EXPECT_TRUE(QFileInfo(c.file).isFile()) << c.what;
    }
}

// The queue keeps the order of the changes, and what is still queued is written when the store goes.
TEST_F(StoreWritesTest, QueuedChangesAreWrittenInOrderAndWhenTheStoreGoes) {
    const QString file = path(QStringLiteral("learning.json"));
    const std::pair<QString, QString> pairs[] = {{QStringLiteral("teh"), QStringLiteral("the")},
                                                 {QStringLiteral("recieve"), QStringLiteral("receive")},
                                                 {QStringLiteral("adress"), QStringLiteral("address")}};
    {
        CorrectionMemoryStore store(file);
        for (const auto& [heard, meant] : pairs)
            store.suggest(heard, meant, std::nullopt);
        // The user's own change is kept once written, after the suggestions queued before it;
        // nothing waits for it.
        std::optional<std::optional<QString>> removed;
        store.removeSuggestionLater(store.suggestions().back().id,
                                    [&](const std::optional<QString>& failure) { removed = failure; });
        EXPECT_EQ(store.suggestions().size(), 3u) << "kept before it was written";
        store.suggest(QStringLiteral("wierd"), QStringLiteral("weird"), std::nullopt);
        EXPECT_EQ(store.suggestions().size(), 4u);
        store.waitForPendingWrites();
        ASSERT_TRUE(removed.has_value()) << "answered";
        EXPECT_FALSE(removed->has_value()) << "without a failure";
        EXPECT_EQ(store.suggestions().size(), 3u);
        store.approveLater(store.suggestions().front(), false, {});
    }
    // The approval still queued when the store went is on disk.
    const CorrectionMemoryStore reopened(file);
    ASSERT_EQ(reopened.suggestions().size(), 2u);
    EXPECT_EQ(reopened.suggestions()[0].heard, QStringLiteral("adress"));
    EXPECT_EQ(reopened.suggestions()[1].heard, QStringLiteral("recieve"));
    ASSERT_EQ(reopened.corrections().size(), 1u);
    EXPECT_EQ(reopened.corrections()[0].heard, QStringLiteral("wierd"));

    const QString counts = path(QStringLiteral("footprints.json"));
    {
        FootprintsStore store(counts, [] { return true; });
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(store.record(QStringLiteral("two words"), 1, false));
    }
    EXPECT_EQ(FootprintsStore(counts).summary().dictations, 5);
}

// A change whose write failed while the next one was already queued: the next write carried it,
// so the store writes again and the file ends as the page shows, without it.
TEST_F(StoreWritesTest, AFailedChangeLeavesNoTraceOnDiskWhenTheNextWriteSucceeds) {
    const QString file = path(QStringLiteral("dictionary.json"));
    CustomDictionaryStore store(file);
    FailingSync& trap = failingSync();
    trap.set(QStringLiteral(".dictionary.json."));
    std::vector<std::optional<QString>> answers;
    const auto answer = [&](const std::optional<QString>& failure) { answers.push_back(failure); };
    store.addLater(QStringLiteral("cube ernetes"), QStringLiteral("Kubernetes"), answer);
    ASSERT_TRUE(trap.waitUntilCaught());
    // The first write is on the disk, not yet failed: the second is queued behind it.
    store.addLater(QStringLiteral("post gres"), QStringLiteral("PostgreSQL"), answer);
    trap.letGo();
    store.waitForPendingWrites();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].has_value()) << "the first write failed";
    EXPECT_FALSE(answers[1].has_value()) << "the second succeeded";
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].spoken, QStringLiteral("post gres"));
    EXPECT_EQ(CustomDictionaryStore(file).entries(), store.entries());
}

// The application ends without destructors (an engine pass let go of may still be running then):
// what the shared stores had still to write is on the disk once the process is gone, however
// slow the disk. The application object goes first, as it does in the program, so the writes
// still under way when it goes are answered to no one: the process must end all the same.
TEST(StoreWritesAtTheEndTest, WhatTheSharedStoresHoldIsWrittenWhenTheApplicationEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process that ends runs this test again: it takes the folder chosen by the one that checks.
    const char* const folderVariable = "TAVO_TEST_STORES_AT_THE_END";
    if (!qEnvironmentVariableIsSet(folderVariable))
        qputenv(folderVariable, QFile::encodeName(test::makeScratchDir(QStringLiteral("end"))));
    const QString data = qEnvironmentVariable(folderVariable);
    EXPECT_EXIT(
        {
            qputenv("XDG_DATA_HOME", QFile::encodeName(data));
            test::setDiskStandIn(&syncOnThisDisk);
            slowDisk() = true;
            TranscriptionRecord record;
            record.text = QStringLiteral("Meet at noon");
            TranscriptionHistoryStore::shared().add(record);
            CorrectionMemoryStore::shared().suggest(QStringLiteral("Kettle bee"), QStringLiteral("Kettleby"),
                                                    std::nullopt);
            ConfidenceReview review;
            review.id = QUuid::createUuid();
            review.primaryText = QStringLiteral("Send the Okonkwo file");
            ConfidenceReviewStore::shared().insert(review);
            // A process that does not end in a minute waits for something that will not come.
            ::alarm(60);
            // The object lives in the test's main, which this process never returns to.
            QCoreApplication::instance()->~QCoreApplication();
            ProcessEnd::endProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv(folderVariable);
    struct Case {
        const char* store;
        QString file;
        QByteArray change;
    };
    const Case cases[] = {
        {"history", QStringLiteral("history.json"), "Meet at noon"},
        {"learning", QStringLiteral("learning.json"), "Kettleby"},
        {"reviews", QStringLiteral("confidence-reviews.json"), "Send the Okonkwo file"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(test::fileContents(data + QStringLiteral("/Tavo/") + c.file).contains(c.change)) << c.store;
}

} // namespace

// The history's deletions take the same road: the record a failed deletion leaves on the page is
// still in the file once the next write, queued behind the failed one, has succeeded.
TEST_F(StoreWritesTest, AFailedDeletionFromTheHistoryStaysInTheFileWhenTheNextWriteSucceeds) {
    const QString file = path(QStringLiteral("history.json"));
    const auto record = [](const QString& text, int minutesAgo) {
        TranscriptionRecord made;
        made.id = QUuid::createUuid();
        made.text = text;
        made.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        return made;
    };
    {
        TranscriptionHistoryStore earlier(file);
        earlier.add(record(QStringLiteral("kept"), 2));
        earlier.add(record(QStringLiteral("to delete"), 1));
    }
    TranscriptionHistoryStore store(file);
    ASSERT_EQ(store.records().size(), 2u);
    const QUuid doomed = store.records().front().id;
    FailingSync& trap = failingSync();
    trap.set(QStringLiteral(".history.json."));
    std::vector<std::optional<QString>> told;
    store.remove(doomed, [&](const auto& failure) { told.push_back(failure); });
    ASSERT_TRUE(trap.waitUntilCaught());
    // The deletion is on the disk, not yet failed: a dictation's record is queued behind it.
    store.add(record(QStringLiteral("dictated meanwhile"), 0));
    trap.letGo();
    store.waitForPendingWrites();

    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].has_value()) << "the deletion failed";
    QStringList shown;
    for (const TranscriptionRecord& kept : store.records())
        shown << kept.text;
    EXPECT_EQ(shown, (QStringList{"dictated meanwhile", "to delete", "kept"}));
    QStringList onDisk;
    const TranscriptionHistoryStore reopened(file);
    for (const TranscriptionRecord& kept : reopened.records())
        onDisk << kept.text;
    EXPECT_EQ(onDisk, shown);
}
