// The review store exists once per process, so reading its file at first use has a binary of
// its own: nothing may touch the store before this test writes the file.
#include "StoreTestSupport.h"

#include "processing/ConfidenceReviewStore.h"

using namespace tavo;

// Writes a two-record file, then asks for the store and compares what it loaded. Both records must
// come back in file order: the first has the earlier createdAt and still stays first.
TEST(ConfidenceReviewStoreLoadTest, TheFileIsReadOnFirstUseInItsOrder) {
    const QString file = ConfidenceReviewStore::defaultFileURL();
    ASSERT_TRUE(StoreFile::writeAtomically(file, R"([
        {"id":"00000000-0000-0000-0000-000000000002","createdAt":800000000,"primaryText":"meet at noon",
         "alternateText":"meet at new","context":"Mail","similarity":0.5},
        {"id":"00000000-0000-0000-0000-000000000001","createdAt":800000100,"primaryText":"call rob",
         "alternateText":"call bob","similarity":0.3333}])"));
    // This is the first call of shared() here, so the file has to be written before it.
    const std::vector<ConfidenceReview>& reviews = ConfidenceReviewStore::shared().reviews();
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].primaryText, QStringLiteral("meet at noon"));
    EXPECT_EQ(reviews[0].context, QStringLiteral("Mail"));
    EXPECT_EQ(reviews[1].context, std::nullopt);
    // Loading adds 978307200 to the stored seconds to get Unix time: 800000100 becomes 1778307300.
    EXPECT_EQ(reviews[1].createdAt, QDateTime::fromSecsSinceEpoch(978307200 + 800000100, Qt::UTC));
}

TEST(ConfidenceReviewStoreLoadTest, ARecordMissingAFieldSpoilsTheWholeFile) {
    QJsonObject object{{"id", "00000000-0000-0000-0000-000000000001"},
                       {"createdAt", 0},
                       {"primaryText", "a"},
                       {"alternateText", "b"},
                       {"similarity", 0.1}};
    EXPECT_TRUE(ConfidenceReview::fromJson(object).has_value());
    // A fresh copy loses one key per round, so each of the five fields is shown to be required by
    // itself. The context is not among them: the full object above has none and decodes.
    for (const QString& key : object.keys()) {
        QJsonObject missing = object;
        missing.remove(key);
        EXPECT_FALSE(ConfidenceReview::fromJson(missing).has_value()) << key.toStdString();
    }
    // An absent context is fine, but one of the wrong type rejects the record.
    object.insert("context", 7);
    EXPECT_FALSE(ConfidenceReview::fromJson(object).has_value());
}
