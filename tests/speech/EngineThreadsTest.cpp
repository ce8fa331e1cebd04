#include "speech/EngineThreads.h"
#include "speech/GgmlParakeetModels.h"
#include "speech/WhisperTranscriber.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavo;

TEST(EngineThreadsTest, BothEnginesLeaveTwoCoresFree) {
    // No cap: a pass on eight cores runs a third faster with six threads than with four.
    const std::pair<int, int> cases[] = {{1, 2}, {4, 2}, {6, 4}, {8, 6}, {16, 14}};
    for (const auto& [cores, threads] : cases)
        EXPECT_EQ(EngineThreads::forPass(cores), threads) << cores;
    const int active = WhisperTranscriber::activeCoreCount();
    EXPECT_EQ(GgmlParakeetModels::defaultThreadCount(), EngineThreads::forPass(active));
    EXPECT_EQ(WhisperTranscriber::threadCount(active), EngineThreads::forPass(active));
}

TEST(EngineThreadsTest, PreviewYieldsToARunningFinalPass) {
    EngineThreads threads(6);
    EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), 6); // alone: as fast as it gets
    {
        const EngineThreads::Pass final = threads.begin(RecognizerUse::finalPass);
        EXPECT_EQ(final.threads(), 6);
        EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), EngineThreads::previewBesideFinalPass);
        {
            // A pass handed on (moved) is still running; two final passes each keep their threads.
            std::optional<EngineThreads::Pass> second(threads.begin(RecognizerUse::finalPass));
            const EngineThreads::Pass moved = std::move(*second);
            second.reset();
            EXPECT_EQ(moved.threads(), 6);
            EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), 1);
        }
        EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), 1);
    }
    EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), 6);
    // A model loaded with one thread never gives a preview more.
    EngineThreads single(1);
    const EngineThreads::Pass final = single.begin(RecognizerUse::finalPass);
    EXPECT_EQ(single.begin(RecognizerUse::livePreview).threads(), 1);
}

TEST(EngineThreadsTest, PassesLeaveTheCoresOtherProgramsUse) {
    struct Case {
        int cores;
        double otherBusy;
        int threads;
    };
    // All but two of the free cores, at most the idle machine's count, at least one.
    const Case cases[] = {{8, 0.0, 6}, {8, 0.4, 6}, {8, 2.0, 4}, {8, 2.6, 3}, {8, 5.0, 1}, {8, 40.0, 1}, {4, 0.0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(EngineThreads::forFreeCores(EngineThreads::forPass(c.cores), c.cores, c.otherBusy), c.threads)
            << c.cores << " " << c.otherBusy;

    double otherBusy = 0;
    EngineThreads threads(6, 8, [&] { return otherBusy; });
    EXPECT_EQ(threads.begin(RecognizerUse::finalPass).threads(), 6);
    otherBusy = 3;
    EXPECT_EQ(threads.begin(RecognizerUse::finalPass).threads(), 3);
    EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), 3);
    otherBusy = 0;
    const EngineThreads::Pass final = threads.begin(RecognizerUse::finalPass);
    EXPECT_EQ(threads.begin(RecognizerUse::livePreview).threads(), 1);
}
