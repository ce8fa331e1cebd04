#include "desktop/ContextCapture.h"
#include "desktop/CorrectionLearningObserver.h"
#include "desktop/DesktopFixture.h"
#include "desktop/TextInserter.h"

#include <QStringList>

using namespace tavo;
using namespace std::chrono_literals;

namespace {

class LearningTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        observer = std::make_unique<CorrectionLearningObserver>(
            *services, [this](const QString& heard, const QString& replacement, const std::optional<QString>& bundle) {
                suggestions << QStringLiteral("%1>%2@%3").arg(heard, replacement, bundle.value_or(QStringLiteral("-")));
            });
        inserter = std::make_unique<TextInserter>(*services, observer.get());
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

    std::unique_ptr<CorrectionLearningObserver> observer;
    std::unique_ptr<TextInserter> inserter;
    std::optional<AppContextSnapshot> context;
    QStringList suggestions;
};

TEST_F(LearningTest, AnEditOfThePastedTextGivesOneSuggestion) {
    app.setValue(QStringLiteral("text"), QStringLiteral("Note: "));
    insert(QStringLiteral("I love wrold peace"));
    waitFor([&] { return app.value() == QLatin1String("Note: I love wrold peace"); }, "the pasted text");
    spin(1200ms); // the user reads it first

    app.setValue(QStringLiteral("text"), QStringLiteral("Note: I love world peace"));
    waitFor([&] { return !suggestions.isEmpty(); }, "the suggestion");
    EXPECT_EQ(suggestions, QStringList{QStringLiteral("wrold>world@") + *context->bundleIdentifier});
    EXPECT_EQ(observer->watchCount(), 0u);

    // The watch has ended: a second correction of the same insertion teaches nothing.
    app.setValue(QStringLiteral("text"), QStringLiteral("Note: I love world peaze"));
    spin(2000ms);
    EXPECT_EQ(suggestions.size(), 1);
}

TEST_F(LearningTest, AnEditBeforeThePastedTextKeepsWatching) {
    app.setValue(QStringLiteral("text"), QStringLiteral("Intro: "));
    insert(QStringLiteral("seperate words"));
    waitFor([&] { return app.value() == QLatin1String("Intro: seperate words"); }, "the pasted text");
    spin(1200ms);
    app.setValue(QStringLiteral("text"), QStringLiteral("Intra: seperate words"));
    spin(1800ms);
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_EQ(observer->watchCount(), 1u);
    app.setValue(QStringLiteral("text"), QStringLiteral("Intra: separate words"));
    waitFor([&] { return !suggestions.isEmpty(); }, "the suggestion");
    EXPECT_TRUE(suggestions.first().startsWith(QStringLiteral("seperate>separate@")));
}

} // namespace
