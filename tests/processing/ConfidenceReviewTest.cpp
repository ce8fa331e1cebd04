/*
 * Checks how a dictation gets a second opinion and how doubtful ones are kept. FakeWhisper
 * supplies a scripted engine: saying() adds a text and returns a recording whose length is that
 * text's index, verify() takes it with the primary text, and a low enough similarity score puts a
 * review at the front of the one ConfidenceReviewStore. That store outlives each test, so the
 * fixture clears it first. Tests that expect no review from a running verifier call settle(),
 * which queues a marker behind the earlier work and waits for it to come through.
 */
#include "StoreTestSupport.h"

#include "core/NotificationCenter.h"
#include "core/TavoError.h"
#include "processing/BackgroundConfidenceVerifier.h"
#include "processing/ConfidenceReviewStore.h"
#include "processing/TranscriptSimilarity.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <type_traits>

using namespace tavo;

namespace {

// A recording is n samples long; the fake engine hears the n-th text of its script.
std::vector<float> recording(int n) { return std::vector<float>(static_cast<std::size_t>(n), 0.0f); }

// Stands in for Whisper: what it was asked to load, and what it hears.
struct FakeWhisper {
    // Held by the engine's steps while they read or change the script, the loads and the counters.
    // It is not recursive, so nothing that holds it may call holdUntilStopped(), saying() or
    // loadCount().
    std::mutex mutex;
    // The empty text takes index 0, so the first line added by saying() gets index 1 and no
    // scripted recording is empty.
    QStringList script{QString()};
    std::vector<std::pair<QString, QString>> loads; // model path, language
    // Counts down with each load that throws. A failed load is still listed in `loads`, because
    // the entry is added before the throw.
    int failingLoads = 0;
    std::shared_future<void> gate; // when set, each transcription waits for it
    bool gateTimedOut = false;
    // A load or a pass that lasts until it is told to stop (a large model, a long recording).
    bool loadsUntilStopped = false;
    bool transcribesUntilStopped = false;
    // True while a step is held. A test waits for it before it stops the verifier, so that the
    // stop arrives in the middle of the step and not ahead of it.
    bool waitingForStop = false;
    bool stopNeverCame = false;
    int passes = 0;

    // Holds the calling step until `stop` is requested (or 20 s passed: a stop that never came).
    void holdUntilStopped(const std::stop_token& stop) {
        // The wait gives the lock back while it sleeps, so isWaitingForStop() can look in from the
        // test's thread.
        std::unique_lock lock(mutex);
        waitingForStop = true;
        // Nobody notifies this condition and its predicate stays false, so only a stop or the time
        // limit ends the wait. Both make wait_for return false; the token then tells them apart.
        std::condition_variable_any never;
        if (!never.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; }) && !stop.stop_requested())
            stopNeverCame = true;
        waitingForStop = false;
    }
    bool isWaitingForStop() {
        std::lock_guard lock(mutex);
        return waitingForStop;
    }

    // Refers to its FakeWhisper without owning it, so the FakeWhisper has to live until the last
    // engine is gone.
    class Engine : public SecondOpinionEngine {
    public:
        explicit Engine(FakeWhisper& owner) : owner_(owner) {}
        QString transcribe(const std::vector<float>& samples, std::stop_token stop) override {
            {
                // Counted before anything can hold the pass, so a pass that is stopped halfway
                // still counts.
                std::lock_guard lock(owner_.mutex);
                ++owner_.passes;
            }
            // Called without the lock, which holdUntilStopped() takes itself.
            if (owner_.transcribesUntilStopped) owner_.holdUntilStopped(stop);
            std::shared_future<void> gate;
            {
                // The gate is copied under the lock and waited for outside it. Waiting with the
                // lock held would block the test's own calls to saying() and loadCount().
                std::lock_guard lock(owner_.mutex);
                gate = owner_.gate;
            }
            // A future that was never set is not valid and must not be waited on; a test without a
            // gate goes straight on.
            if (gate.valid() && gate.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                std::lock_guard lock(owner_.mutex);
                owner_.gateTimedOut = true;
            }
            std::lock_guard lock(owner_.mutex);
            // The length of the recording is the index into the script. QList::value() gives an
            // empty text for an index past the end.
            return owner_.script.value(static_cast<qsizetype>(samples.size()));
        }

    private:
        FakeWhisper& owner_;
    };

    // Read each time the source is asked, so a test can change the model between two dictations.
    // No value means that no model is available.
    std::optional<QString> activeModel = QStringLiteral("/models/ggml-small.en.bin");

    // Both functions capture `this`, so the source must not be used after the FakeWhisper has
    // gone.
    SecondOpinionSource source() {
        return {[this] { return activeModel; },
                [this](const QString& path, const QString& language,
                       std::stop_token stop) -> std::unique_ptr<SecondOpinionEngine> {
                    // A held load goes on after the stop and still returns an engine, which lets a
                    // test check that this late engine is not used.
                    if (loadsUntilStopped) holdUntilStopped(stop);
                    std::lock_guard lock(mutex);
                    loads.emplace_back(path, language);
                    if (failingLoads > 0) {
                        --failingLoads;
                        throw TavoError(QStringLiteral("Failed to load Whisper model: ") + path);
                    }
                    return std::make_unique<Engine>(*this);
                }};
    }
    // Adds a line to the script; the recording of that length makes the engine hear it.
    std::vector<float> saying(const QString& text) {
        std::lock_guard lock(mutex);
        script.append(text);
        // The index of the line just added: after the first call the script has two entries and
        // the recording is one sample long.
        return recording(static_cast<int>(script.size() - 1));
    }
    std::size_t loadCount() {
        std::lock_guard lock(mutex);
        return loads.size();
    }
};

AppContextSnapshot target(std::optional<QString> name,
                          std::optional<QString> bundle = QStringLiteral("org.example.mail")) {
    AppContextSnapshot context;
    context.processIdentifier = 4242;
    context.applicationName = std::move(name);
    context.bundleIdentifier = std::move(bundle);
    context.capturedAt = QDateTime::currentDateTimeUtc();
    return context;
}

TEST(TranscriptSimilarityTest, ScoresTheShareOfCommonWords) {
    struct Case {
        const char* a;
        const char* b;
        double score;
    };
    // The score is the number of shared distinct words divided by the number of distinct words in
    // both texts together. "meet at noon" and "meet at new" share 2 of 4, which gives 0.5; "room
    // 101" and "room 102" share 1 of 3. Repeats, order, case and punctuation do not count, and two
    // texts without words score 1.0.
    const Case cases[] = {
        {"Send the report today", "send the report today.", 1.0},
        {"meet at noon", "meet at new", 0.5},
        {"...", "?! --", 1.0},
        {"", "", 1.0},
        {"a a b", "a b", 1.0},
        {"b a", "a b", 1.0},
        {"hello", "", 0.0},
        {"Don't stop", "don t stop", 1.0},
        {"\u00C9COLE", "\u00E9cole", 1.0},
        {"room 101", "room 102", 1.0 / 3.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TranscriptSimilarity::score(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.score)
            << c.a << " / " << c.b;
    // The apostrophe splits "It's" into "it" and "s"; the other two words fold to "it", which the
    // set holds once.
    EXPECT_EQ(TranscriptSimilarity::words(QStringLiteral("It's it, IT")), (QSet<QString>{"it", "s"}));
}

class ConfidenceReviewTest : public test::StoreTest {
protected:
    // The store and the settings are shared by the whole process, so each test starts from an
    // empty list with the check switched on. A Parakeet model is chosen because a dictation made
    // with a Whisper model gets no second pass.
    void SetUp() override {
        StoreTest::SetUp();
        ConfidenceReviewStore::shared().clear();
        UserDefaults::standard().set(SettingsKey::enableConfidenceVerification, true);
        Settings::setTranscriptionModel(TranscriptionModelID::parakeetEnglish);
    }
    // Refers to the store's live list. A test that needs a review after more dictations has to
    // copy it.
    static const std::vector<ConfidenceReview>& reviews() { return ConfidenceReviewStore::shared().reviews(); }

    // Runs a dictation that always gives a review after everything queued before it, and waits
    // for that review: every earlier second pass has then been handled.
    void settle(BackgroundConfidenceVerifier& verifier, FakeWhisper& whisper) {
        // The number makes each marker unique, so a wait cannot be satisfied by an earlier one.
        // The two texts share no word and score 0.0, which always gives a review.
        const QString marker = QStringLiteral("marker %1").arg(++markers_);
        verifier.verify(whisper.saying(QStringLiteral("something else entirely")), marker, std::nullopt);
        // New reviews go to the front, so the marker is looked for there.
        ASSERT_TRUE(test::waitUntil([&] { return !reviews().empty() && reviews().front().primaryText == marker; }));
        // Takes the marker out again, so the caller sees only the reviews of its own dictations.
        ConfidenceReviewStore::shared().remove(reviews().front().id);
    }

    int markers_ = 0;
};

TEST_F(ConfidenceReviewTest, TheStoreIsOneInstanceOnItsDefaultFile) {
    // Checked while compiling: a second store on the same file could overwrite what the first one
    // saved, so none can be built or copied.
    static_assert(!std::is_default_constructible_v<ConfidenceReviewStore>);
    static_assert(!std::is_constructible_v<ConfidenceReviewStore, QString>);
    static_assert(!std::is_copy_constructible_v<ConfidenceReviewStore>);
    EXPECT_EQ(&ConfidenceReviewStore::shared(), &ConfidenceReviewStore::shared());
    EXPECT_EQ(ConfidenceReviewStore::shared().storageURL(), ConfidenceReviewStore::defaultFileURL());
    EXPECT_TRUE(ConfidenceReviewStore::defaultFileURL().endsWith(QStringLiteral("/Tavo/confidence-reviews.json")));
}

TEST_F(ConfidenceReviewTest, TheStoreKeepsTheNewestHundredAndSavesEachChange) {
    ConfidenceReviewStore& store = ConfidenceReviewStore::shared();
    test::NotificationCounter posts(Notification::confidenceReviewsDidChange);
    // One more than the store keeps. The last insert pushes out "dictation 1", so "dictation 2"
    // ends up at the back. Odd numbers get a context: 101, at the front, has one and 100, right
    // behind it, has none.
    for (int n = 1; n <= 101; ++n) {
        ConfidenceReview review;
        review.primaryText = QStringLiteral("dictation %1").arg(n);
        review.alternateText = QStringLiteral("second %1").arg(n);
        review.similarity = 0.5;
        if (n % 2) review.context = QStringLiteral("Mail");
        store.insert(review);
    }
    ASSERT_EQ(store.reviews().size(), 100u);
    EXPECT_EQ(store.reviews().front().primaryText, QStringLiteral("dictation 101"));
    EXPECT_EQ(store.reviews().back().primaryText, QStringLiteral("dictation 2"));
    EXPECT_EQ(posts.count(), 101);

    // An insert can return before its write is done, so the file is read only after the pending
    // writes.
    store.waitForPendingWrites();
    const QJsonArray array = test::fileJson(store.storageURL()).array();
    ASSERT_EQ(array.size(), 100);
    EXPECT_EQ(array.at(0).toObject().value(QStringLiteral("context")).toString(), QStringLiteral("Mail"));
    // A missing context is left out of the object and not written as null or as an empty text.
    EXPECT_FALSE(array.at(1).toObject().contains(QStringLiteral("context")));
    EXPECT_TRUE(array.at(0).toObject().value(QStringLiteral("createdAt")).isDouble());
    const auto decoded = ConfidenceReview::fromJson(array.at(0).toObject());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->id, store.reviews().front().id);
    EXPECT_EQ(decoded->similarity, 0.5);

    store.remove(store.reviews()[1].id);
    EXPECT_EQ(store.reviews().size(), 99u);
    store.clear();
    EXPECT_EQ(test::fileContents(store.storageURL()), QByteArray("[]"));
    // The 101 inserts, one remove and one clear each posted once.
    EXPECT_EQ(posts.count(), 103);
}

TEST_F(ConfidenceReviewTest, ADoubtfulDictationBecomesAReview) {
    FakeWhisper whisper;
    BackgroundConfidenceVerifier verifier(whisper.source());
    verifier.verify(whisper.saying(QStringLiteral("meet at new")), QStringLiteral("meet at noon"),
                    target(QStringLiteral("Mail")));
    ASSERT_TRUE(test::waitUntil([] { return !reviews().empty(); }));
    // A copy, since the dictations below put new reviews in front of this one.
    const ConfidenceReview review = reviews().front();
    EXPECT_EQ(review.primaryText, QStringLiteral("meet at noon"));
    EXPECT_EQ(review.alternateText, QStringLiteral("meet at new"));
    EXPECT_EQ(review.context, QStringLiteral("Mail"));
    EXPECT_DOUBLE_EQ(review.similarity, 0.5);

    // The label falls back to the identifier, and is absent without either.
    verifier.verify(whisper.saying(QStringLiteral("call bob")), QStringLiteral("call rob"),
                    target(std::nullopt, QStringLiteral("org.example.mail")));
    verifier.verify(whisper.saying(QStringLiteral("call bob")), QStringLiteral("call rob"),
                    target(std::nullopt, std::nullopt));
    ASSERT_TRUE(test::waitUntil([] { return reviews().size() == 3; }));
    // The newest comes first: index 1 is the dictation that had only an identifier, index 0 the
    // one that had neither.
    EXPECT_EQ(reviews()[1].context, QStringLiteral("org.example.mail"));
    EXPECT_EQ(reviews()[0].context, std::nullopt);
    // One engine served every run.
    EXPECT_EQ(whisper.loadCount(), 1u);
    EXPECT_EQ(whisper.loads.front(), std::make_pair(QStringLiteral("/models/ggml-small.en.bin"), QStringLiteral("en")));
}

TEST_F(ConfidenceReviewTest, OnlyScoresBelowTheThresholdAreKept) {
    // 41 shared words out of 50 is exactly 0.82; out of 51 it is just below.
    QStringList shared;
    for (int n = 0; n < 41; ++n)
        shared.append(QStringLiteral("w%1").arg(n));
    const QString primary = shared.join(u' ');
    QStringList nine;
    for (int n = 0; n < 9; ++n)
        nine.append(QStringLiteral("x%1").arg(n));
    const QString atThreshold = primary + u' ' + nine.join(u' ');
    const QString below = atThreshold + QStringLiteral(" x9");
    // Compared exactly: if the score were off by a rounding step, the run below would no longer
    // test the threshold itself.
    ASSERT_EQ(TranscriptSimilarity::score(primary, atThreshold), 0.82);

    FakeWhisper whisper;
    BackgroundConfidenceVerifier verifier(whisper.source());
    verifier.verify(whisper.saying(atThreshold), primary, std::nullopt);
    verifier.verify(whisper.saying(QStringLiteral("Send the report today.")), QStringLiteral("send the report today"),
                    std::nullopt);
    // A second pass that heard nothing shares no word with the dictation and would score 0.0, yet
    // it must not become a review.
    verifier.verify(whisper.saying(QString()), QStringLiteral("nothing heard"), std::nullopt);
    // That a review does not come cannot be waited for. Once the marker is through, the three runs
    // before it have been handled.
    settle(verifier, whisper);
    EXPECT_TRUE(reviews().empty());

    // One word more in the union makes 41 of 51, about 0.804, and that is kept.
    verifier.verify(whisper.saying(below), primary, std::nullopt);
    ASSERT_TRUE(test::waitUntil([] { return !reviews().empty(); }));
    EXPECT_LT(reviews().front().similarity, 0.82);
}

TEST_F(ConfidenceReviewTest, NoSecondPassUnlessEverythingAllowsIt) {
    FakeWhisper whisper;
    BackgroundConfidenceVerifier verifier(whisper.source());
    // These texts score 0.5, so a review would follow if the second pass ran. When none comes, the
    // reason is the condition being tested.
    const auto doubtful = [&](const std::optional<AppContextSnapshot>& context) {
        verifier.verify(whisper.saying(QStringLiteral("meet at new")), QStringLiteral("meet at noon"), context);
    };
    AppContextSnapshot secure = target(QStringLiteral("Passwords"));
    secure.isSecureField = true;
    AppContextSnapshot session = target(QStringLiteral("Mail"));
    session.privateSessionActive = true;
    // The list holds upper case and the dictation below has lower case: identifiers are matched
    // without regard to case.
    UserDefaults::standard().set(SettingsKey::privateBundleIdentifiers, QStringList{"ORG.EXAMPLE.DIARY"});
    doubtful(secure);
    doubtful(session);
    doubtful(target(QStringLiteral("Diary"), QStringLiteral("org.example.diary")));

    UserDefaults::standard().set(SettingsKey::enableConfidenceVerification, false);
    doubtful(std::nullopt);
    // Each condition is put back before the next one is tried, so every dictation here is refused
    // for a single reason.
    UserDefaults::standard().set(SettingsKey::enableConfidenceVerification, true);
    Settings::setTranscriptionModel(TranscriptionModelID::whisperSmallEnglish);
    doubtful(std::nullopt);
    Settings::setTranscriptionModel(TranscriptionModelID::parakeetMultilingual);
    whisper.activeModel = std::nullopt;
    doubtful(std::nullopt);
    EXPECT_EQ(whisper.loadCount(), 0u);

    whisper.activeModel = QStringLiteral("/models/ggml-base.en.bin");
    settle(verifier, whisper);
    EXPECT_TRUE(reviews().empty());
    // The one load was made for the marker; a refused dictation that was handled late would have
    // added another.
    EXPECT_EQ(whisper.loadCount(), 1u);
}

TEST_F(ConfidenceReviewTest, TheEngineIsReloadedOnlyForAnotherModelFile) {
    FakeWhisper whisper;
    BackgroundConfidenceVerifier verifier(whisper.source());
    settle(verifier, whisper);
    EXPECT_EQ(whisper.loadCount(), 1u);

    // A new language alone keeps the loaded engine; a new model file loads one in that language.
    UserDefaults::standard().set(SettingsKey::language, QStringLiteral("auto"));
    settle(verifier, whisper);
    EXPECT_EQ(whisper.loadCount(), 1u);
    whisper.activeModel = QStringLiteral("/models/ggml-large-v3-turbo.bin");
    settle(verifier, whisper);
    ASSERT_EQ(whisper.loadCount(), 2u);
    EXPECT_EQ(whisper.loads.back(),
              std::make_pair(QStringLiteral("/models/ggml-large-v3-turbo.bin"), QStringLiteral("auto")));
}

// A model that cannot be loaded is said once, with its reason, where the switch is; the same
// file is not loaded again at every dictation, and another model clears the word.
TEST_F(ConfidenceReviewTest, AModelThatCannotLoadIsReportedOnceAndNotRetried) {
    FakeWhisper whisper;
    // Only the first load throws. If the failed file were tried again it would load, and the count
    // below would be 3.
    whisper.failingLoads = 1;
    auto status = std::make_shared<SecondOpinionStatus>();
    int changes = 0;
    QObject observer;
    NotificationCenter::shared().observe(Notification::secondOpinionDidChange, &observer,
                                         [&changes](QObject*) { ++changes; });
    BackgroundConfidenceVerifier verifier(whisper.source(), status);
    verifier.verify(whisper.saying(QStringLiteral("meet at new")), QStringLiteral("meet at noon"), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return status->problem().has_value(); }));
    EXPECT_EQ(*status->problem(), QStringLiteral("The second opinion is off: Tavo could not load ggml-small.en.bin "
                                                 "(Failed to load Whisper model: /models/ggml-small.en.bin)."));
    // Doubtful as well, but with the same model file, so it must end without a load and without a
    // review.
    verifier.verify(whisper.saying(QStringLiteral("call bob")), QStringLiteral("call rob"), std::nullopt);

    whisper.activeModel = QStringLiteral("/models/ggml-base.en.bin");
    settle(verifier, whisper);
    ASSERT_EQ(whisper.loadCount(), 2u) << "the failed file was loaded again";
    EXPECT_EQ(whisper.loads.back().first, QStringLiteral("/models/ggml-base.en.bin"));
    EXPECT_FALSE(status->problem().has_value());
    // One notice when the problem was set and one when the next model cleared it. The dictation
    // that was skipped in between posts nothing.
    EXPECT_EQ(changes, 2);
}

TEST_F(ConfidenceReviewTest, VerifyNeverWaitsForTheSecondPass) {
    FakeWhisper whisper;
    std::promise<void> release;
    // Set before the first dictation, so the first pass is already held when it starts.
    whisper.gate = release.get_future().share();
    BackgroundConfidenceVerifier verifier(whisper.source());
    verifier.verify(whisper.saying(QStringLiteral("meet at new")), QStringLiteral("meet at noon"), std::nullopt);
    verifier.verify(whisper.saying(QStringLiteral("call bob")), QStringLiteral("call rob"), std::nullopt);
    // Both calls have returned while the engine is still held.
    release.set_value();
    ASSERT_TRUE(test::waitUntil([] { return reviews().size() == 2; }));
    // If verify() waited for the pass, the gate could not be opened in time and the engine would
    // have given up after 20 seconds.
    EXPECT_FALSE(whisper.gateTimedOut);
    EXPECT_EQ(reviews().front().primaryText, QStringLiteral("call rob"));
}

TEST_F(ConfidenceReviewTest, AQuitNeverWaitsForTheSecondPass) {
    struct Case {
        const char* when;
        bool loadsUntilStopped;
        bool transcribesUntilStopped;
        int passes; // a model that finished loading after the stop is never used
    };
    const Case cases[] = {
        {"while the model loads", true, false, 0},
        {"while the engine transcribes", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Shared, so that its use count shows when the verifier's work has let go of it.
        auto whisper = std::make_shared<FakeWhisper>();
        whisper->loadsUntilStopped = c.loadsUntilStopped;
        whisper->transcribesUntilStopped = c.transcribesUntilStopped;
        // The verifier's work holds the stand-in until it has let go of everything.
        SecondOpinionSource source = whisper->source();
        // The original function captures only a plain pointer. The wrapper adds a shared one, so
        // the FakeWhisper lives as long as any work that can still load.
        source.load = [whisper, load = source.load](const QString& path, const QString& language,
                                                    std::stop_token stop) { return load(path, language, stop); };
        auto verifier = std::make_unique<BackgroundConfidenceVerifier>(std::move(source));
        verifier->verify(whisper->saying(QStringLiteral("meet at new")), QStringLiteral("meet at noon"), std::nullopt);
        // Stopping earlier could end the work before the step under test had begun.
        ASSERT_TRUE(test::waitUntil([&] { return whisper->isWaitingForStop(); }));
        // What quitting does.
        verifier->stop();
        // A dictation after the stop must start no pass; the counts below would show it.
        verifier->verify(whisper->saying(QStringLiteral("call bob")), QStringLiteral("call rob"), std::nullopt);
        verifier.reset();
        // The work may outlast the verifier, so its end is seen by the use count falling to 1. The
        // limit is longer than the 20 seconds of holdUntilStopped(), so a stop that never came is
        // reported as such.
        ASSERT_TRUE(test::waitUntil([&] { return whisper.use_count() == 1; }, std::chrono::seconds(30)));
        EXPECT_FALSE(whisper->stopNeverCame);
        EXPECT_EQ(whisper->passes, c.passes);
        // Lets anything already posted to this thread arrive, so that a late review would be seen
        // by the check below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(reviews().empty());
    }
}

} // namespace
