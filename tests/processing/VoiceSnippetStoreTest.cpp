/*
 * Checks how VoiceSnippetStore keeps snippets, matches a spoken utterance to a trigger and fills
 * in the template. Changes go in through add, update and remove, and each accepted one posts a
 * notification. Reopening the file needs no wait here, so a change must be saved by the time its
 * call returns. expansion matches in a normal form and renders the template with the store's clock
 * and clipboard reader, which the last test replaces to get fixed results.
 */
#include "StoreTestSupport.h"

#include "processing/VoiceSnippetStore.h"

using namespace tavo;

namespace {

class VoiceSnippetStoreTest : public test::StoreTest {
protected:
    QString file() const { return path(QStringLiteral("snippets.json")); }
};

TEST_F(VoiceSnippetStoreTest, UpdateKeepsTheIdAndTheTriggerMustBeTheWholeUtterance) {
    test::NotificationCounter posts(Notification::voiceSnippetsDidChange);
    VoiceSnippetStore store(file());
    store.add(QStringLiteral("insert status"), QStringLiteral("Status: complete"));
    ASSERT_EQ(store.snippets().size(), 1u);
    const QUuid id = store.snippets()[0].id;
    store.update(id, QStringLiteral("insert project status"), QStringLiteral("Project status: shipped"));
    EXPECT_EQ(posts.count(), 2);
    EXPECT_EQ(store.snippets()[0].id, id);
    // The old trigger must stop working once the update has replaced it.
    EXPECT_FALSE(store.expansion(QStringLiteral("Insert status.")).has_value());
    EXPECT_EQ(store.expansion(QStringLiteral("Insert project status.")), QStringLiteral("Project status: shipped"));
    EXPECT_FALSE(store.expansion(QStringLiteral("Please insert project status here")).has_value());
    EXPECT_EQ(VoiceSnippetStore(file()).snippets(), store.snippets());
}

TEST_F(VoiceSnippetStoreTest, UtterancesMatchInNormalForm) {
    VoiceSnippetStore store(file());
    store.add(QStringLiteral("insert status"), QStringLiteral("Status: complete"));
    // Without its punctuation this trigger is empty, and so are the utterances "" and "?!" below.
    // Two empty forms must not count as a match.
    store.add(QStringLiteral("!!"), QStringLiteral("Never said"));
    struct Case {
        QString utterance;
        bool expands;
    };
    // Case, extra white space and closing punctuation are ignored, but a comma inside the phrase
    // is not. A leading "Tavo" is skipped only when white space follows it, so "Tavo," does not
    // match.
    const Case cases[] = {
        {"  Insert   Status!! ", true},
        {"INSERT\tSTATUS", true},
        {"insert, status", false},
        {"Tavo insert status.", true},
        {"tavo   insert status", true},
        {"Tavo, insert status", false},
        {"insert status please", false},
        {"", false}, // punctuation alone is no trigger
        {"?!", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.expansion(c.utterance).has_value(), c.expands) << c.utterance.toStdString();
}

TEST_F(VoiceSnippetStoreTest, TriggersDifferingOnlyByPunctuationCoexistAndTheFirstWins) {
    VoiceSnippetStore store(file());
    // The templates are named after their place in the list: a later addition goes in front, so
    // the one added first ends up second.
    store.add(QStringLiteral("Signature."), QStringLiteral("Second"));
    store.add(QStringLiteral("signature"), QStringLiteral("First"));
    ASSERT_EQ(store.snippets().size(), 2u);
    EXPECT_EQ(store.snippets()[0].trigger, QStringLiteral("signature"));
    EXPECT_EQ(store.expansion(QStringLiteral("signature")), QStringLiteral("First"));
}

TEST_F(VoiceSnippetStoreTest, RefusedChangesPostNothing) {
    VoiceSnippetStore store(file());
    store.add(QStringLiteral("Sign off"), QStringLiteral("Best, Ana"));
    const QUuid first = store.snippets()[0].id;
    test::NotificationCounter posts(Notification::voiceSnippetsDidChange);
    store.add(QStringLiteral("   "), QStringLiteral("text"));
    store.add(QStringLiteral("trigger"), QStringLiteral(" \n "));
    store.update(QUuid::createUuid(), QStringLiteral("other"), QStringLiteral("text"));
    store.update(first, QStringLiteral(""), QStringLiteral("text"));
    EXPECT_EQ(posts.count(), 0);
    // A trigger that differs only in case replaces the old snippet, and the replacement gets an id
    // of its own.
    store.add(QStringLiteral("SIGN OFF"), QStringLiteral("Cheers"));
    ASSERT_EQ(store.snippets().size(), 1u);
    EXPECT_NE(store.snippets()[0].id, first);
    // The newest snippet goes to the front, so the update below changes "alpha" and pushes out
    // "SIGN OFF".
    store.add(QStringLiteral("alpha"), QStringLiteral("A"));
    // An update that takes another snippet's trigger replaces that snippet.
    store.update(store.snippets()[0].id, QStringLiteral("sign off"), QStringLiteral("Later"));
    ASSERT_EQ(store.snippets().size(), 1u);
    EXPECT_EQ(store.snippets()[0].templateText, QStringLiteral("Later"));
    store.remove(store.snippets()[0].id);
    // Counts two additions, one update and one removal; the four refused calls add nothing.
    EXPECT_EQ(posts.count(), 4);
    EXPECT_TRUE(VoiceSnippetStore(file()).snippets().empty());
}

TEST_F(VoiceSnippetStoreTest, RendersDateTimeAndClipboard) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Local time, so the hour shown does not depend on the machine's time zone.
    const QDateTime now(QDate(2026, 12, 17), QTime(15, 4), Qt::LocalTime);
    struct Case {
        QString templateText;
        QString clipboard;
        QString rendered;
    };
    // Placeholders must match exactly, in lower case and without spaces; others stay as written.
    // Clipboard text goes in as it is, so a {{date}} within it is not filled in.
    const Case cases[] = {
        {"Sent {{date}} at {{time}}", "", "Sent Dec 17, 2026 at 3:04 PM"},
        {"{{Date}} {{ date }}", "", "{{Date}} {{ date }}"},
        {"Paste: {{clipboard}}.", "", "Paste: ."},
        {"Paste: {{clipboard}}", "see {{date}}", "Paste: see {{date}}"},
        {"{{time}}{{time}}", "", "3:04 PM3:04 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceSnippetStore::render(c.templateText, now, c.clipboard, english), c.rendered);

    // expansion takes no locale, so the default is switched to make the date predictable. It
    // applies to the whole process and must be put back for later tests; EXPECT_EQ does not return
    // early, so the last line is reached even when the check fails.
    const QLocale saved;
    QLocale::setDefault(english);
    VoiceSnippetStore store(file());
    // Captures now by reference, which works because now is declared before the store and outlives
    // it.
    store.setClock([&] { return now; });
    store.setClipboardReader([] { return QStringLiteral(" copied "); });
    store.add(QStringLiteral("stamp"), QStringLiteral("{{date}} [{{clipboard}}]"));
    EXPECT_EQ(store.expansion(QStringLiteral("Stamp.")), QStringLiteral("Dec 17, 2026 [ copied ]"));
    QLocale::setDefault(saved);
}

} // namespace
