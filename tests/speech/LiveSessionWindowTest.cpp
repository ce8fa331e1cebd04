// A live session bounded to a window: long recordings settle their oldest part once and each
// pass re-reads only the rest.
#include "speech/FakeParakeet.h"
#include "speech/ParakeetLiveSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace tavo {
namespace {

using test::FakeModels;
using test::RecognizerScript;

constexpr std::size_t chunk = 1600;    // 0.1 s
constexpr std::size_t window = 480000; // 30 s
constexpr std::size_t widestStep = 48000;

class WindowedSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        script->answer = [](std::size_t samples, std::stop_token) { return QStringLiteral("w%1").arg(samples); };
    }
    // Feeds `audio` in tenth-of-a-second chunks and runs a windowed session over it to its end.
    void run(const std::vector<float>& audio) {
        ParakeetLiveSession session(models, window);
        // All of it is handed over before the session reads any: room for all of it.
        AudioSampleFeed feed(audio.size());
        for (std::size_t at = 0; at < audio.size(); at += chunk)
            feed.append(std::span<const float>(audio).subspan(at, std::min(chunk, audio.size() - at)));
        feed.finish();
        bool ended = false;
        session.start(feed.stream(), [this](const QString& text) { updates.push_back(text); });
        session.whenLoopEnds([&] { ended = true; });
        ASSERT_TRUE(test::waitUntil([&] { return ended; }, std::chrono::seconds(60)));
        session.stop();
    }

    std::shared_ptr<RecognizerScript> script = std::make_shared<RecognizerScript>();
    FakeModels models{script};
    std::vector<QString> updates;
};

TEST(SettleCutTest, CutsInTheQuietestTenthOfASecondNearTheWindowsEnd) {
    std::vector<float> speech(window + 20000, 0.1f);
    std::vector<float> pause = speech;
    std::fill_n(pause.begin() + 384000, chunk, 0.0f); // 24.0 s to 24.1 s
    std::vector<float> early = speech;
    std::fill_n(early.begin() + 160000, chunk, 0.0f); // 10 s: too far from the window's end
    struct Case {
        const char* name;
        std::vector<float> buffer;
        std::size_t cut;
    };
    const Case cases[] = {
        {"a pause", pause, 384000 + chunk / 2},
        {"no pause: as late as possible", speech, window - chunk / 2},
        {"a pause outside the searched stretch", early, window - chunk / 2},
        {"shorter than a frame", std::vector<float>(1000, 0.1f), 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParakeetLiveSession::settleCut(c.buffer, window), c.cut) << c.name;
}

TEST_F(WindowedSessionTest, TheOldestPartIsSettledOnceAtAPauseAndTheDraftKeepsItsText) {
    std::vector<float> audio(40 * 16000, 0.1f);
    std::fill_n(audio.begin() + 384000, chunk, 0.0f);
    run(audio);

    const std::vector<std::size_t> passes = script->passes();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(std::count(passes.begin(), passes.end(), 384800u), 1);
    EXPECT_LE(*std::max_element(passes.begin(), passes.end()), window + widestStep);
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(updates.back().startsWith(QStringLiteral("w384800 w"))) << updates.back().toStdString();
    // Before the window was outgrown, drafts covered the whole recording.
    EXPECT_EQ(updates.front(), QStringLiteral("w8000"));
}

TEST_F(WindowedSessionTest, ALongMeetingCostsEachPassNoMoreThanTheWindow) {
    const std::vector<float> audio(20 * 60 * 16000, 0.1f); // twenty minutes, no pauses
    run(audio);

    const std::vector<std::size_t> passes = script->passes();
    EXPECT_LE(*std::max_element(passes.begin(), passes.end()), window + widestStep);
    // Unbounded, the passes would re-read the recording about a hundred times over; bounded,
    // the work per second of audio stays that of a half-minute recording.
    const double read = std::accumulate(passes.begin(), passes.end(), 0.0);
    EXPECT_LT(read / double(audio.size()), 30.0);
    // Every settled stretch stays in the draft, in order.
    ASSERT_FALSE(updates.empty());
    EXPECT_GE(updates.back().count(u' '), 35) << updates.back().toStdString();
}

} // namespace
} // namespace tavo
