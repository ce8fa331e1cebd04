/*
 * Tests the store that keeps usage totals per local calendar day in footprints.json, without the
 * dictated text. A recorded dictation passes the switch and word checks, is added to its day in
 * memory, and is written on the store's own queue. Reading the file back therefore needs
 * waitForPendingWrites first, while summary() and days() answer at once from memory. The switch is
 * passed in as a function, which lets most tests turn recording on without touching the settings.
 */
#include "StoreTestSupport.h"

#include "processing/FootprintsStore.h"

#include <QCoreApplication>
#include <QJsonObject>

using namespace tavo;

namespace {

// Noon local time keeps every test day clear of midnight, whatever the machine's zone.
QDateTime localNoon(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::systemTimeZone());
}

class FootprintsStoreTest : public test::StoreTest {
protected:
    QString file() const { return path(QStringLiteral("footprints.json")); }
    FootprintsStore enabledStore() {
        return FootprintsStore(file(), [] { return true; });
    }
};

TEST_F(FootprintsStoreTest, WordsAreRunsOfLettersAndNumbers) {
    struct Case {
        const char* text;
        qint64 words;
    };
    // Whatever is not a letter, a number or a mark on a letter ends a word. "don't" gives "don"
    // and "t", and "9:30" gives two numbers, so "Room 101 at 9:30" has five words.
    const Case cases[] = {
        {"Send the report today.", 4},
        {"don't", 2},
        {"well-known", 2},
        {"Room 101 at 9:30", 5},
        {"  ...  !? -- ", 0},
        {"", 0},
        {"Caf\u00E9 cre\u0300me br\u00FBl\u00E9e", 3}, // accents, precomposed or combining, stay inside words
        {"\u6771\u4EAC\u3067\u4F1A\u3046", 1},         // a run of ideographs and kana is one word
        {"\u0661\u0662\u0663 \u00BD", 2},              // Arabic-Indic digits, a vulgar fraction
        {"smile \U0001F600 please", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FootprintsStore::wordCount(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST_F(FootprintsStoreTest, DayKeysFollowTheLocalCalendarDay) {
    // Half an hour before midnight UTC, so the zone decides the day. Berlin is two hours ahead in
    // August and already at 01:30 on the 2nd, while Los Angeles is seven hours behind, at 16:30 on
    // the 1st.
    const QDateTime instant(QDate(2024, 8, 1), QTime(23, 30), Qt::UTC);
    struct Case {
        QByteArray zone;
        const char* key;
    };
    const Case cases[] = {
        {"UTC", "2024-08-01"},
        {"Europe/Berlin", "2024-08-02"}, // already past midnight there
        {"America/Los_Angeles", "2024-08-01"},
        {"Pacific/Kiritimati", "2024-08-02"}, // UTC+14
        {"Pacific/Pago_Pago", "2024-08-01"},  // UTC-11
    };
    for (const Case& c : cases)
        EXPECT_EQ(FootprintsStore::dayKey(instant, QTimeZone(c.zone)), QLatin1String(c.key)) << c.zone.constData();
    // Years before 1000 are padded to four digits, which keeps the key's fixed shape.
    EXPECT_EQ(FootprintsStore::dayKey(QDateTime(QDate(987, 1, 2), QTime(12, 0), Qt::UTC), QTimeZone::utc()),
              QStringLiteral("0987-01-02"));
}

TEST_F(FootprintsStoreTest, RecordingNeedsTheSwitchAPublicDictationAndAWord) {
    bool enabled = false;
    // The switch is captured by reference, so changing the variable below takes effect in the
    // store that is already open.
    FootprintsStore store(file(), [&] { return enabled; });
    test::NotificationCounter posts(Notification::footprintsDidChange);
    EXPECT_FALSE(store.record(QStringLiteral("four words right here"), 3, false));
    enabled = true;
    // The switch is on now; the last argument alone makes the store refuse this one. The next call
    // is refused because its text holds no word.
    EXPECT_FALSE(store.record(QStringLiteral("four words right here"), 3, true));
    EXPECT_FALSE(store.record(QStringLiteral(" ... "), 3, false));
    EXPECT_EQ(store.summary(), FootprintsSummary{});
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_EQ(posts.count(), 0);

    // The default switch is the setting, read at every dictation.
    FootprintsStore shared(file());
    EXPECT_FALSE(shared.record(QStringLiteral("hello there"), 1, false));
    // Set after the store was built. The same object refused a moment ago and accepts now, so it
    // does not keep the value from its construction.
    UserDefaults::standard().set(SettingsKey::footprintsEnabled, true);
    EXPECT_TRUE(shared.record(QStringLiteral("hello there"), 1, false));
}

TEST_F(FootprintsStoreTest, DictationsAddUpPerDayAndKeepNoText) {
    FootprintsStore store = enabledStore();
    QObject* sender = nullptr;
    int posts = 0;
    QObject observer;
    NotificationCenter::shared().observe(Notification::footprintsDidChange, &observer, [&](QObject* object) {
        sender = object;
        ++posts;
    });
    EXPECT_TRUE(store.record(QStringLiteral("Meet the design team"), 6, false, localNoon(2024, 8, 1)));
    EXPECT_TRUE(store.record(QStringLiteral("Ship it today"), 4, false, localNoon(2024, 8, 1).addSecs(3600)));
    // Two dictations, 4 + 3 words, one active day and 6 + 4 seconds. The second call is an hour
    // later on the same day, so both share one key.
    EXPECT_EQ(store.summary(), (FootprintsSummary{2, 7, 1, 10.0}));
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(sender, &store);

    store.waitForPendingWrites();
    const QByteArray bytes = test::fileContents(file());
    EXPECT_FALSE(bytes.contains("design")) << bytes.constData();
    const QJsonObject days = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(days.keys(), QStringList{"2024-08-01"});
    EXPECT_EQ(days.value("2024-08-01").toObject().keys(), (QStringList{"dictations", "speakingSeconds", "words"}));

    // Another local day is a day of its own; a negative duration adds no time.
    EXPECT_TRUE(store.record(QStringLiteral("one more"), -5, false, localNoon(2024, 8, 2)));
    // A duration that is not a number is treated like a negative one: the dictation and its words
    // count, the time does not. The 2nd ends with two dictations, four words and no seconds.
    EXPECT_TRUE(store.record(QStringLiteral("and again"), std::nan(""), false, localNoon(2024, 8, 2)));
    EXPECT_EQ(store.summary(), (FootprintsSummary{4, 11, 2, 10.0}));
    store.waitForPendingWrites();
    FootprintsStore reopened(file(), [] { return true; });
    EXPECT_EQ(reopened.days(), store.days());
    EXPECT_EQ(reopened.days().value("2024-08-02"), (FootprintsStore::DayAggregate{2, 4, 0.0}));
}

TEST_F(FootprintsStoreTest, AFailedWriteIsToldOnceAndTheCountKeptForTheRun) {
    // A regular file stands where the path needs a folder, so no save under it can succeed,
    // whatever the user's permissions.
    const QString blocker = path(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(StoreFile::writeAtomically(blocker, "x"));
    QStringList notices;
    QObject observer;
    QObject::connect(&NotificationCenter::shared(), &NotificationCenter::userNotice, &observer,
                     [&](const QString& text) {
                         // Other notices may pass through the shared center; just those about this
                         // file are collected.
                         if (text.contains(QStringLiteral("footprints.json"))) notices << text;
                     });
    {
        FootprintsStore store(blocker + QStringLiteral("/footprints.json"), [] { return true; });
        // Written on the store's queue: the dictation does not wait to learn that it failed.
        EXPECT_TRUE(store.record(QStringLiteral("three little words"), 2, false));
        EXPECT_TRUE(store.record(QStringLiteral("and three more"), 2, false));
        store.waitForPendingWrites();
        // The totals in memory are kept although neither write reached the disk.
        EXPECT_EQ(store.summary().dictations, 2);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !notices.isEmpty(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(notices.first().startsWith(QStringLiteral("Tavo could not save footprints.json (")))
        << notices.first().toStdString();
    // Delivers whatever is still queued, so that a second notice would show up in the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(FootprintsStoreTest, TotalsThatCannotBeWrittenAreNotCounted) {
    // A day that existed goes back to its old totals; an infinite duration cannot be written.
    FootprintsStore good = enabledStore();
    ASSERT_TRUE(good.record(QStringLiteral("first words"), 2, false, localNoon(2024, 8, 1)));
    EXPECT_FALSE(
        good.record(QStringLiteral("second"), std::numeric_limits<double>::infinity(), false, localNoon(2024, 8, 1)));
    // The refused call leaves the day at its one dictation, two words and two seconds, not at a
    // half-applied sum.
    EXPECT_EQ(good.summary(), (FootprintsSummary{1, 2, 1, 2.0}));
    good.waitForPendingWrites();
    EXPECT_EQ(FootprintsStore(file()).summary(), good.summary());
}

TEST_F(FootprintsStoreTest, ResetErasesTheDaysAndTheFile) {
    FootprintsStore store = enabledStore();
    test::NotificationCounter posts(Notification::footprintsDidChange);
    EXPECT_TRUE(store.reset()); // also without a file
    ASSERT_TRUE(store.record(QStringLiteral("some words"), 2, false));
    // The save from the line before may still be waiting at this point. Reset has to deal with it,
    // or the file would come back after being deleted.
    EXPECT_TRUE(store.reset());
    EXPECT_EQ(store.summary(), FootprintsSummary{});
    EXPECT_FALSE(QFileInfo::exists(file()));
    // One post for the reset without a file, one for the record and one for the second reset.
    EXPECT_EQ(posts.count(), 3);

    // A file that cannot be deleted (here: a folder stands in its place) keeps the statistics.
    ASSERT_TRUE(store.record(QStringLiteral("some words"), 2, false));
    // The write must be finished before the file is swapped for a folder, or a late save could put
    // the file back.
    store.waitForPendingWrites();
    ASSERT_TRUE(QFile::remove(file()));
    // The inner folder keeps the outer one from being empty, so it cannot be removed as an empty
    // folder either.
    ASSERT_TRUE(QDir().mkpath(file() + QStringLiteral("/inside")));
    EXPECT_FALSE(store.reset());
    EXPECT_EQ(store.summary().dictations, 1);
    // The fourth post belongs to the record; the failed reset sends none.
    EXPECT_EQ(posts.count(), 4);
}

TEST_F(FootprintsStoreTest, AnIncompleteDayGivesAnEmptyStore) {
    // The second day lacks "speakingSeconds". One bad day discards the whole file, so the complete
    // first day is not counted either.
    ASSERT_TRUE(StoreFile::writeAtomically(
        file(),
        R"({"2024-08-01":{"dictations":1,"words":3,"speakingSeconds":2},"2024-08-02":{"dictations":1,"words":3}})"));
    FootprintsStore store(file(), [] { return true; });
    EXPECT_EQ(store.summary(), FootprintsSummary{});
    ASSERT_TRUE(store.record(QStringLiteral("fresh start"), 1, false));
    store.waitForPendingWrites();
    // One active day means the readable day of the old file was not merged into the new one.
    EXPECT_EQ(FootprintsStore(file()).summary().activeDays, 1);
}

} // namespace
