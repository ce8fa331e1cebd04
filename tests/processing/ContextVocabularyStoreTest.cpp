/*
 * Exercises a vocabulary store that saves terms to a JSON file and uses them to correct near
 * misses in text. Terms are cleaned, then added globally or for one application, and each add
 * replaces terms that match in the same scope. Tests change a store through add and remove, then
 * check its list, the posted notifications or the corrected text. A second store opened on the
 * same path shows what reached the file.
 */
#include "StoreTestSupport.h"

#include "processing/ContextVocabularyStore.h"

using namespace tavo;

namespace {

const QString notes = QStringLiteral("org.example.notes");

class ContextVocabularyStoreTest : public test::StoreTest {
protected:
    QString file() const { return path(QStringLiteral("context-vocabulary.json")); }
    // Keeps the order of the store's list, so positions in the result can be compared to check
    // sorting.
    static QStringList values(const ContextVocabularyStore& store) {
        QStringList list;
        for (const ContextTerm& term : store.terms())
            list.append(term.value);
        return list;
    }
};

TEST_F(ContextVocabularyStoreTest, ValuesAreCleanedBeforeTheyAreStored) {
    struct Case {
        QString value;
        // Empty means the value is rejected outright, not stored in some shortened form.
        std::optional<QString> stored;
    };
    // Outer spaces and punctuation go before the length is judged, so "(abc)" in quotes fails as
    // three characters. Four to 80 characters pass, but "1234" shows that length alone is not
    // enough: digits need a letter beside them.
    const Case cases[] = {
        {"  Acme   Widgets. ", "Acme Widgets"},
        {"R2D2", "R2D2"},
        {"1234", std::nullopt},
        {"abc", std::nullopt},
        {"\"(abc)\"", std::nullopt},
        {QString(80, u'x'), QString(80, u'x')},
        {QString(81, u'x'), std::nullopt},
        {"Cafe\u0301", "Cafe\u0301"}, // four characters, five code units
        {"-- 42 --", std::nullopt},
        {"\u00BFQu\u00E9 tal?", "Qu\u00E9 tal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContextVocabularyStore::cleanedValue(c.value), c.stored) << c.value.toStdString();
}

TEST_F(ContextVocabularyStoreTest, AddingAgainReplacesTheTermForTheSameScope) {
    ContextVocabularyStore store(file());
    // "abc" is too short and is dropped without stopping the rest of the add, which leaves one
    // term.
    store.add({QStringLiteral("Acme Widgets"), QStringLiteral("abc")}, ContextTermSource::contacts, std::nullopt);
    ASSERT_EQ(store.terms().size(), 1u);
    // A copy, because the next add replaces the term it is compared with.
    const ContextTerm first = store.terms()[0];
    store.add({QStringLiteral("ACME WIDGETS")}, ContextTermSource::manual, std::nullopt);
    ASSERT_EQ(store.terms().size(), 1u);
    EXPECT_EQ(store.terms()[0].value, QStringLiteral("ACME WIDGETS"));
    EXPECT_EQ(store.terms()[0].source, ContextTermSource::manual);
    EXPECT_NE(store.terms()[0].id, first.id);
    // Not strictly greater, since both adds can fall within the same clock tick.
    EXPECT_GE(store.terms()[0].createdAt, first.createdAt);

    // Within one add the last spelling wins, and every earlier duplicate in the file goes.
    store.add({QStringLiteral("Kettleby"), QStringLiteral("KETTLEBY")}, ContextTermSource::manual, std::nullopt);
    EXPECT_EQ(store.terms().size(), 2u);
    store.add({QStringLiteral("acme widgets")}, ContextTermSource::project, notes);
    store.add({QStringLiteral("Caf\u00E9 Ole"), QStringLiteral("Cafe Ole")}, ContextTermSource::manual, std::nullopt);
    // Two global terms were there. The project term has another scope, so it joins "ACME WIDGETS"
    // instead of replacing it, making three. The accent keeps "Café Ole" and "Cafe Ole" apart,
    // making five.
    EXPECT_EQ(store.terms().size(), 5u);
    EXPECT_EQ(ContextVocabularyStore(file()).terms(), store.terms());
}

TEST_F(ContextVocabularyStoreTest, AddReplacesEveryDuplicateAlreadyInTheFile) {
    // Written directly because add would not leave two global spellings of one word side by side.
    // The third entry differs from them in scope.
    ASSERT_TRUE(StoreFile::writeAtomically(file(), R"([
        {"id":"00000000-0000-0000-0000-000000000001","value":"Kettleby","source":"manual","createdAt":0},
        {"id":"00000000-0000-0000-0000-000000000002","value":"kettleby","source":"contacts","createdAt":0},
        {"id":"00000000-0000-0000-0000-000000000003","value":"Kettleby","source":"project","createdAt":0,
         "bundleIdentifier":"org.example.notes"}])"));
    ContextVocabularyStore store(file());
    ASSERT_EQ(store.terms().size(), 3u);
    store.add({QStringLiteral("KETTLEBY")}, ContextTermSource::calendar, std::nullopt);
    ASSERT_EQ(store.terms().size(), 2u);
    // Joining both identifiers avoids relying on the order of the two terms: the result equals
    // notes when one term carries it and the other has none.
    EXPECT_EQ(store.terms()[0].bundleIdentifier.value_or(QString()) +
                  store.terms()[1].bundleIdentifier.value_or(QString()),
              notes);
}

TEST_F(ContextVocabularyStoreTest, EveryAddSortsSavesAndAnnounces) {
    ContextVocabularyStore store(file());
    test::NotificationCounter posts(Notification::contextVocabularyDidChange);
    // An add with no values still writes the file and posts once.
    store.add({}, ContextTermSource::manual, std::nullopt);
    EXPECT_EQ(posts.count(), 1);
    EXPECT_EQ(test::fileContents(file()), QByteArray("[]"));
    store.add({QStringLiteral("zebra crossing"), QStringLiteral("Halvorsen"), QStringLiteral("kettleby"),
               QStringLiteral("Åsa Lind")},
              ContextTermSource::calendar, std::nullopt);
    const QStringList sorted = values(store);
    EXPECT_EQ(sorted.indexOf(QStringLiteral("Halvorsen")) < sorted.indexOf(QStringLiteral("kettleby")), true);
    EXPECT_EQ(sorted.indexOf(QStringLiteral("kettleby")) < sorted.indexOf(QStringLiteral("zebra crossing")), true);
    store.remove(QUuid::createUuid());
    store.remove(store.terms()[0].id);
    // Two adds and two removes make four posts, so removing an unknown id announces too.
    EXPECT_EQ(posts.count(), 4);
    EXPECT_EQ(ContextVocabularyStore(file()).terms().size(), 3u);
}

TEST_F(ContextVocabularyStoreTest, ApplySelectsTermsByApplicationAndHonoursTheSetting) {
    ContextVocabularyStore store(file());
    store.add({QStringLiteral("Halvorsen")}, ContextTermSource::manual, std::nullopt);
    store.add({QStringLiteral("Kettleby")}, ContextTermSource::project, notes);
    const QString text = QStringLiteral("Halvorsem met Kettlebi");
    // Without an application only global terms apply, so the project term leaves "Kettlebi" alone.
    EXPECT_EQ(store.apply(text, std::nullopt), QStringLiteral("Halvorsen met Kettlebi"));
    EXPECT_EQ(store.apply(text, QStringLiteral("org.example.mail")), QStringLiteral("Halvorsen met Kettlebi"));
    EXPECT_EQ(store.apply(text, notes), QStringLiteral("Halvorsen met Kettleby"));
    // A change of terms reaches the next call.
    store.add({QStringLiteral("Kettleby")}, ContextTermSource::manual, std::nullopt);
    EXPECT_EQ(store.apply(text, std::nullopt), QStringLiteral("Halvorsen met Kettleby"));

    UserDefaults::standard().set(SettingsKey::useContextVocabulary, false);
    // The same store object follows the setting on its next call, with no reload.
    EXPECT_EQ(store.apply(text, notes), text);
    UserDefaults::standard().set(SettingsKey::useContextVocabulary, true);
    EXPECT_EQ(store.apply(text, notes), QStringLiteral("Halvorsen met Kettleby"));
}

TEST_F(ContextVocabularyStoreTest, SwitchingBetweenManyApplicationsKeepsEachSelectionRight) {
    // More applications than keep a prepared selection, visited back and forth.
    ContextVocabularyStore store(file());
    const auto app = [](int i) { return QStringLiteral("org.example.app%1").arg(i); };
    // Derived from the store's own limit, so the test still exceeds it if that limit changes.
    const int count = int(ContextVocabularyStore::preparedApplications) + 3;
    for (int i = 0; i < count; ++i)
        store.add({QStringLiteral("Kettleb%1").arg(QChar(u'a' + i))}, ContextTermSource::project, app(i));
    const auto expected = [](int i) { return QStringLiteral("see Kettleb%1").arg(QChar(u'a' + i)); };
    for (int round = 0; round < 2; ++round) {
        for (int i : {0, 5, count - 1, 1, 0, count - 2, 3, 5}) {
            // "Kettlepa" is one letter from its own term "Kettleba" but two from "Kettlebb", so a
            // correction can only come from the matching application's term.
            const QString text = QStringLiteral("see Kettlep%1").arg(QChar(u'a' + i));
            EXPECT_EQ(store.apply(text, app(i)), expected(i)) << i;
            // Another application's term is not within its reach.
            EXPECT_EQ(store.apply(text, app(i == 0 ? 1 : 0)), text) << i;
        }
        // New terms reach every application's next dictation.
        store.add({QStringLiteral("Halvorsen")}, ContextTermSource::manual, std::nullopt);
        // These applications were already visited in this round, so a selection prepared before
        // the add would miss the new term.
        for (int i : {0, 5, count - 1})
            EXPECT_EQ(store.apply(QStringLiteral("Halvorsem"), app(i)), QStringLiteral("Halvorsen"));
        // Relies on sorting: "Halvorsen" comes before every "Kettleb" term, so the front is the
        // one just added. Removing it gives the second round the same terms as the first.
        store.remove(store.terms().front().id);
    }
}

} // namespace
