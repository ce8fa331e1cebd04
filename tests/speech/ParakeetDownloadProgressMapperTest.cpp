#include "speech/ParakeetDownloadProgressMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavo;

namespace {

using Phase = ParakeetDownloadReport::Phase;

ParakeetDownloadReport listing() { return {0, Phase::listing, 0, 0, {}}; }
ParakeetDownloadReport downloading(double f, int total = 1) { return {f, Phase::downloading, 0, total, {}}; }

struct Step {
    ParakeetDownloadReport report;
    std::optional<double> fraction; // nothing: no status expected
};

void play(TranscriptionModelID model, const std::vector<Step>& steps) {
    ParakeetDownloadProgressMapper mapper(model);
    int index = 0;
    for (const Step& step : steps) {
        const auto status = mapper.status(step.report);
        if (!step.fraction) {
            EXPECT_FALSE(status.has_value()) << "step " << index;
        } else {
            ASSERT_TRUE(status.has_value()) << "step " << index;
            EXPECT_EQ(*status, ModelPreparationStatus::downloading(model, *step.fraction)) << "step " << index;
        }
        ++index;
    }
}

TEST(ParakeetDownloadProgressMapperTest, EnglishRunsInFourShares) {
    play(TranscriptionModelID::parakeetEnglish, {
                                                    {downloading(0.25), 0.125}, // before any listing
                                                    {listing(), {}},
                                                    {downloading(0.25), 0.125},
                                                    {downloading(0.25, 0), {}}, // no files to count
                                                    {listing(), {}},
                                                    {downloading(0.5), 0.5},
                                                    {listing(), {}},
                                                    {listing(), {}},
                                                    {downloading(0.9), 1.0}, // 2f is capped at 1
                                                    // Further listings stay on the last operation.
                                                    {listing(), {}},
                                                    {listing(), {}},
                                                    {downloading(0.0), 0.75},
                                                });
}

TEST(ParakeetDownloadProgressMapperTest, MultilingualRunsInThreeShares) {
    play(TranscriptionModelID::parakeetMultilingual, {
                                                         {listing(), {}},
                                                         {downloading(0.5), 1.0 / 3},
                                                         {listing(), {}},
                                                         {downloading(-0.3), 1.0 / 3},
                                                         {downloading(std::nan("")), 1.0 / 3},
                                                         {listing(), {}},
                                                         {listing(), {}},
                                                         {downloading(0.5), 1.0},
                                                     });
}

TEST(ParakeetDownloadProgressMapperTest, CompilingMeansLoading) {
    ParakeetDownloadProgressMapper mapper(TranscriptionModelID::parakeetEnglish);
    const auto status = mapper.status({0.7, Phase::compiling, 0, 0, QStringLiteral("encoder")});
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, ModelPreparationStatus::loading(TranscriptionModelID::parakeetEnglish));
}

} // namespace
