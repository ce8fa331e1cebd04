/*
 * Pastes text into a field of the test application, edits it as a user would, and checks which
 * corrections are suggested. The inserter is given the observer, which watches the field after an
 * insertion and puts what it learns into the memory store. The tests read the outcome from that
 * store and from the number of watches still running. Pauses separate the paste from the edits.
 */
#include "core/PrivateSessionController.h"
#include "desktop/ContextCapture.h"
#include "desktop/CorrectionLearningObserver.h"
#include "desktop/DesktopFixture.h"
#include "desktop/TextInserter.h"
#include "processing/CorrectionMemoryStore.h"

#include <QStringList>

using namespace tavo;
using namespace std::chrono_literals;

namespace {

class LearningTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be looked for here before the desktop is used.
        if (IsSkipped() || HasFatalFailure()) return;
        memory = std::make_unique<CorrectionMemoryStore>(test::makeScratchDir(QStringLiteral("learning")) +
                                                         QStringLiteral("/learning.json"));
        observer = std::make_unique<CorrectionLearningObserver>(*services, *memory);
        inserter = std::make_unique<TextInserter>(*services, observer.get());
        // The focus comes before the capture, as the snapshot is to describe this field; insert()
        // later passes it on as the target.
        ASSERT_TRUE(app.focus(QStringLiteral("text")));
        ContextCapture capture(*services);
        capture.capture([this](AppContextSnapshot taken) { context = taken; });
        waitFor([&] { return context.has_value(); }, "the snapshot");
    }

    void insert(const QString& text) {
        std::optional<TextInserter::Result> result;
        inserter->insert(text, context, [&](TextInserter::Result r) { result = r; });
        waitFor([&] { return result.has_value(); }, "the insertion");
        ASSERT_EQ(*result, TextInserter::Result::inserted);
    }

    // "heard>replacement@application" for each pending suggestion, newest first.
    QStringList suggestions() const {
        // An edit of "wrold" to "world" reads "wrold>world@" and the application's identifier, or
        // "-" when the suggestion has none.
        QStringList result;
        for (const auto& suggestion : memory->suggestions()) {
            result << QStringLiteral("%1>%2@%3")
                          .arg(suggestion.heard, suggestion.replacement,
                               suggestion.bundleIdentifier.value_or(QStringLiteral("-")));
        }
        return result;
    }

    // Members are destroyed in reverse order, so the inserter goes before the observer it was
    // given, and the observer before the store.
    std::unique_ptr<CorrectionMemoryStore> memory;
    std::unique_ptr<CorrectionLearningObserver> observer;
    std::unique_ptr<TextInserter> inserter;
    std::optional<AppContextSnapshot> context;
};

TEST_F(LearningTest, AnEditOfThePastedTextGivesOneSuggestion) {
    app.setValue(QStringLiteral("text"), QStringLiteral("Note: "));
    insert(QStringLiteral("I love wrold peace"));
    waitFor([&] { return app.value() == QLatin1String("Note: I love wrold peace"); }, "the pasted text");
    spin(1200ms); // the user reads it first

    app.setValue(QStringLiteral("text"), QStringLiteral("Note: I love world peace"));
    waitFor([&] { return !suggestions().isEmpty(); }, "the suggestion");
    // Only the changed word is suggested, not the sentence around it.
    EXPECT_EQ(suggestions(), QStringList{QStringLiteral("wrold>world@") + *context->bundleIdentifier});
    EXPECT_EQ(observer->watchCount(), 0u);

    // The watch has ended: a second correction of the same insertion teaches nothing.
    app.setValue(QStringLiteral("text"), QStringLiteral("Note: I love world peaze"));
    // Nothing is expected to happen, so there is no condition to wait for, only time for a wrong
    // suggestion to show up.
    spin(2000ms);
    EXPECT_EQ(suggestions().size(), 1);
}

TEST_F(LearningTest, AnEditBeforeThePastedTextKeepsWatching) {
    app.setValue(QStringLiteral("text"), QStringLiteral("Intro: "));
    insert(QStringLiteral("seperate words"));
    waitFor([&] { return app.value() == QLatin1String("Intro: seperate words"); }, "the pasted text");
    spin(1200ms);
    app.setValue(QStringLiteral("text"), QStringLiteral("Intra: seperate words"));
    spin(1800ms);
    EXPECT_TRUE(suggestions().isEmpty());
    // "Intro" to "Intra" lies outside the pasted words: it teaches nothing, yet the watch must go
    // on for the edit that follows.
    EXPECT_EQ(observer->watchCount(), 1u);
    app.setValue(QStringLiteral("text"), QStringLiteral("Intra: separate words"));
    waitFor([&] { return !suggestions().isEmpty(); }, "the suggestion");
    EXPECT_TRUE(suggestions().first().startsWith(QStringLiteral("seperate>separate@")));
}

TEST_F(LearningTest, NothingIsLearnedDuringAPrivateSession) {
    insert(QStringLiteral("teh cat"));
    waitFor([&] { return app.value() == QLatin1String("teh cat"); }, "the pasted text");
    spin(1200ms);
    PrivateSessionController::shared().setActive(true);
    app.setValue(QStringLiteral("text"), QStringLiteral("the cat"));
    // The session stays private until the watch has ended; switched off sooner, the edit could
    // still be learned from.
    waitFor([&] { return observer->watchCount() == 0; }, "the watch to end");
    // The controller is shared by the whole process, so later tests would otherwise run in a
    // private session.
    PrivateSessionController::shared().setActive(false);
    EXPECT_TRUE(suggestions().isEmpty());
}

} // namespace
