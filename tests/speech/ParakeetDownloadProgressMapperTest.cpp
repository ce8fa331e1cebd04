/*
 * Checks how download reports become the status values behind a progress bar, first with the
 * mapper alone, then with the reporter feeding it. A listing report gives no status but moves the
 * mapper to its next share of the bar, a downloading report becomes a fraction of the whole, and
 * compiling becomes loading. The mapper remembers its share between reports, so a sequence has to
 * go through one mapper in order. The reporter tests start from byte counts and check that the
 * fractions match them.
 */
#include "speech/ParakeetDownloadProgressMapper.h"
#include "speech/ParakeetDownloadReporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavo;

namespace {

using Phase = ParakeetDownloadReport::Phase;

ParakeetDownloadReport listing() { return {0, Phase::listing, 0, 0, {}}; }
// The total defaults to 1 because a downloading report with a total of 0 yields no status.
ParakeetDownloadReport downloading(double f, int total = 1) { return {f, Phase::downloading, 0, total, {}}; }

struct Step {
    ParakeetDownloadReport report;
    std::optional<double> fraction; // nothing: no status expected
};

// Plays all steps through a single mapper, since the listings seen so far decide where a download
// falls on the bar. The index only labels failures.
void play(TranscriptionModelID model, const std::vector<Step>& steps) {
    ParakeetDownloadProgressMapper mapper(model);
    int index = 0;
    for (const Step& step : steps) {
        const auto status = mapper.status(step.report);
        if (!step.fraction) {
            EXPECT_FALSE(status.has_value()) << "step " << index;
        } else {
            // Has to stop here on failure: the next check dereferences the optional.
            ASSERT_TRUE(status.has_value()) << "step " << index;
            EXPECT_EQ(*status, ModelPreparationStatus::downloading(model, *step.fraction)) << "step " << index;
        }
        ++index;
    }
}

TEST(ParakeetDownloadProgressMapperTest, EnglishRunsInFourShares) {
    // A status is (share + min(2f, 1)) / 4, with shares counted from 0. The first listing keeps
    // share 0, so 0.25 gives 0.5 / 4 = 0.125 both before and after it. The next listing moves to
    // share 1, where 0.5 gives (1 + 1) / 4 = 0.5. After two more it is share 3, and 0.0 gives 3 /
    // 4 = 0.75.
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
    // Same rule with thirds. In share 1 a negative fraction and NaN both count as 0, which leaves
    // the bar at 1/3. The fourth listing would go past the last share, so it stays on share 2, and
    // 0.5 gives (2 + 1) / 3 = 1.0.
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
    // The 0.7 has no effect: the loading status carries only the model.
    const auto status = mapper.status({0.7, Phase::compiling, 0, 0, QStringLiteral("encoder")});
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, ModelPreparationStatus::loading(TranscriptionModelID::parakeetEnglish));
}

} // namespace

namespace {

// The engine's reports, mapped as the transcriber maps them, give a bar that follows the bytes.
std::vector<ModelPreparationStatus> barFor(TranscriptionModelID model, std::int64_t expected,
                                           const std::vector<std::pair<std::int64_t, std::int64_t>>& transfer) {
    ParakeetDownloadProgressMapper mapper(model);
    std::vector<ModelPreparationStatus> bar;
    // The callback holds references to the mapper and the bar, so both are declared before the
    // reporter and outlive it. The expected size is the denominator when a transfer gives no
    // total.
    ParakeetDownloadReporter reporter(ParakeetDownloadReporter::operationCount(*parakeetVersion(model)), expected,
                                      [&](const ParakeetDownloadReport& report) {
                                          // Listings map to no status and so leave no entry in the
                                          // bar.
                                          if (auto status = mapper.status(report)) bar.push_back(*status);
                                      });
    for (const auto& [done, total] : transfer)
        reporter.bytes(done, total);
    reporter.compiling(QStringLiteral("model"));
    return bar;
}

TEST(ParakeetDownloadReporterTest, BarFollowsTheBytes) {
    for (auto model : {TranscriptionModelID::parakeetEnglish, TranscriptionModelID::parakeetMultilingual}) {
        ParakeetDownloadProgressMapper mapper(model);
        std::optional<ModelPreparationStatus> latest;
        double highest = 0;
        ParakeetDownloadReporter reporter(ParakeetDownloadReporter::operationCount(*parakeetVersion(model)), 1200,
                                          [&](const ParakeetDownloadReport& report) {
                                              // The argument of value_or() is evaluated even when
                                              // there is a status, and value() throws on an empty
                                              // optional. That is why latest gets a starting value
                                              // before the first bytes are reported.
                                              latest = mapper.status(report).value_or(latest.value());
                                              if (latest->kind() != ModelPreparationStatus::Kind::downloading) return;
                                              EXPECT_GE(latest->fraction(), highest); // never moves back
                                              highest = latest->fraction();
                                          });
        latest = ModelPreparationStatus::downloading(model, 0);
        // Steps of 37 never land on the end of an inner share (multiples of 300 for four, of 400
        // for three), so each share is left between two reports. The last step is 1184, hence the
        // separate report of 1200 afterwards.
        for (std::int64_t done = 0; done <= 1200; done += 37) {
            reporter.bytes(done, 1200);
            // Compared with a tolerance because the fraction is put together from shares and can
            // differ from the plain quotient by rounding.
            EXPECT_NEAR(latest->fraction(), double(done) / 1200, 1e-9) << done;
        }
        reporter.bytes(1200, 1200);
        EXPECT_EQ(*latest, ModelPreparationStatus::downloading(model, 1.0));
        reporter.compiling(QStringLiteral("model"));
        EXPECT_EQ(*latest, ModelPreparationStatus::loading(model));
    }
}

TEST(ParakeetDownloadReporterTest, JumpsUnknownLengthsAndOvershootsStayOnTheBar) {
    const auto m = TranscriptionModelID::parakeetEnglish;
    // The first report is already 60 % in; then the server stops announcing a length (-1),
    // so the expected size stands in; then more bytes than expected arrive.
    const auto bar = barFor(m, 1000, {{600, 1000}, {700, -1}, {1500, -1}});
    std::vector<double> fractions;
    for (const auto& status : bar)
        if (status.kind() == ModelPreparationStatus::Kind::downloading) fractions.push_back(status.fraction());
    // The jump to 600 of 1000 first closes the two shares it passed, 0.25 and 0.5, and then gives
    // 0.6. 700 without a length is measured against 1000 and gives 0.7. 1500 closes the third
    // share at 0.75 and the bar ends at 1.0, not 1.5.
    const std::vector<double> expected = {0.25, 0.5, 0.6, 0.7, 0.75, 1.0};
    // Stops on a mismatch, since the loop indexes both vectors.
    ASSERT_EQ(fractions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(fractions[i], expected[i], 1e-9) << i;
}

} // namespace
