/*
 * Exercises a dictionary of spoken forms and replacements: entries are added or loaded, applied to
 * text, and read back from dictionary.json. Adding trims both sides, replaces an entry with the
 * same spoken form and sorts the list, whereas loading keeps the order of the file. Changes are
 * saved by the time the call returns, so the tests open the file or a second store without
 * waiting. The store posts no notifications.
 */
#include "StoreTestSupport.h"

#include "processing/CustomDictionaryStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace tavo;

namespace {

class CustomDictionaryStoreTest : public test::StoreTest {
protected:
    QString file() const { return path(QStringLiteral("dictionary.json")); }
};

TEST_F(CustomDictionaryStoreTest, AppliesEveryEntryAsAWholePhraseLongestFirst) {
    struct Case {
        std::vector<std::pair<QString, QString>> entries;
        QString text;
        QString result;
    };
    // Matching ignores case and needs a word boundary on both sides; a curly apostrophe is one,
    // the first "2" of "22nd" is not. The dots of "a.m." are plain characters, since as wildcards
    // they would match "arms". Longer entries run first and later ones see their output: "new
    // york" becomes "New York City", then "city" makes that "New York town".
    const Case cases[] = {
        {{{"art", "ART"}}, "art and artists", "ART and artists"},
        {{{"art", "ART"}}, "Art\u2019s value", "ART\u2019s value"},
        {{{"2nd", "second"}}, "the 22nd", "the 22nd"},
        {{{"a.m.", "AM"}}, "two arms up", "two arms up"},
        {{{"city", "town"}, {"new york", "New York City"}}, "new york", "New York town"},
        {{{"deal", "$1 off"}}, "a deal", "a $1 off"},
        {{{"folder", "C:\\new\\1"}}, "the folder", "the C:\\new\\1"},
        {{}, "nothing  changes ", "nothing  changes "},
    };
    for (const Case& c : cases) {
        // The cases share one path, so the file of the previous case has to go or its entries
        // would be loaded into this one.
        QFile::remove(file());
        CustomDictionaryStore store(file());
        for (const auto& [spoken, replacement] : c.entries)
            store.add(spoken, replacement);
        EXPECT_EQ(store.apply(c.text), c.result) << c.text.toStdString();
    }
}

TEST_F(CustomDictionaryStoreTest, AddTrimsReplacesSameSpokenFormAndSorts) {
    test::NotificationCounter anyStoreChange(Notification::correctionMemoryDidChange);
    CustomDictionaryStore store(file());
    store.add(QStringLiteral(" "), QStringLiteral("x"));
    store.add(QStringLiteral("x"), QStringLiteral("\n"));
    EXPECT_FALSE(QFileInfo::exists(file())) << "a blank side writes nothing";

    store.add(QStringLiteral("  Kiwi  "), QStringLiteral("kiwi fruit"));
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].spoken, QStringLiteral("Kiwi"));
    const QUuid first = store.entries()[0].id;
    // "kiwi" matches "Kiwi" when case is ignored, so the entry is replaced as a whole, with a new
    // identifier and the new spelling. A replacement that differs from the spoken form in case
    // alone is accepted.
    store.add(QStringLiteral("kiwi"), QStringLiteral("Kiwi"));
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_NE(store.entries()[0].id, first);
    EXPECT_EQ(store.entries()[0].replacement, QStringLiteral("Kiwi"));

    store.add(QStringLiteral("banana"), QStringLiteral("Banana"));
    store.add(QStringLiteral("Apple"), QStringLiteral("apple"));
    QStringList spoken;
    for (const auto& entry : store.entries())
        spoken.append(entry.spoken);
    EXPECT_EQ(spoken, (QStringList{"Apple", "banana", "kiwi"}));

    // In sorted order index 1 is "banana", which leaves "Apple" and "kiwi".
    store.remove(store.entries()[1].id);
    CustomDictionaryStore reopened(file());
    EXPECT_EQ(reopened.entries(), store.entries());
    EXPECT_EQ(reopened.entries().size(), 2u);
    const QJsonObject json = test::fileJson(file()).array().at(0).toObject();
    // QJsonObject returns its keys sorted, so this compares the exact set of saved fields, not the
    // order in the file.
    EXPECT_EQ(json.keys(), (QStringList{"id", "replacement", "spoken"}));
}

TEST_F(CustomDictionaryStoreTest, PostsNoNotification) {
    int posts = 0;
    QObject context;
    // Listening to the general signal counts posts of whatever name. The context object is
    // declared after the counter and so destroyed before it, which cuts the connection while the
    // counter still exists.
    QObject::connect(&NotificationCenter::shared(), &NotificationCenter::posted, &context,
                     [&](const QString&, QObject*) { ++posts; });
    CustomDictionaryStore store(file());
    store.add(QStringLiteral("kiwi"), QStringLiteral("Kiwi"));
    store.remove(store.entries()[0].id);
    EXPECT_EQ(posts, 0);
}

TEST_F(CustomDictionaryStoreTest, LoadedOrderIsKept) {
    // The entries are deliberately out of alphabetical order, and the second identifier is in
    // lower case to show that parsing accepts either case.
    ASSERT_TRUE(StoreFile::writeAtomically(
        file(), R"([{"id":"00000000-0000-0000-0000-000000000002","spoken":"zeta","replacement":"Zeta"},
                    {"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","spoken":"alpha","replacement":"Alpha"}])"));
    CustomDictionaryStore store(file());
    ASSERT_EQ(store.entries().size(), 2u);
    EXPECT_EQ(store.entries()[0].spoken, QStringLiteral("zeta"));
    EXPECT_EQ(store.entries()[1].id, QUuid(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
}

} // namespace
