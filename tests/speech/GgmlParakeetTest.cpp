/*
 * Runs the real Parakeet engine on small generated models, from loading a file to live
 * transcription. Each test writes a model, has it verified, loads it and makes recognisers from
 * the loaded models. The tests pin down what a recogniser answers for different lengths of audio,
 * and when it throws: on a decoder state of the wrong size, a cancelled pass, a released
 * recogniser or a file that cannot be loaded. The last test feeds audio in chunks through a live
 * session and checks its updates.
 */
#include "speech/GgmlParakeetModels.h"
#include "speech/GgmlParakeetRecognizer.h"
#include "speech/ParakeetLiveSession.h"
#include "support/TestSupport.h"
#include "support/TinyParakeetModel.h"

#include "core/TavoError.h"
#include "speech/ModelFileIntegrity.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <thread>

using namespace tavo;

namespace {

// A quiet sine wave of amplitude 0.1, the same on each call. At 16,000 samples a second, a step of
// 0.05 radians is a tone of about 127 Hz.
std::vector<float> tone(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = 0.1f * std::sin(0.05f * float(i));
    return samples;
}

// Writes the model and checks it against its own size and digest, as a download would.
VerifiedModelFile writeModel(const test::TinyParakeetModel& model) {
    const QString path = test::makeScratchDir(QStringLiteral("parakeet")) + QStringLiteral("/model.bin");
    EXPECT_TRUE(model.writeTo(path));
    const QByteArray bytes = model.bytes();
    // The digest is taken from the file just written, while the size comes from the model in
    // memory, so a short write fails here and not later in the loader.
    auto verified = ModelFileIntegrity::verified(path, bytes.size(), *ModelFileIntegrity::sha256(path));
    if (!verified) throw std::runtime_error("the written model does not verify");
    return std::move(*verified);
}

// The real engine on a tiny generated model that answers its configured word each pass.
TEST(GgmlParakeetTest, TranscribesWithTheRealEngine) {
    auto models = GgmlParakeetModels::loadFile(writeModel({}));
    auto recognizer = models->makeRecognizer();
    EXPECT_EQ(recognizer->decoderLayerCount(), 2);
    struct Case {
        std::size_t samples;
        QString text;
    };
    // Empty input is no speech; very short input is padded, not fed to the engine as is.
    const Case cases[] = {{0, {}},
                          {1, QStringLiteral("tavo")},
                          {300, QStringLiteral("tavo")},
                          {16000, QStringLiteral("tavo")},
                          {40000, QStringLiteral("tavo")}};
    // The state's layer count must equal the model's, which is 2 for the default model.
    for (const Case& c : cases)
        EXPECT_EQ(recognizer->transcribe(tone(c.samples), DecoderState{2}), c.text) << c.samples;
}

TEST(GgmlParakeetTest, ModelThatHearsNothingGivesEmptyText) {
    test::TinyParakeetModel silent;
    // The word and the layer count are part of the file's contents, so both are set before
    // writeModel.
    silent.word.clear();
    silent.decoderLayers = 1;
    auto models = GgmlParakeetModels::loadFile(writeModel(silent));
    auto recognizer = models->makeRecognizer();
    EXPECT_EQ(recognizer->decoderLayerCount(), 1);
    EXPECT_EQ(recognizer->transcribe(tone(16000), DecoderState{1}), QString());
    // A decoder state that does not fit the model is refused, not handed to the engine.
    EXPECT_THROW(recognizer->transcribe(tone(16000), DecoderState{2}), TavoError);
}

TEST(GgmlParakeetTest, RecognizersOverSharedModelsRunConcurrently) {
    auto models = GgmlParakeetModels::loadFile(writeModel({}));
    std::vector<std::thread> threads;
    std::atomic<int> right = 0;
    for (std::size_t length : {16000, 20800}) {
        // Each thread makes its own recogniser and shares just the loaded models. The length is
        // captured by value because the loop variable changes while the thread runs; the counter
        // is atomic because both threads may raise it at once.
        threads.emplace_back([models, &right, length] {
            if (models->makeRecognizer()->transcribe(tone(length), DecoderState{2}) == QStringLiteral("tavo")) ++right;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(right, 2);
}

TEST(GgmlParakeetTest, CancelledAndReleasedRecognizersRefuse) {
    auto models = GgmlParakeetModels::loadFile(writeModel({}));
    auto recognizer = models->makeRecognizer();
    std::stop_source stop;
    // Requested before the pass starts, so the call must notice a stop that is already there.
    // Cancelling throws RecognitionCancelled, whereas a released recogniser throws TavoError.
    stop.request_stop();
    EXPECT_THROW(recognizer->transcribe(tone(16000), DecoderState{2}, stop.get_token()), RecognitionCancelled);
    recognizer->release();
    EXPECT_THROW(recognizer->transcribe(tone(16000), DecoderState{2}), TavoError);
    recognizer->release(); // twice is harmless
}

TEST(GgmlParakeetTest, UnloadableFilesThrow) {
    // A file that went away after its check.
    const VerifiedModelFile gone = writeModel({});
    QFile::remove(gone.path());
    try {
        GgmlParakeetModels::loadFile(gone);
        // Without this, a load that wrongly succeeded would skip the catch and the test would
        // pass.
        ADD_FAILURE() << "loaded a missing file";
    } catch (const TavoError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed to load Parakeet model: ") + gone.path());
    }
    // A file published cut inside its tensors: its digest matches, the loader refuses it.
    const QByteArray whole = test::TinyParakeetModel{}.bytes();
    const QString cut = test::makeScratchDir() + QStringLiteral("/cut.bin");
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Drops the last 1000 bytes. Size and digest are then taken from the shortened file, so
    // verification succeeds and the refusal has to come from the loader.
    file.write(whole.left(whole.size() - 1000));
    file.close();
    auto verified = ModelFileIntegrity::verified(cut, whole.size() - 1000, *ModelFileIntegrity::sha256(cut));
    ASSERT_TRUE(verified);
    EXPECT_THROW(GgmlParakeetModels::loadFile(*verified), TavoError);
}

TEST(GgmlParakeetTest, LiveSessionOverTheRealEngine) {
    auto models = GgmlParakeetModels::loadFile(writeModel({}));
    ParakeetLiveSession session(*models);
    AudioSampleFeed feed;
    std::vector<QString> updates;
    bool ended = false;
    session.start(feed.stream(), [&](const QString& text) { updates.push_back(text); });
    session.whenLoopEnds([&] { ended = true; });
    const std::vector<float> audio = tone(24000);
    // 24000 samples make 15 full chunks of 1600. The length must stay a multiple of 1600, or the
    // last subspan would reach past the end of the audio.
    for (std::size_t offset = 0; offset < audio.size(); offset += 1600)
        feed.append(std::span<const float>(audio).subspan(offset, 1600));
    // Ends the stream, which lets the session's loop finish and set ended; the wait below depends
    // on it.
    feed.finish();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    session.stop();
    // Two passes heard the same word and both were reported: an update that repeats the previous
    // text is not dropped.
    EXPECT_EQ(updates, (std::vector<QString>{QStringLiteral("tavo"), QStringLiteral("tavo")}));
}

} // namespace
