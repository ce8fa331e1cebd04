/*
 * Drives a store that turns suggested replacements into approved rules and rewrites text with
 * them. A suggestion enters the list at the front, approval moves it to the end of the rules, and
 * apply runs the rules that fit the given application. The tests index both lists on that order:
 * newest first for suggestions, approval order for rules. Accepted suggestions are saved in the
 * background, so waitForPendingWrites comes before the file is read after them, while updates and
 * removals are looked up in the file straight away.
 */
#include "StoreTestSupport.h"

#include "processing/CorrectionMemoryStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace tavo;

namespace {

const QString notes = QStringLiteral("org.example.notes");
const QString mail = QStringLiteral("org.example.mail");

class CorrectionMemoryStoreTest : public test::StoreTest {
protected:
    QString file() const { return path(QStringLiteral("learning.json")); }
    // Suggests and approves one rule.
    static void learn(CorrectionMemoryStore& store, const QString& heard, const QString& replacement,
                      const std::optional<QString>& app = std::nullopt) {
        // A new suggestion goes to the front, so front() below is the one just made. That holds
        // only if the store accepts it: a refused pair would leave an older suggestion in front,
        // and that one would be approved. The assertion catches just the empty list, and it
        // returns from this helper, not from the calling test.
        store.suggest(heard, replacement, app);
        ASSERT_FALSE(store.suggestions().empty());
        // The second argument asks for a rule limited to the suggestion's application. Without an
        // app it is false and the rule holds everywhere.
        store.approve(store.suggestions().front(), app.has_value());
    }
};

TEST_F(CorrectionMemoryStoreTest, ApplyUsesTheRulesForEverywhereAndForTheTarget) {
    CorrectionMemoryStore store(file());
    learn(store, QStringLiteral("kettle bee"), QStringLiteral("Kettleby"), notes);
    learn(store, QStringLiteral("teh"), QStringLiteral("the"));
    struct Case {
        const char* text;
        std::optional<QString> app;
        const char* result;
    };
    // For notes both rules run: "teh kettle bee" becomes "teh Kettleby", then "the Kettleby". For
    // mail, and with no target at all, the scoped rule is left out and just "teh" changes.
    const Case cases[] = {
        {"teh kettle bee", notes, "the Kettleby"},
        {"teh kettle bee", mail, "the kettle bee"},
        {"teh kettle bee", std::nullopt, "the kettle bee"},
        {"teh kettle bee", QStringLiteral("ORG.EXAMPLE.NOTES"), "the kettle bee"}, // scopes compare exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.apply(QString::fromUtf8(c.text), c.app), QString::fromUtf8(c.result));
    // The first rule did rewrite text in the notes case, yet its count is still zero, so apply by
    // itself does not record a use.
    EXPECT_EQ(store.corrections()[0].useCount, 0);
}

TEST_F(CorrectionMemoryStoreTest, RulesMatchWholePhrasesLongestFirst) {
    CorrectionMemoryStore store(file());
    learn(store, QStringLiteral("ana"), QStringLiteral("Anna"));
    learn(store, QStringLiteral("ana lind"), QStringLiteral("Ana Lindqvist"));
    // "$1" and the backslash would mean something in a regular expression's replacement text. They
    // have to come out as typed.
    learn(store, QStringLiteral("price"), QStringLiteral("$1 \\ off"));
    // This rule and the next have three letters on the heard side, so length cannot order them and
    // approval order decides: "xyz" becomes "abc", which the later rule turns into "first".
    // Approved the other way round, the result would stay "abc".
    learn(store, QStringLiteral("xyz"), QStringLiteral("abc"));
    learn(store, QStringLiteral("abc"), QStringLiteral("first"));
    struct Case {
        const char* text;
        const char* result;
    };
    // Matching ignores letter case, but a letter or digit next to the phrase prevents it, so
    // "ana2" and "2ana" stay while "(ana)" and "ana." change. In the first case "ana lind" gives
    // "Ana Lindqvist met ana", and the shorter rule then makes both "Ana" and "ana" into "Anna".
    const Case cases[] = {
        {"ana lind met ana", "Anna Lindqvist met Anna"}, // the phrase first, then the word inside its output
        {"banana anaX ana2 2ana", "banana anaX ana2 2ana"},
        {"(ana), ana. ANA", "(Anna), Anna. Anna"},
        {"the price", "the $1 \\ off"},
        {"xyz", "first"}, // equal lengths run in approval order, each on the previous output
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.apply(QString::fromUtf8(c.text), std::nullopt), QString::fromUtf8(c.result));
}

TEST_F(CorrectionMemoryStoreTest, RefusedSuggestionsLeaveStoreAndFileUntouched) {
    CorrectionMemoryStore store(file());
    test::NotificationCounter posts(Notification::correctionMemoryDidChange);
    // Once trimmed, the first pair has a single character on the heard side and the second has one
    // in the replacement. The third pair differs in letter case alone. None of them is stored,
    // announced or written.
    store.suggest(QStringLiteral(" a "), QStringLiteral("an"), std::nullopt);
    store.suggest(QStringLiteral("an"), QStringLiteral("\nb\n"), std::nullopt);
    store.suggest(QStringLiteral("Tavo"), QStringLiteral("tavo"), std::nullopt);
    EXPECT_EQ(posts.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(file()));

    store.suggest(QStringLiteral(" teh "), QStringLiteral("the"), notes);
    // This is the same pair as the line above when case is ignored, so it is dropped although it
    // names another application. The suggestion already there keeps its spelling and its
    // application, and no second post is sent.
    store.suggest(QStringLiteral("TEH"), QStringLiteral("The"), mail);
    ASSERT_EQ(store.suggestions().size(), 1u);
    EXPECT_EQ(store.suggestions()[0].heard, QStringLiteral("teh"));
    EXPECT_EQ(store.suggestions()[0].bundleIdentifier, notes);
    EXPECT_EQ(posts.count(), 1);
}

TEST_F(CorrectionMemoryStoreTest, KeepsTheNewestHundredSuggestions) {
    CorrectionMemoryStore store(file());
    // The loop makes 101 suggestions, heard0 to heard100. With the newest in front, the one past
    // the limit is heard0 at the back, which leaves heard100 down to heard1.
    for (int i = 0; i <= 100; ++i)
        store.suggest(QStringLiteral("heard%1").arg(i), QStringLiteral("said"), std::nullopt);
    ASSERT_EQ(store.suggestions().size(), 100u);
    EXPECT_EQ(store.suggestions().front().heard, QStringLiteral("heard100"));
    EXPECT_EQ(store.suggestions().back().heard, QStringLiteral("heard1"));
    store.waitForPendingWrites();
    // A second store sees what is on disk, so this shows that the limit holds in the saved list
    // too.
    EXPECT_EQ(CorrectionMemoryStore(file()).suggestions().size(), 100u);
}

TEST_F(CorrectionMemoryStoreTest, ApprovingTheSameHeardTextAndScopeReplacesTheRule) {
    CorrectionMemoryStore store(file());
    learn(store, QStringLiteral("kettle bee"), QStringLiteral("Kettlebee"));
    learn(store, QStringLiteral("teh"), QStringLiteral("the"));
    // The heard text matches the first rule when case is ignored, and both apply everywhere. The
    // old rule goes and the new one joins the end, which puts it at index 1, behind "teh".
    learn(store, QStringLiteral("Kettle Bee"), QStringLiteral("Kettleby"));
    // The same heard text with another scope is a rule of its own, so three rules remain.
    learn(store, QStringLiteral("kettle bee"), QStringLiteral("Kettleby Ltd"), notes);
    ASSERT_EQ(store.corrections().size(), 3u);
    EXPECT_EQ(store.corrections()[1].replacement, QStringLiteral("Kettleby"));
    EXPECT_FALSE(store.corrections()[1].bundleIdentifier.has_value());
    EXPECT_EQ(store.corrections()[2].bundleIdentifier, notes);
    EXPECT_TRUE(store.suggestions().empty());
    // In that application the rule approved earlier runs first; the other sees its output.
    EXPECT_EQ(store.apply(QStringLiteral("kettle bee"), notes), QStringLiteral("Kettleby"));

    // A suggestion without an application, approved for its application, applies everywhere.
    store.suggest(QStringLiteral("acme"), QStringLiteral("Acme Corp"), std::nullopt);
    store.approve(store.suggestions().front(), true);
    EXPECT_FALSE(store.corrections().back().bundleIdentifier.has_value());
}

TEST_F(CorrectionMemoryStoreTest, UpdateSuggestionKeepsItsPlaceOrRefuses) {
    CorrectionMemoryStore store(file());
    store.suggest(QStringLiteral("kettle bee"), QStringLiteral("Kettlebee"), notes);
    store.suggest(QStringLiteral("kettle bee"), QStringLiteral("Kettle Bee Ltd"), std::nullopt);
    store.suggest(QStringLiteral("teh"), QStringLiteral("the"), std::nullopt);
    // The first suggestion made is the last in the list, at index 2. The copy keeps its original
    // fields for the comparisons further down.
    const CorrectionSuggestion target = store.suggestions()[2];
    // Without this wait, a save still under way from the three suggestions could change the file
    // after the snapshot and look like the work of a refused update.
    store.waitForPendingWrites();
    const QByteArray before = test::fileContents(file());
    // The first is too short. The second equals the heard text after trimming and ignoring case.
    // The third would repeat the other "kettle bee" suggestion, and the differing application does
    // not make it distinct.
    const std::optional<QString> refused[] = {QStringLiteral("x"), QStringLiteral(" KETTLE BEE "),
                                              QStringLiteral("kettle bee ltd")};
    for (const auto& replacement : refused)
        EXPECT_FALSE(store.updateSuggestion(target.id, *replacement).has_value());
    EXPECT_FALSE(store.updateSuggestion(QUuid::createUuid(), QStringLiteral("Kettleby")).has_value());
    EXPECT_EQ(test::fileContents(file()), before);

    const auto updated = store.updateSuggestion(target.id, QStringLiteral(" Kettleby "));
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->replacement, QStringLiteral("Kettleby"));
    EXPECT_EQ(updated->id, target.id);
    EXPECT_EQ(updated->heard, target.heard);
    EXPECT_EQ(updated->bundleIdentifier, target.bundleIdentifier);
    EXPECT_EQ(updated->createdAt, target.createdAt);
    // The edited suggestion is still the oldest at index 2; it was not moved to the front as a new
    // one would be.
    EXPECT_EQ(store.suggestions()[2], *updated);
    // There is no wait before this store opens, so the update has to be in the file by the time
    // updateSuggestion returns.
    EXPECT_EQ(CorrectionMemoryStore(file()).suggestions()[2].replacement, QStringLiteral("Kettleby"));
}

TEST_F(CorrectionMemoryStoreTest, RemovingSavesAndAnnouncesEvenWhenNothingMatched) {
    CorrectionMemoryStore store(file());
    store.suggest(QStringLiteral("teh"), QStringLiteral("the"), std::nullopt);
    learn(store, QStringLiteral("acme"), QStringLiteral("Acme Corp"));
    // Created after the setup, so the posts from suggesting and approving are not counted.
    test::NotificationCounter posts(Notification::correctionMemoryDidChange);
    // Approving "acme" took it off the list, so the front suggestion is "teh".
    store.removeSuggestion(store.suggestions().front().id);
    // No correction has this random identifier. The call still posts, which makes two, and the
    // "acme" rule stays.
    store.removeCorrection(QUuid::createUuid());
    EXPECT_EQ(posts.count(), 2);
    CorrectionMemoryStore reopened(file());
    EXPECT_TRUE(reopened.suggestions().empty());
    EXPECT_EQ(reopened.corrections().size(), 1u);
    store.removeCorrection(store.corrections().front().id);
    EXPECT_TRUE(CorrectionMemoryStore(file()).corrections().empty());
}

TEST_F(CorrectionMemoryStoreTest, FileWithoutSuggestionsLoadsEmptyAndTheNextChangeWritesBothKeys) {
    // The record itself is complete, but the "suggestions" key is missing. That makes the whole
    // file unreadable to the store, so not even the good correction is loaded.
    ASSERT_TRUE(StoreFile::writeAtomically(
        file(),
        R"({"corrections":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","heard":"teh","replacement":"the","createdAt":1,"useCount":3}]})"));
    CorrectionMemoryStore store(file());
    EXPECT_TRUE(store.corrections().empty());
    store.suggest(QStringLiteral("acme"), QStringLiteral("Acme Corp"), std::nullopt);
    store.waitForPendingWrites();
    const QJsonObject payload = test::fileJson(file()).object();
    EXPECT_TRUE(payload.value(QStringLiteral("corrections")).isArray());
    EXPECT_EQ(payload.value(QStringLiteral("suggestions")).toArray().size(), 1);

    ASSERT_TRUE(StoreFile::writeAtomically(
        file(),
        R"({"suggestions":[],"corrections":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","heard":"teh","replacement":"the","bundleIdentifier":"a.b","createdAt":1.5,"useCount":3}]})"));
    CorrectionMemoryStore full(file());
    ASSERT_EQ(full.corrections().size(), 1u);
    EXPECT_EQ(full.corrections()[0].useCount, 3);
    // Dates are stored as seconds since the start of 2001 in UTC, which is 978307200 seconds after
    // the Unix epoch. A createdAt of 1.5 therefore gives 978307201500 milliseconds, and the half
    // second must survive loading.
    EXPECT_EQ(full.corrections()[0].createdAt.toMSecsSinceEpoch(), 978307201500);
}

} // namespace
