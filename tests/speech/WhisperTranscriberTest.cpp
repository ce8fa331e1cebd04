// The real whisper.cpp on a tiny random-weight model: the plumbing, never the words.
#include "speech/WhisperTranscriber.h"
#include "core/TavoError.h"
#include "speech/ModelFileIntegrity.h"
#include "speech/ParakeetRecognizer.h"
#include "support/TestSupport.h"
#include "support/TinyWhisperModel.h"

#include <QFile>

#include <gtest/gtest.h>
#include <whisper.h>

#include <chrono>
#include <cmath>
#include <random>
#include <stop_token>
#include <thread>

namespace tavo {
namespace {

std::vector<float> voiceLike(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / 16000.0f;
        samples[i] =
            0.2f * std::sin(2.0f * 3.14159265f * 180.0f * t) * std::sin(3.14159265f * 2.0f * t) + noise(random);
    }
    return samples;
}

// A bare engine run with the transcriber's settings, on a fresh context, for comparison.
QString bareTranscription(const QString& modelPath, const std::vector<float>& samples) {
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = false;
    whisper_context* context =
        whisper_init_from_file_with_params(QFile::encodeName(modelPath).constData(), contextParams);
    if (!context) return QStringLiteral("(no context)");
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = WhisperTranscriber::threadCount(WhisperTranscriber::activeCoreCount());
    params.no_timestamps = true;
    params.print_progress = false;
    params.print_realtime = false;
    params.language = "en";
    params.suppress_blank = true;
    QByteArray text;
    if (whisper_full(context, params, samples.data(), static_cast<int>(samples.size())) == 0) {
        for (int i = 0; i < whisper_full_n_segments(context); ++i)
            text.append(whisper_full_get_segment_text(context, i));
    } else {
        text = "(failed)";
    }
    whisper_free(context);
    return WhisperTranscriber::cleaned(QString::fromUtf8(text));
}

class WhisperTranscriberTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::limitToCores(3);
        path_ = new QString(test::makeScratchDir(QStringLiteral("whisper")) + QStringLiteral("/ggml-tiny-random.bin"));
        ASSERT_TRUE(test::TinyWhisperModel::write(*path_));
    }
    static void TearDownTestSuite() { delete path_; }
    static VerifiedModelFile model() {
        const auto digest = ModelFileIntegrity::sha256(*path_);
        // value() throws, failing the test, should the model not verify.
        return ModelFileIntegrity::verified(*path_, test::TinyWhisperModel::naturalSize(), digest.value_or("")).value();
    }
    static inline QString* path_ = nullptr;
};

TEST_F(WhisperTranscriberTest, TranscribesLikeABareEngineRunShortAndLong) {
    for (const std::size_t count : {std::size_t{16000}, std::size_t{40 * 16000}}) {
        SCOPED_TRACE(count);
        const std::vector<float> samples = voiceLike(count, 3);
        WhisperTranscriber transcriber(model(), QStringLiteral("en"));
        const QString text = transcriber.transcribe(samples);
        EXPECT_FALSE(text.isEmpty()); // this model always says a few (meaningless) words
        EXPECT_EQ(text, bareTranscription(*path_, samples));
    }
}

TEST_F(WhisperTranscriberTest, ShortInputIsPaddedWithSilenceToOnePointTwoSeconds) {
    const std::vector<float> samples = voiceLike(8000, 5);
    std::vector<float> padded = samples;
    padded.resize(19200, 0.0f);
    WhisperTranscriber transcriber(model(), QStringLiteral("en"));
    EXPECT_EQ(transcriber.transcribe(samples), bareTranscription(*path_, padded));
    // Empty input is padded the same way and does not fail.
    transcriber.transcribe({});
}

TEST_F(WhisperTranscriberTest, UnloadableModelFailsWithItsPath) {
    // A file the engine refuses cleanly (cut inside its weights), verified against its own
    // digest so it reaches the engine at all.
    QFile whole(*path_);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cutPath = *path_ + QStringLiteral(".cut");
    QFile cut(cutPath);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.readAll().chopped(5000));
    cut.close();
    const auto verified =
        ModelFileIntegrity::verified(cutPath, cut.size(), ModelFileIntegrity::sha256(cutPath).value());
    ASSERT_TRUE(verified);
    try {
        WhisperTranscriber transcriber(*verified, QStringLiteral("en"));
        FAIL() << "loaded a cut model";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Failed to load Whisper model: ") + cutPath);
    }
}

// The engine looks at the stop between its steps: a stop requested while a long recording is
// being transcribed ends the call there, cancelled, instead of after the last window.
TEST_F(WhisperTranscriberTest, AStopDuringALongRecordingEndsTheEngineCallCancelled) {
    const std::vector<float> samples = voiceLike(10 * 60 * 16000, 7); // ten minutes: twenty windows
    WhisperTranscriber transcriber(model(), QStringLiteral("en"));
    // The whole recording once, so that the stop below surely comes while the engine works.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(std::holds_alternative<QString>(transcriber.tryTranscribe(samples)));
    const auto whole = std::chrono::steady_clock::now() - began;

    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(whole / 5);
        stop.request_stop();
    });
    EXPECT_THROW(transcriber.tryTranscribe(samples, stop.get_token()), RecognitionCancelled);
    stopper.join();
    // The transcriber stays usable after a stop, and transcribes as before.
    std::vector<float> padded = voiceLike(16000, 3);
    padded.resize(19200, 0.0f);
    EXPECT_EQ(transcriber.transcribe(voiceLike(16000, 3)), bareTranscription(*path_, padded));
}

TEST(WhisperTranscriberSettingsTest, ThreadsLeaveTwoCoresFreeButUseAtLeastTwo) {
    const std::pair<int, int> cases[] = {{1, 2}, {3, 2}, {4, 2}, {10, 8}, {64, 62}};
    for (const auto& [cores, threads] : cases)
        EXPECT_EQ(WhisperTranscriber::threadCount(cores), threads) << cores;
    EXPECT_GE(WhisperTranscriber::activeCoreCount(), 1);
}

TEST(WhisperTranscriberSettingsTest, CleanedDropsNonSpeechTagsOnly) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  [BLANK_AUDIO]  "), QString()},
        {QStringLiteral("(music)"), QString()},
        {QStringLiteral("[inaudible)"), QString()},
        {QStringLiteral("♪♪♪"), QString()},
        {QStringLiteral("*laughs*"), QString()},
        {QStringLiteral("\n[Music]\t"), QString()},
        {QStringLiteral("[Music] hello"), QStringLiteral("[Music] hello")},
        {QStringLiteral(" Send it today. \n"), QStringLiteral("Send it today.")},
        {QStringLiteral("*a*b*"), QStringLiteral("*a*b*")},
        {QStringLiteral("♪ la la ♪"), QStringLiteral("♪ la la ♪")},
        {QStringLiteral("[a] [b]"), QStringLiteral("[a] [b]")},
        {QString(), QString()},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(WhisperTranscriber::cleaned(input), expected) << input.toStdString();
}

} // namespace
} // namespace tavo
