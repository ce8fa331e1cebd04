/*
 * Checks the three texts that a model's preparation status offers, one each for a compact title, a
 * checkup and the list of models, together with the rounding of the progress and the comparison of
 * statuses. Statuses are built by the factory functions of the type, each taking the model and,
 * where needed, a fraction or an error text.
 */
#include "core/ModelPreparationStatus.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

using S = ModelPreparationStatus;
constexpr auto base = TranscriptionModelID::whisperBaseEnglish;
constexpr auto small = TranscriptionModelID::whisperSmallEnglish;

TEST(ModelPreparationStatusTest, Wordings) {
    struct Row {
        S status;
        const char* compact;
        const char* checkup;
        const char* models;
    };
    // The reason for a failure appears in the models text alone; the other two just say that the
    // setup did not work.
    const Row rows[] = {
        {S::unavailable(base), "Whisper Base — English is unavailable", "Unavailable", "Unavailable on this computer"},
        {S::downloading(base, 0.42), "Downloading Whisper Base — English · 42%", "Downloading · 42%",
         "Downloading · 42%"},
        {S::loading(base), "Loading Whisper Base — English…", "Loading into memory", "Loading into memory…"},
        {S::ready(base), "Whisper Base — English is ready", "Ready and local", "Ready and local"},
        {S::failed(small, QStringLiteral("Disk full.")), "Could not prepare Whisper Small — English", "Setup failed",
         "Could not prepare model: Disk full."},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.status.compactTitle(), QString::fromUtf8(r.compact));
        EXPECT_EQ(r.status.checkupDetail(), QString::fromUtf8(r.checkup));
        EXPECT_EQ(r.status.modelsDetail(), QString::fromUtf8(r.models));
    }
}

TEST(ModelPreparationStatusTest, PercentagesAreFlooredThenClamped) {
    // 0.999 gives 99.9 and shows 99%, so 100% does not appear before the download is complete;
    // rounding would show it too early. Fractions outside 0 to 1 are held at the ends: 1.3 shows
    // 100% and -0.2 shows 0%.
    const std::pair<double, const char*> rows[] = {{0.0, "0%"},   {0.999, "99%"}, {1.0, "100%"}, {1.3, "100%"},
                                                   {1.5, "100%"}, {-0.2, "0%"},   {0.0099, "0%"}};
    for (const auto& [fraction, shown] : rows)
        EXPECT_EQ(S::downloading(base, fraction).checkupDetail(),
                  QStringLiteral("Downloading · ") + QString::fromUtf8(shown))
            << fraction;
}

TEST(ModelPreparationStatusTest, Equality) {
    // Equality takes in the state, the model, the fraction and the error text, so a step from 42%
    // to 43% counts as a change.
    EXPECT_EQ(S::downloading(base, 0.42), S::downloading(base, 0.42));
    EXPECT_NE(S::downloading(base, 0.42), S::downloading(base, 0.43));
    EXPECT_NE(S::ready(base), S::ready(small));
    EXPECT_NE(S::failed(base, QStringLiteral("a")), S::failed(base, QStringLiteral("b")));
    EXPECT_EQ(S::loading(base), S::loading(base));
    EXPECT_NE(S::loading(base), S::ready(base));
}

} // namespace
