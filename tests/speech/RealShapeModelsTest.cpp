// The benchmarks time the engines on random-weight files with the catalogue models' shapes.
// Their figures mean something only if the shapes are the published ones and the decoders emit
// the token rate the files are made for; both are checked here (on cut-down shapes where a
// file is written, so the test stays small).
#include "support/RealShapeModels.h"
#include "core/TranscriptionModel.h"
#include "speech/PublishedModelFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <parakeet.h>
#include <whisper.h>

#include <cmath>
#include <vector>

using namespace tavo;

namespace {

std::vector<float> speechBand(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / 16000.0f;
        samples[i] = 0.1f * std::sin(6.2831853f * 180.0f * t) * (1.0f + std::sin(6.2831853f * 3.0f * t));
    }
    return samples;
}

// Tokens of the whole text, special ones (start, end, no-timestamps) left out.
int whisperTextTokens(const QString& path, const std::vector<float>& samples) {
    whisper_log_set([](enum wsp_ggml_log_level, const char*, void*) {}, nullptr);
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = false;
    whisper_context* context = whisper_init_from_file_with_params(QFile::encodeName(path).constData(), contextParams);
    if (!context) return -1;
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = 2;
    params.no_timestamps = true;
    params.print_progress = false;
    params.language = "en";
    params.suppress_blank = true;
    int tokens = -1;
    if (whisper_full(context, params, samples.data(), static_cast<int>(samples.size())) == 0) {
        tokens = 0;
        for (int s = 0; s < whisper_full_n_segments(context); ++s) {
            for (int t = 0; t < whisper_full_n_tokens(context, s); ++t)
                if (whisper_full_get_token_id(context, s, t) < whisper_token_eot(context)) ++tokens;
        }
    }
    whisper_free(context);
    return tokens;
}

} // namespace

TEST(RealShapeModelsTest, ShapesGiveThePublishedFileSizes) {
    struct Case {
        TranscriptionModelID model;
        std::int64_t shapeSize;
        std::int64_t minimum;
    };
    const Case cases[] = {
        {TranscriptionModelID::whisperBaseEnglish, test::WhisperShape::baseEnglish().publishedSize,
         test::minimumFileSize(test::WhisperShape::baseEnglish())},
        {TranscriptionModelID::whisperSmallEnglish, test::WhisperShape::smallEnglish().publishedSize,
         test::minimumFileSize(test::WhisperShape::smallEnglish())},
        {TranscriptionModelID::whisperLargeTurbo, test::WhisperShape::largeV3Turbo().publishedSize,
         test::minimumFileSize(test::WhisperShape::largeV3Turbo())},
        {TranscriptionModelID::parakeetEnglish, test::ParakeetShape::v2F16().publishedSize,
         test::minimumFileSize(test::ParakeetShape::v2F16())},
        {TranscriptionModelID::parakeetMultilingual, test::ParakeetShape::v3Q8().publishedSize,
         test::minimumFileSize(test::ParakeetShape::v3Q8())},
    };
    for (const Case& c : cases) {
        const std::int64_t published = PublishedModelFile::of(c.model).size;
        EXPECT_EQ(c.shapeSize, published) << int(c.model);
        // Everything but the token texts is fixed by the shapes; the texts of the published
        // vocabularies average 4 to 7 bytes, so the tensors alone land within 0.4 % of the file.
        EXPECT_LE(c.minimum, published) << int(c.model);
        EXPECT_GT(double(c.minimum), 0.996 * double(published)) << int(c.model);
    }
}

TEST(RealShapeModelsTest, WhisperDecoderEmitsTheTokensOfEachWindow) {
    test::WhisperShape shape = test::WhisperShape::baseEnglish();
    shape.audioState = shape.textState = 64;
    shape.audioLayers = shape.textLayers = 1;
    shape.publishedSize = 12'000'000; // token texts padded to a chosen size
    const QString path = test::makeScratchDir(QStringLiteral("shapes")) + QStringLiteral("/whisper.bin");
    ASSERT_TRUE(test::writeWhisperModel(path, shape, 20));
    EXPECT_EQ(QFileInfo(path).size(), shape.publishedSize);

    EXPECT_EQ(whisperTextTokens(path, speechBand(5)), 20);
    // Each window's prompt holds the text of those before it, so its end moves: the model is
    // made for a number of windows. 70 s are three windows.
    ASSERT_TRUE(test::setWhisperTokensPerWindow(path, shape, 20, 3));
    EXPECT_EQ(whisperTextTokens(path, speechBand(70)), 60);
    // 30 s windows at the speech rate, until the prompt's history is full and beyond.
    ASSERT_TRUE(test::setWhisperTokensPerWindow(path, shape, 111, 5));
    EXPECT_EQ(whisperTextTokens(path, speechBand(150)), 555);
    EXPECT_EQ(QFileInfo(path).size(), shape.publishedSize);

    // A file of another shape is left alone.
    test::WhisperShape other = shape;
    other.textState = 128;
    EXPECT_FALSE(test::setWhisperTokensPerWindow(path, other, 5));
    // A size the shapes alone exceed cannot be matched.
    shape.publishedSize = 1000;
    EXPECT_FALSE(test::writeWhisperModel(path, shape, 5));
}

TEST(RealShapeModelsTest, ParakeetDecoderEmitsOneTokenPerSkip) {
    test::ParakeetShape shape = test::ParakeetShape::v3Q8();
    shape.audioLayers = 1;
    shape.publishedSize = 0;
    const QString path = test::makeScratchDir(QStringLiteral("shapes")) + QStringLiteral("/parakeet.bin");
    ASSERT_TRUE(test::writeParakeetModel(path, shape, 3));
    EXPECT_EQ(QFileInfo(path).size(), test::minimumFileSize(shape));

    parakeet_log_set([](enum wsp_ggml_log_level, const char*, void*) {}, nullptr);
    parakeet_context_params contextParams = parakeet_context_default_params();
    contextParams.use_gpu = false;
    parakeet_context* context =
        parakeet_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), contextParams);
    ASSERT_NE(context, nullptr);
    parakeet_state* state = parakeet_init_state(context);
    ASSERT_NE(state, nullptr);
    parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
    params.n_threads = 2;
    params.no_context = true;
    const std::vector<float> samples = speechBand(6);
    ASSERT_EQ(parakeet_full_with_state(context, state, params, samples.data(), int(samples.size())), 0);
    ASSERT_EQ(parakeet_full_n_segments_from_state(state), 1);
    // 6 s are 601 mel frames, 76 encoder frames of 80 ms: a token on frames 0, 3, … 75.
    EXPECT_EQ(parakeet_full_n_tokens_from_state(state, 0), 26);
    EXPECT_TRUE(QString::fromUtf8(parakeet_full_get_segment_text_from_state(state, 0)).startsWith("the the"));
    parakeet_free_state(state);
    parakeet_free(context);

    EXPECT_FALSE(test::writeParakeetModel(path, shape, 5)); // no such skip
}
