/*
 * Checks that both speech libraries report version 1.9.3 and that whisper answers a model path
 * that does not exist with a null context.
 */
#include <gtest/gtest.h>

#include <parakeet.h>
#include <whisper.h>

namespace {

TEST(EngineSmokeTest, PinnedVersionAndMissingFileIsNull) {
    EXPECT_STREQ(whisper_version(), "1.9.3");
    EXPECT_STREQ(parakeet_version(), "1.9.3");
    // An empty callback keeps the expected load failure out of the test's output.
    whisper_log_set([](enum wsp_ggml_log_level, const char*, void*) {}, nullptr);
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_context* context = whisper_init_from_file_with_params("/nonexistent/ggml-base.en.bin", params);
    EXPECT_EQ(context, nullptr);
    if (context) whisper_free(context);
}

} // namespace
