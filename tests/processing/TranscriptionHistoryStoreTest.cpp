/*
 * Drives TranscriptionHistoryStore against a JSON file in the test's folder. Records reach it
 * through add, or as hand-written JSON already in the file when the store opens. Since additions
 * show in memory and are announced before the file is known to be written, a test calls
 * waitForPendingWrites before it looks at the file or opens a second store on it. Reading back
 * through that second store shows what really was saved. A NotificationCounter is created just
 * before the changes it is meant to count.
 */
#include "StoreTestSupport.h"

#include "processing/TranscriptionHistoryStore.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace tavo;

namespace {

// A whole second in UTC, so it survives the store's date format unchanged. Records made without a
// time of their own all share it, which leaves their order to the rule for equal times.
const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

TranscriptionRecord makeRecord(const QString& text, const QDateTime& createdAt = base,
                               std::optional<QString> context = QStringLiteral("Text Editor")) {
    TranscriptionRecord record;
    record.text = text;
    record.createdAt = createdAt;
    record.duration = 2.5;
    record.modelName = QStringLiteral("Parakeet English");
    record.context = std::move(context);
    return record;
}

// The number n serves as both id and text: 7 gives an id ending in 000000000007 and the text "t7".
// Each arg call fills the lowest marker still left, so the calls must stay in the order %1 to %4.
// No context key is written.
QString recordJson(int n, const QString& createdAt, const QString& source = QStringLiteral("dictation")) {
    return QStringLiteral(R"({"id":"00000000-0000-0000-0000-%1","createdAt":"%2","text":"t%3","duration":1,)"
                          R"("modelName":"m","source":"%4","processedLocally":true})")
        .arg(n, 12, 10, QLatin1Char('0'))
        .arg(createdAt)
        .arg(n)
        .arg(source);
}

class TranscriptionHistoryStoreTest : public test::StoreTest {
protected:
    QString file() const { return path(QStringLiteral("history.json")); }
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
    // failed write ends the helper rather than the calling test.
    void writeRecords(const QStringList& records) {
        ASSERT_TRUE(StoreFile::writeAtomically(file(), "[" + records.join(QLatin1Char(',')).toUtf8() + "]"));
    }
    static QStringList texts(const TranscriptionHistoryStore& store) {
        QStringList list;
        for (const TranscriptionRecord& record : store.records())
            list.append(record.text);
        return list;
    }
};

TEST_F(TranscriptionHistoryStoreTest, RecordsRoundTripWithIsoDatesAndOptionalContext) {
    TranscriptionHistoryStore store(file());
    test::NotificationCounter posts(Notification::historyDidChange);
    TranscriptionRecord meeting = makeRecord(QStringLiteral("Weekly sync"), base.addMSecs(750), std::nullopt);
    meeting.source = TranscriptionSource::meeting;
    store.add(makeRecord(QStringLiteral("First")));
    store.add(meeting);
    // Checked before the wait on purpose: additions are announced without waiting for the file.
    EXPECT_EQ(posts.count(), 2);

    store.waitForPendingWrites();
    const QJsonArray array = test::fileJson(file()).array();
    ASSERT_EQ(array.size(), 2);
    // The 750 ms put the meeting ahead of "First", even though the saved text no longer shows the
    // difference.
    const QJsonObject newest = array.at(0).toObject();
    EXPECT_EQ(newest.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2026-03-01T09:30:00Z"));
    EXPECT_EQ(newest.value(QStringLiteral("source")).toString(), QStringLiteral("meeting"));
    EXPECT_FALSE(newest.contains(QStringLiteral("context")));
    EXPECT_EQ(array.at(1).toObject().value(QStringLiteral("context")).toString(), QStringLiteral("Text Editor"));

    // Fractions of a second are lost; everything else reads back equal.
    TranscriptionHistoryStore reopened(file());
    // Both saved times are now equal, so the meeting stays in front only because loading keeps
    // file order for ties.
    ASSERT_EQ(reopened.records().size(), 2u);
    meeting.createdAt = base;
    EXPECT_EQ(reopened.records()[0], meeting);
    EXPECT_EQ(reopened.records()[1], store.records()[1]);
}

TEST_F(TranscriptionHistoryStoreTest, LoadingSortsNewestFirstAndKeepsFileOrderForEqualTimes) {
    // Times are compared as instants, not as text: 10:30 at +02:00 is 08:30 UTC, which makes t4
    // the oldest although its text sorts last. t1 and t3 tie and keep their file order.
    writeRecords({recordJson(1, "2026-03-01T09:30:00Z"), recordJson(2, "2026-03-01T09:31:00Z"),
                  recordJson(3, "2026-03-01T09:30:00Z"), recordJson(4, "2026-03-01T10:30:00+02:00")});
    TranscriptionHistoryStore store(file());
    EXPECT_EQ(texts(store), (QStringList{"t2", "t1", "t3", "t4"}));
}

TEST_F(TranscriptionHistoryStoreTest, AnyBadRecordOrDateFormGivesAnEmptyHistory) {
    const QString good = recordJson(1, "2026-03-01T09:30:00Z");
    // Each entry spoils one thing and is stored next to a good record, so an empty result shows
    // that one bad record discards the whole file. Removing processedLocally leaves a trailing
    // comma, which is cut as well; otherwise the JSON itself would be broken and the missing key
    // would go untested.
    const QString cases[] = {
        recordJson(2, "2026-03-01T09:30:00Z", QStringLiteral("voicemail")),
        recordJson(2, "2026-03-01"),          // a date without a time
        recordJson(2, "2026-03-01T09:30:00"), // a time without a zone
        recordJson(2, "800000000"),           // seconds, as other stores write them
        QString(recordJson(2, "2026-03-01T09:30:00Z"))
            .remove(QStringLiteral(R"("processedLocally":true)"))
            .replace(QStringLiteral(",}"), QStringLiteral("}")),
        QString(recordJson(2, "2026-03-01T09:30:00Z"))
            .replace(QStringLiteral(R"("duration":1)"), QStringLiteral(R"("duration":"1")")),
    };
    for (const QString& bad : cases) {
        writeRecords({good, bad});
        EXPECT_TRUE(TranscriptionHistoryStore(file()).records().empty()) << bad.toStdString();
    }
    // The counterpart to the refused forms: a fraction of a second is accepted.
    writeRecords({good, recordJson(2, "2026-03-01T09:30:00.250Z")});
    EXPECT_EQ(TranscriptionHistoryStore(file()).records().size(), 2u);
}

TEST_F(TranscriptionHistoryStoreTest, AdditionsKeepTheNewestThousand) {
    QStringList stored;
    // Each record is one second older than the one before, from t0 at base to t1199.
    for (int n = 0; n < 1200; ++n)
        stored.append(recordJson(n, base.addSecs(-n).toString(Qt::ISODate)));
    writeRecords(stored);
    TranscriptionHistoryStore store(file());
    ASSERT_EQ(store.records().size(), 1200u); // opening does not cut
    store.add(makeRecord(QStringLiteral("newest"), base.addSecs(60)));
    ASSERT_EQ(store.records().size(), 1000u);
    EXPECT_EQ(store.records().front().text, QStringLiteral("newest"));
    // The new record and t0 to t998 make up the 1,000; t999 to t1199 are cut.
    EXPECT_EQ(store.records().back().text, QStringLiteral("t998"));
    store.waitForPendingWrites();
    EXPECT_EQ(TranscriptionHistoryStore(file()).records().size(), 1000u);

    // The 1,001st addition to a full history drops exactly the oldest one.
    store.add(makeRecord(QStringLiteral("newer still"), base.addSecs(61)));
    EXPECT_EQ(store.records().size(), 1000u);
    EXPECT_EQ(store.records()[1].text, QStringLiteral("newest"));
    EXPECT_EQ(store.records().back().text, QStringLiteral("t997"));
}

TEST_F(TranscriptionHistoryStoreTest, RemoveAndClearSaveAndAnnounce) {
    TranscriptionHistoryStore store(file());
    store.add(makeRecord(QStringLiteral("one")));
    store.add(makeRecord(QStringLiteral("two")));
    // Created after both additions, so only the changes below are counted.
    test::NotificationCounter posts(Notification::historyDidChange);
    // A deletion is served, and announced, once the file no longer holds the record.
    store.remove(store.records().back().id);
    // Both records have the same time and the later addition stands in front, so back() was "one".
    // It is still listed here because its removal has not reached the file yet.
    EXPECT_EQ(texts(store), (QStringList{"two", "one"}));
    store.waitForPendingWrites();
    EXPECT_EQ(texts(store), QStringList{"two"});
    store.remove(QUuid::createUuid());
    store.waitForPendingWrites();
    // Two posts are expected although only one record went away; the other call named an id that
    // no record has.
    EXPECT_EQ(posts.count(), 2);
    store.clear();
    store.waitForPendingWrites();
    EXPECT_EQ(posts.count(), 3);
    // Clearing leaves a valid empty array behind, not a missing or empty file.
    EXPECT_EQ(test::fileContents(file()), QByteArray("[]"));
}

TEST_F(TranscriptionHistoryStoreTest, AFailedWriteKeepsTheChangeInMemoryAndStillAnnounces) {
    // A plain file takes the place of the parent folder, so nothing can be created below it and
    // the store's write has to fail.
    const QString blocker = path(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(StoreFile::writeAtomically(blocker, "x"));
    TranscriptionHistoryStore store(blocker + QStringLiteral("/history.json"));
    test::NotificationCounter posts(Notification::historyDidChange);
    store.add(makeRecord(QStringLiteral("kept in memory")));
    EXPECT_EQ(store.records().size(), 1u);
    EXPECT_EQ(posts.count(), 1);
}

TEST_F(TranscriptionHistoryStoreTest, ADurationJsonCannotHoldIsWrittenAsZero) {
    TranscriptionHistoryStore store(file());
    TranscriptionRecord record = makeRecord(QStringLiteral("odd"));
    // JSON has no way to write infinity. A duration of the wrong type makes loading give up the
    // whole history, as the quoted one above does, so a finite number must be written instead.
    record.duration = std::numeric_limits<double>::infinity();
    store.add(record);
    store.waitForPendingWrites();
    TranscriptionHistoryStore reopened(file());
    ASSERT_EQ(reopened.records().size(), 1u);
    EXPECT_EQ(reopened.records()[0].duration, 0.0);
}

} // namespace
