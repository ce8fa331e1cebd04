/*
 * Checks how a Parakeet model is downloaded, loaded and used, with an engine that plays a script
 * instead of using the network. Loading asks the engine for a download, turns its reports into
 * statuses on the main thread, and then has the engine load from the folder the download returned.
 * It runs on a worker while the main thread turns its event loop, which is what delivers the
 * statuses. The recognizer script is shared with the loaded models, so a test can change the
 * answers after loading.
 */
#include "speech/ParakeetTranscriber.h"
#include "speech/FakeParakeet.h"
#include "speech/ParakeetLiveSession.h"
#include "support/TestSupport.h"

#include "core/TavoError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

using namespace tavo;
using tavo::test::FakeModels;

namespace {

using Phase = ParakeetDownloadReport::Phase;

// An engine that plays a scripted download and records what it was asked.
class ScriptedEngine : public ParakeetEngine {
public:
    std::vector<ParakeetDownloadReport> reports;
    // The failures are functions, so each test can throw a type of its own; an empty one means
    // success. This one runs after all reports have been played.
    std::function<void()> downloadFailure;
    std::function<void()> loadFailure;
    // Runs inside loadModels() on the loading thread, before loadFailure gets its turn.
    std::function<void()> onLoad;
    std::optional<ParakeetModelVersion> downloaded;
    QString loadedFrom;
    bool present = false;

    // The two versions have different folders, so a mix-up would show in loadedFrom.
    QString defaultFolder(ParakeetModelVersion version) const override {
        return version == ParakeetModelVersion::v2 ? QStringLiteral("/models/v2") : QStringLiteral("/models/v3");
    }
    QString download(ParakeetModelVersion version, const ProgressHandler& progress, std::stop_token) override {
        downloaded = version;
        for (const auto& report : reports)
            progress(report);
        if (downloadFailure) downloadFailure();
        return defaultFolder(version);
    }
    // True only for the version's own default folder; a question about another folder gets false
    // even when present is set.
    bool modelsPresent(ParakeetModelVersion version, const QString& folder) const override {
        return present && folder == defaultFolder(version);
    }
    std::shared_ptr<ParakeetModels> loadModels(ParakeetModelVersion, const QString& folder) override {
        loadedFrom = folder;
        if (onLoad) onLoad();
        if (loadFailure) loadFailure();
        return std::make_shared<FakeModels>(script);
    }
    std::shared_ptr<test::RecognizerScript> script = std::make_shared<test::RecognizerScript>();
};

class TranscriberLoadTest : public ::testing::Test {
protected:
    // Runs load() on a background thread, as its callers do, while the main thread turns.
    std::unique_ptr<ParakeetTranscriber> load(TranscriptionModelID model) {
        std::unique_ptr<ParakeetTranscriber> result;
        // An exception that left the thread function would end the process, so it is carried over
        // and thrown again on the main thread.
        std::exception_ptr failure;
        // Atomic because the main thread polls it while the worker runs. result and failure can be
        // plain, as they are read only after join().
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                result = ParakeetTranscriber::load(model, engine, [this](const ModelPreparationStatus& s) {
                    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                    statuses.push_back(s);
                });
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        test::waitUntil([&] { return done.load(); });
        worker.join();
        // Delivers what was still queued when the worker finished.
        QCoreApplication::processEvents();
        if (failure) std::rethrow_exception(failure);
        return result;
    }

    ScriptedEngine engine;
    std::vector<ModelPreparationStatus> statuses;
};

TEST_F(TranscriberLoadTest, StatusesArriveInOrderAndLoadingPrecedesTheLoad) {
    const auto m = TranscriptionModelID::parakeetEnglish;
    // The first download is in share 0 of four: 2 × 0.25 / 4 = 0.125. The second listing moves on
    // to share 1, where 0.5 gives (1 + 1) / 4 = 0.5. Compiling gives the first loading status; the
    // second comes from load() itself.
    engine.reports = {{0, Phase::listing, 0, 0, {}},
                      {0.25, Phase::downloading, 0, 1, {}},
                      {0, Phase::listing, 0, 0, {}},
                      {0.5, Phase::downloading, 1, 1, {}},
                      {1, Phase::compiling, 0, 0, QStringLiteral("model")}};
    std::size_t deliveredAtLoad = 0;
    // Counts the statuses delivered when the engine starts loading. All four are there only if
    // load() waits for the main thread to receive them first.
    engine.onLoad = [&] { deliveredAtLoad = statuses.size(); };

    auto transcriber = load(m);
    ASSERT_TRUE(transcriber);
    EXPECT_EQ(engine.downloaded, ParakeetModelVersion::v2);
    EXPECT_EQ(engine.loadedFrom, QStringLiteral("/models/v2"));
    const std::vector<ModelPreparationStatus> expected = {
        ModelPreparationStatus::downloading(m, 0.125), ModelPreparationStatus::downloading(m, 0.5),
        ModelPreparationStatus::loading(m), ModelPreparationStatus::loading(m)};
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(deliveredAtLoad, expected.size());
}

TEST_F(TranscriberLoadTest, MultilingualIsVersionThree) {
    load(TranscriptionModelID::parakeetMultilingual);
    // No reports are set, so the version asked for is all that counts here; English asks for v2.
    EXPECT_EQ(engine.downloaded, ParakeetModelVersion::v3);
}

TEST_F(TranscriberLoadTest, ErrorsReachTheCallerUnchanged) {
    engine.downloadFailure = [] { throw TavoError(QStringLiteral("The network is unreachable.")); };
    EXPECT_THROW(
        try { load(TranscriptionModelID::parakeetEnglish); } catch (const TavoError& e) {
            // The message is checked inside, then the exception is thrown again so that
            // EXPECT_THROW still sees its type.
            EXPECT_EQ(e.message(), QStringLiteral("The network is unreachable."));
            throw;
        },
        TavoError);
    // A failed download ends the load before the engine is asked to load anything.
    EXPECT_TRUE(engine.loadedFrom.isEmpty());

    // Cleared, or the download would fail again and loadFailure would never run.
    engine.downloadFailure = nullptr;
    engine.loadFailure = [] { throw std::runtime_error("bad model"); };
    EXPECT_THROW(load(TranscriptionModelID::parakeetEnglish), std::runtime_error);
}

TEST_F(TranscriberLoadTest, WhisperModelIsRefused) {
    EXPECT_THROW(load(TranscriptionModelID::whisperBaseEnglish), TavoError);
    // The refusal comes before the engine is asked to download.
    EXPECT_FALSE(engine.downloaded.has_value());
}

TEST_F(TranscriberLoadTest, TranscribeCleansAndSwallowsFailures) {
    auto transcriber = load(TranscriptionModelID::parakeetEnglish);
    const std::vector<float> samples(16000, 0.0f);
    engine.script->answer = [](std::size_t, std::stop_token) { return QStringLiteral("  Hello world.\n"); };
    EXPECT_EQ(transcriber->transcribe(samples), QStringLiteral("Hello world."));
    // Replaces the answer of the recognizer already in use. The failure turns into empty text; the
    // caller sees no exception.
    engine.script->answer = [](std::size_t, std::stop_token) -> QString { throw TavoError(QStringLiteral("x")); };
    EXPECT_EQ(transcriber->transcribe(samples), QString());
    // One decoder state for each call, the failed one included.
    EXPECT_EQ(engine.script->stateLayers(), (std::vector<int>{2, 2}));
}

TEST_F(TranscriberLoadTest, FinalPassesAndLivePreviewsHaveRecognizersOfTheirOwn) {
    auto transcriber = load(TranscriptionModelID::parakeetEnglish);
    // Creating the session is enough to request its recognizer; it is never started. Loading
    // requested the one for final passes before it, which gives the order checked below.
    ParakeetLiveSession session(*transcriber);
    // The cast to a reference throws if the models are of another type, so the test cannot go on
    // with a null pointer.
    const auto& models = dynamic_cast<const FakeModels&>(*transcriber->models());
    // The use decides how a pass shares the cores with a concurrent one.
    EXPECT_EQ(models.uses, (std::vector<RecognizerUse>{RecognizerUse::finalPass, RecognizerUse::livePreview}));
}

TEST(TranscriberInstalledTest, AsksTheEngineAboutTheVersionsFolder) {
    ScriptedEngine engine;
    EXPECT_FALSE(ParakeetTranscriber::isInstalled(TranscriptionModelID::parakeetEnglish, engine));
    engine.present = true;
    EXPECT_TRUE(ParakeetTranscriber::isInstalled(TranscriptionModelID::parakeetEnglish, engine));
    EXPECT_TRUE(ParakeetTranscriber::isInstalled(TranscriptionModelID::parakeetMultilingual, engine));
    // A Whisper model is not installed as far as this engine goes, even while present is true.
    EXPECT_FALSE(ParakeetTranscriber::isInstalled(TranscriptionModelID::whisperSmallEnglish, engine));
}

} // namespace
