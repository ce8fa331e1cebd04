/*
 * Checks the clean-up of spoken text and the whole path of a transcript through snippets,
 * dictionary, corrections and vocabulary. The fixture fills four stores in a scratch folder, and
 * process() hands them to the processor with an optional target app. That target decides which
 * app-bound entries apply, and a private one drops the vocabulary step. The speech profile and the
 * list of private apps come from the settings, so a test must set them before it calls process().
 * The expected strings rest on the entries made in SetUp, so a change there can alter results in
 * several tests.
 */
#include "StoreTestSupport.h"

#include "processing/ContextVocabularyStore.h"
#include "processing/CorrectionMemoryStore.h"
#include "processing/CustomDictionaryStore.h"
#include "processing/DisfluencyProcessor.h"
#include "processing/TranscriptPostProcessor.h"
#include "processing/VoiceSnippetStore.h"

#include <QFileInfo>

using namespace tavo;

namespace {

TEST(DisfluencyProcessorTest, RemovesFillersRepetitionsAndCorrectedSpeech) {
    struct Case {
        const char16_t* text;
        const char16_t* cleaned;
    };
    // A phrase such as "scratch that" removes itself and what came before it, but only its first
    // use counts: "A scratch that B scratch that C" keeps the second. Punctuation after the phrase
    // stays. Repeats are compared without regard to case and the first spelling is kept. Three
    // "the" become one but five "no" become two, so one collapse does not take in a run of any
    // length. Repeated numbers are left alone.
    const Case cases[] = {
        {u"So, um, I think", u"So, I think"},
        {u"Ummm, okay", u"okay"},
        {u"umbrella ahh", u"umbrella ahh"},
        {u"Uh, erm, ah well", u"well"},
        {u"I went home scratch that I went to work", u"I went to work"},
        {u"Send it now never mind", u""},
        {u"A scratch that B scratch that C", u"B scratch that C"},
        {u"start over. Dear Ana", u". Dear Ana"},
        {u"nevermind the cost", u"nevermind the cost"},
        {u"the the the meeting", u"the meeting"},
        {u"The the", u"The"},
        {u"no no no no no", u"no no"},
        {u"1 1 1", u"1 1 1"},
        {u"it\u2019s it\u2019s fine", u"it\u2019s fine"},
        {u"first line\n\nsecond", u"first line second"},
        {u"caf\u00E9 CAF\u00C9 now", u"caf\u00E9 now"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisfluencyProcessor::clean(QString::fromUtf16(c.text)), QString::fromUtf16(c.cleaned))
            << QString::fromUtf16(c.text).toStdString();
    }
}

// A recogniser caught in a loop can write one endless hyphenated "word"; the clean-up only
// collapses repetitions of words a person can say, and so stays quick on such a run.
TEST(DisfluencyProcessorTest, RepetitionsOfRunawayWordsAreLeftAlone) {
    // These two sit on either side of the limit: a doubled word of 50 characters is collapsed, one
    // of 51 is not.
    const QString spoken = QString(50, u'x');
    const QString runaway = QString(51, u'x');
    QString chain;
    // Adds two characters a turn, so the chain ends at exactly 100000.
    while (chain.size() < 100000)
        chain += QStringLiteral("a-");
    struct Case {
        QString text;
        QString cleaned;
    };
    // The last row shows that the clean-up goes on past the long chain and still collapses the
    // ordinary repeat after it.
    const Case cases[] = {
        {spoken + u' ' + spoken, spoken},
        {runaway + u' ' + runaway, runaway + u' ' + runaway},
        {chain, chain},
        {chain + QStringLiteral(" so so"), chain + QStringLiteral(" so")},
    };
    // Only the first 60 characters are printed, to keep a failure on the chain readable.
    for (const Case& c : cases)
        EXPECT_EQ(DisfluencyProcessor::clean(c.text), c.cleaned) << c.text.left(60).toStdString();
}

class TranscriptPostProcessorTest : public test::StoreTest {
protected:
    void SetUp() override {
        // Has to come first: the stores below take paths inside the folder it makes.
        StoreTest::SetUp();
        snippets_.emplace(path(QStringLiteral("snippets.json")));
        dictionary_.emplace(path(QStringLiteral("dictionary.json")));
        corrections_.emplace(path(QStringLiteral("learning.json")));
        vocabulary_.emplace(path(QStringLiteral("context-vocabulary.json")));

        snippets_->add(QStringLiteral("insert status"), QStringLiteral("Status: {{clipboard}}"));
        // The clipboard text holds words that the dictionary and the vocabulary would change, and
        // a space at each end. A snippet that went through a later step or a trim would therefore
        // show it.
        snippets_->setClipboardReader([] { return QStringLiteral(" art and kettlebi "); });
        dictionary_->add(QStringLiteral("art"), QStringLiteral("ART"));
        corrections_->suggest(QStringLiteral("teh"), QStringLiteral("the"), std::nullopt);
        // Approval takes the suggestion off the list, so front() is the one just made here and
        // again below. With false the correction applies in every app.
        corrections_->approve(corrections_->suggestions().front(), false);
        corrections_->suggest(QStringLiteral("acme"), QStringLiteral("Acme Corp"), notes);
        // With true the correction is bound to the app it was suggested in: "acme" changes in the
        // notes app but not in the mail app.
        corrections_->approve(corrections_->suggestions().front(), true);
        vocabulary_->add({QStringLiteral("Kettleby")}, ContextTermSource::manual, std::nullopt);
        // Bound to the notes app, whereas "Kettleby" above applies with any target or none.
        vocabulary_->add({QStringLiteral("Halvorsen")}, ContextTermSource::manual, notes);
    }

    QString process(const QString& text, const std::optional<AppContextSnapshot>& context = std::nullopt) {
        // Passing the stores explicitly keeps the shared ones out of these tests.
        return TranscriptPostProcessor::process(text, context, {*snippets_, *dictionary_, *corrections_, *vocabulary_});
    }
    // Written to the settings file in the test's scratch folder, where it holds until the next
    // call.
    static void setProfile(const QString& raw) { UserDefaults::standard().set(SettingsKey::speechProfile, raw); }
    // A secure field is one of three ways to make a target private; the privacy test covers the
    // listed app and the private session.
    static AppContextSnapshot target(const QString& bundle, bool secure = false) {
        AppContextSnapshot context;
        context.processIdentifier = 100;
        context.bundleIdentifier = bundle;
        context.capturedAt = QDateTime::currentDateTimeUtc();
        context.isSecureField = secure;
        return context;
    }

    const QString notes = QStringLiteral("org.example.notes");
    // Optional because the stores can only be built once SetUp has made the folder.
    std::optional<VoiceSnippetStore> snippets_;
    std::optional<CustomDictionaryStore> dictionary_;
    std::optional<CorrectionMemoryStore> corrections_;
    std::optional<ContextVocabularyStore> vocabulary_;
};

TEST_F(TranscriptPostProcessorTest, StepsRunInTheirFixedOrder) {
    struct Case {
        const char* profile;
        QString text;
        std::optional<AppContextSnapshot> context;
        QString result;
    };
    const AppContextSnapshot notesTarget = target(notes);
    // In the second row the dictionary turns "art" into "ART", a correction turns "teh" into
    // "the", and the vocabulary mends the near miss "kettlebi". A snippet matches despite its
    // capital and full stop, but "Um," in front hides it unless the profile removes fillers first.
    // Profile names are case-sensitive: "DisfluencyAssist" cleans nothing.
    const Case cases[] = {
        {"standard", " \n\t ", std::nullopt, ""},
        {"standard", "  teh art of kettlebi  ", std::nullopt, "the ART of Kettleby"},
        {"standard", "acme halvorsem", notesTarget, "Acme Corp Halvorsen"},
        {"standard", "acme halvorsem", target("org.example.mail"), "acme halvorsem"},
        // Private targets keep dictionary and corrections but lose the vocabulary step.
        {"standard", "teh art of kettlebi", target("org.example.mail", true), "the ART of kettlebi"},
        // A snippet is the whole utterance, inserted as rendered: no other step touches it.
        {"standard", "Insert status.", std::nullopt, "Status:  art and kettlebi "},
        {"disfluencyAssist", "Um, insert status.", std::nullopt, "Status:  art and kettlebi "},
        {"standard", "Um, insert status.", std::nullopt, "Um, insert status."},
        {"disfluencyAssist", "um um teh teh art", std::nullopt, "the ART"},
        {"disfluencyAssist", "first line\n\nsecond", std::nullopt, "first line second"},
        {"disfluencyAssist", "Send it now never mind", std::nullopt, ""},
        {"verbatim", "um um hello", std::nullopt, "um um hello"},
        {"softSpeech", "um um hello", std::nullopt, "um um hello"},
        {"Standard", "um um hello\n\nthere", std::nullopt, "um um hello\n\nthere"},
        {"DisfluencyAssist", "um um hello", std::nullopt, "um um hello"},
    };
    for (const Case& c : cases) {
        // Set for each row, as the processor takes the profile from the settings and not from an
        // argument.
        setProfile(QString::fromLatin1(c.profile));
        EXPECT_EQ(process(c.text, c.context), c.result) << c.profile << ": " << c.text.toStdString();
    }
}

TEST_F(TranscriptPostProcessorTest, EachStepWorksOnTheTextOfTheStepBefore) {
    // Chains in which every step only matches what the step before produced: any other order of
    // dictionary, corrections and vocabulary leaves one of them unapplied.
    dictionary_->add(QStringLiteral("tee"), QStringLiteral("teh"));
    // "zorbly" becomes "kettlebi" here, which only the vocabulary step then turns into "Kettleby".
    corrections_->suggest(QStringLiteral("zorbly"), QStringLiteral("kettlebi"), std::nullopt);
    corrections_->approve(corrections_->suggestions().front(), false);
    // A replacement that ends in a line break, as an older or hand-edited dictionary file holds.
    QFile file(path(QStringLiteral("signature.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In a raw string the \n stays a backslash and an n, which is how JSON writes a line break;
    // the parser turns it into a real one.
    file.write(R"([{"id":"8A6E0D1C-3B0F-4D8E-9F3A-2C1B5E7D9A10","spoken":"sign off",)"
               R"("replacement":"Kind regards,\nAna\n"}])");
    // Flushes the buffered bytes, so the file is complete before a store is built on it.
    file.close();
    CustomDictionaryStore signature(path(QStringLiteral("signature.json")));

    struct Case {
        QString text;
        std::optional<AppContextSnapshot> context;
        CustomDictionaryStore* dictionary;
        QString result;
    };
    const AppContextSnapshot secure = target(QStringLiteral("org.example.mail"), true);
    // In the third row both chains run, but the private target skips the vocabulary, so "kettlebi"
    // stays. In the last two the final trim takes the line break after "Ana" and leaves the one
    // inside the signature.
    const Case cases[] = {
        {"tee art", std::nullopt, &*dictionary_, "the ART"},         // dictionary, then corrections
        {"zorbly art", std::nullopt, &*dictionary_, "Kettleby ART"}, // corrections, then vocabulary
        {"tee zorbly", secure, &*dictionary_, "the kettlebi"},
        // What a step leaves at either end goes with the last trim, with or without vocabulary.
        {"zorbly sign off", std::nullopt, &signature, "Kettleby Kind regards,\nAna"},
        {"zorbly sign off", secure, &signature, "kettlebi Kind regards,\nAna"},
    };
    setProfile(QStringLiteral("standard"));
    for (const Case& c : cases) {
        // Calls the processor directly because process() is tied to dictionary_, while these rows
        // choose their own.
        const QString result = TranscriptPostProcessor::process(
            c.text, c.context, {*snippets_, *c.dictionary, *corrections_, *vocabulary_});
        EXPECT_EQ(result, c.result) << c.text.toStdString();
    }
}

TEST_F(TranscriptPostProcessorTest, PrivacyFollowsThePolicyAtTheTimeOfProcessing) {
    const AppContextSnapshot context = target(notes);
    EXPECT_EQ(process(QStringLiteral("halvorsem"), context), QStringLiteral("Halvorsen"));
    // The context is the same object as before, so only the setting can change the next result.
    // The different capitals show that app identifiers match without regard to case.
    UserDefaults::standard().set(SettingsKey::privateBundleIdentifiers,
                                 QStringList{QStringLiteral("ORG.example.NOTES")});
    // Privacy drops only the vocabulary: the correction bound to this app still applies.
    EXPECT_EQ(process(QStringLiteral("acme halvorsem"), context), QStringLiteral("Acme Corp halvorsem"));
    AppContextSnapshot session = target(QStringLiteral("org.example.mail"));
    // The flag alone makes the target private, though its app is not listed and the field is not
    // secure.
    session.privateSessionActive = true;
    EXPECT_EQ(process(QStringLiteral("art kettlebi"), session), QStringLiteral("ART kettlebi"));
}

TEST_F(TranscriptPostProcessorTest, MalformedTextPassesWithoutHarm) {
    setProfile(QStringLiteral("disfluencyAssist"));
    // The hex escape ends before the x, which is no hex digit, so this term holds half a surrogate
    // pair followed by a letter.
    vocabulary_->add({QStringLiteral("Kettleby \U0001F600 \xD800x")}, ContextTermSource::manual, std::nullopt);
    QString loneSurrogates = QStringLiteral("um teh art ");
    loneSurrogates.append(QChar(0xD800));
    loneSurrogates.append(QStringLiteral(" kettlebi "));
    loneSurrogates.append(QChar(0xDC00));
    loneSurrogates.append(QStringLiteral("\u0000\u0301\U0001F600 Kettlebi\u0301"));
    const QString result = process(loneSurrogates);
    // Only the dictionary's work is checked, to show that the steps still run around the broken
    // characters.
    EXPECT_TRUE(result.contains(QStringLiteral("ART"))) << result.toStdString();
    // A lone surrogate is neither trimmed away nor replaced.
    EXPECT_EQ(process(QString(1, QChar(0xDFFF))), QString(1, QChar(0xDFFF)));
}

TEST_F(TranscriptPostProcessorTest, WhiteSpaceAloneConsultsNothing) {
    // The shared stores are never created for an empty transcript: no default file appears.
    const QString defaults = QFileInfo(CustomDictionaryStore::defaultFileURL()).absolutePath();
    EXPECT_EQ(TranscriptPostProcessor::process(QStringLiteral("  \n "), std::nullopt), QString());
    // Without stores as an argument the fixture's correction of "teh" is not used, so only the
    // trim shows.
    EXPECT_EQ(TranscriptPostProcessor::process(QStringLiteral(" teh "), std::nullopt), QStringLiteral("teh"));
    // Checked after both calls, so the one with a word in it must not create a file either.
    EXPECT_TRUE(QDir(defaults).entryList(QDir::Files).isEmpty());
}

} // namespace
