// Preparing a Whisper model for dictation: the verified file, the engine made from it, and the
// failures the user is told about. The files stand in for catalogue models: the right size, and
// a verification stamp as a finished download leaves it.
#include "dictation/WhisperEngineLoader.h"
#include "core/SerialQueue.h"
#include "speech/ModelStore.h"
#include "speech/VerificationStamp.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tavo {
namespace {

constexpr TranscriptionModelID model = TranscriptionModelID::whisperBaseEnglish;

// What a preparation reported. The failure is optional rather than a plain string, so that even an
// empty message would count as finished.
struct Outcome {
    std::vector<ModelPreparationStatus> progress;
    std::shared_ptr<RecognitionEngine> engine;
    std::optional<QString> failure;
    bool finished() const { return engine || failure; }
};

class WhisperEngineLoaderTest : public ::testing::Test {
protected:
    // The model folder has to exist before a file is placed in it: opening a QFile for writing
    // does not create folders.
    void SetUp() override { ModelStore::ensureDirectory(); }

    // A file of the model's published size that its stamp declares verified.
    static void placeStampedFile(bool realModel) {
        const QString path = ModelStore::destinationPath(model);
        // Clears away what an earlier test may have left, so each test starts from the kind of
        // file it asks for.
        QFile::remove(path);
        if (realModel) {
            ASSERT_TRUE(test::TinyWhisperModel::write(path, expectedSize(model)));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Right length, but no model data in it: it passes the size check and then cannot be
            // opened by the engine.
            ASSERT_TRUE(file.resize(expectedSize(model)));
        }
        // Read once the file is complete and closed, because the stamp records its size and
        // modification time. Writing to the file after this would leave the stamp describing an
        // older state.
        const auto identity = FileIdentity::of(path);
        ASSERT_TRUE(identity);
        ASSERT_TRUE(
            (VerificationStamp{identity->size, identity->modifiedAt, identity->fileIdentifier, expectedSHA256(model)})
                .write(path));
    }

    // Starts a preparation and waits for an engine or a failure. The callbacks fill the local
    // outcome by reference, so the function returns only after the wait.
    Outcome prepare(WhisperEngineLoader& loader) {
        Outcome outcome;
        RecognitionEngineLoader::Callbacks callbacks;
        callbacks.progress = [&](const ModelPreparationStatus& s) { outcome.progress.push_back(s); };
        callbacks.loaded = [&](std::shared_ptr<RecognitionEngine> engine) { outcome.engine = std::move(engine); };
        callbacks.failed = [&](const QString& message) { outcome.failure = message; };
        auto task = loader.prepare(model, queue, std::move(callbacks));
        EXPECT_TRUE(test::waitUntil([&] { return outcome.finished(); }, std::chrono::seconds(60)));
        return outcome;
    }

    SerialQueue queue{QStringLiteral("tavo.transcribe")};
};

TEST_F(WhisperEngineLoaderTest, AVerifiedFileIsLoadedWithoutDownloading) {
    test::LoopbackHttpServer hub; // serves nothing: a request would fail the preparation
    placeStampedFile(true);
    WhisperEngineLoader loader{ModelDownloadService(hub.base())};
    EXPECT_TRUE(loader.isInstalled(model));
    const Outcome outcome = prepare(loader);
    ASSERT_TRUE(outcome.engine) << outcome.failure.value_or(QString()).toStdString();
    EXPECT_FALSE(outcome.engine->isParakeet());
    // A Whisper engine offers no live words; callers get null and must be ready for it.
    EXPECT_EQ(outcome.engine->makeLivePreview(), nullptr);
    EXPECT_EQ(outcome.progress.back(), ModelPreparationStatus::loading(model));
    // Shows that the stamp was enough: the hub was not asked for anything.
    EXPECT_EQ(hub.requestCount(), 0);
}

TEST_F(WhisperEngineLoaderTest, AFileTheEngineCannotOpenIsReportedInTheUsersWords) {
    test::LoopbackHttpServer hub;
    // Stamped as verified but unreadable, so the failure comes from loading and not from the
    // download.
    placeStampedFile(false);
    WhisperEngineLoader loader{ModelDownloadService(hub.base())};
    // Begins before the preparation, since the engine's reason is written while the model loads,
    // and ends when the captured text is fetched just after.
    testing::internal::CaptureStderr();
    const Outcome outcome = prepare(loader);
    const QString logged = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(outcome.engine);
    EXPECT_EQ(outcome.failure, QStringLiteral("Tavo could not load the selected model into memory."));
    // The engine's own reason is not the user's to read, but it is kept for whoever looks.
    EXPECT_TRUE(logged.contains(QStringLiteral("[Whisper] Could not load ")) &&
                logged.contains(QStringLiteral("Failed to load Whisper model: ") + ModelStore::destinationPath(model)))
        << logged.toStdString();
}

TEST_F(WhisperEngineLoaderTest, AFailedDownloadReportsTheDownloadsOwnMessage) {
    // A stamped file from an earlier test would be loaded without a download, and nothing would
    // fail.
    QFile::remove(ModelStore::destinationPath(model));
    test::LoopbackHttpServer hub; // answers 404
    WhisperEngineLoader loader{ModelDownloadService(hub.base())};
    EXPECT_FALSE(loader.isInstalled(model));
    const Outcome outcome = prepare(loader);
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.failure->isEmpty());
    // A download that fails must not be reported as a model that would not load.
    EXPECT_NE(outcome.failure, QStringLiteral("Tavo could not load the selected model into memory."));
}

TEST_F(WhisperEngineLoaderTest, ACancelledPreparationReportsNothing) {
    test::LoopbackHttpServer hub;
    // A file that would load, so silence can only come from the cancellation.
    placeStampedFile(true);
    WhisperEngineLoader loader{ModelDownloadService(hub.base())};
    bool heard = false;
    RecognitionEngineLoader::Callbacks callbacks;
    callbacks.progress = [&](const ModelPreparationStatus&) { heard = true; };
    callbacks.loaded = [&](std::shared_ptr<RecognitionEngine>) { heard = true; };
    callbacks.failed = [&](const QString&) { heard = true; };
    auto task = loader.prepare(model, queue, std::move(callbacks));
    task->cancel();
    // Time for anything already on its way to arrive. The sync then lets the queue's work finish,
    // and the last short wait catches a callback that this work may have sent.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    queue.sync();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(heard);
}

// 50 of 200 gives 0.25. A total of 0 or -1 gives 0 instead of a division, 300 of 200 is held at 1,
// and a negative count at 0.
TEST(WhisperDownloadFractionTest, IsTheShareDoneWithinZeroAndOne) {
    EXPECT_EQ(WhisperEngineLoader::fraction(50, 200), 0.25);
    EXPECT_EQ(WhisperEngineLoader::fraction(10, 0), 0.0);
    EXPECT_EQ(WhisperEngineLoader::fraction(10, -1), 0.0);
    EXPECT_EQ(WhisperEngineLoader::fraction(300, 200), 1.0);
    EXPECT_EQ(WhisperEngineLoader::fraction(-5, 200), 0.0);
}

} // namespace
} // namespace tavo
