/*
 * Runs a live preview session against a scripted recognizer and tests the sample feed that
 * supplies it. Chunks go into the feed, the session's loop collects them and transcribes the audio
 * so far each time its length reaches a threshold, and the cleaned text arrives as an update on
 * the main thread. Tests therefore have to turn the main event loop while they wait, except where
 * an update is held back on purpose. Stopping the session ends the loop and releases the
 * recognizer. The last tests read a feed directly.
 */
#include "speech/ParakeetLiveSession.h"
#include "speech/FakeParakeet.h"
#include "support/TestSupport.h"

#include "core/TavoError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <cstdio>

using namespace tavo;
using tavo::test::FakeModels;
using tavo::test::Gate;
using tavo::test::RecognizerScript;

namespace {

constexpr std::size_t chunkSize = 1600; // 0.1 s

void feedChunks(AudioSampleFeed& feed, int count) {
    const std::vector<float> chunk(chunkSize, 0.01f);
    for (int i = 0; i < count; ++i)
        feed.append(chunk);
}

class LiveSessionTest : public ::testing::Test {
protected:
    // Starts a session on `feed`, recording updates and checking they arrive on the main thread.
    void start(ParakeetLiveSession& session, AudioSampleFeed& feed) {
        session.start(feed.stream(), [this](const QString& text) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            // The loop waits for each update, so it cannot have started another pass yet.
            EXPECT_EQ(script->passes().size(), updates.size() + 1 + failedPasses);
            updates.push_back(text);
        });
        session.whenLoopEnds([this] { ended = true; });
    }
    bool waitForEnd() {
        return test::waitUntil([this] { return ended; });
    }

    std::shared_ptr<RecognizerScript> script = std::make_shared<RecognizerScript>();
    // Built from script, so script has to be declared first: members are initialised in
    // declaration order.
    FakeModels models{script};
    std::vector<QString> updates;
    // How many passes are expected to send no update. Set it before start(), and only for passes
    // that come before the first update: with one failed pass, that update sees 0 + 1 + 1 = 2
    // passes.
    std::size_t failedPasses = 0;
    bool ended = false;
};

TEST(LiveThresholdTest, SpacingWidensWithLength) {
    // buffer is the length in samples at one pass, next the length at which the following pass is
    // due.
    struct Case {
        std::size_t buffer;
        std::size_t next;
    };
    // The gaps are 10,400, 16,000, 32,000 and 48,000 samples. The limits belong to the wider gap:
    // 127,999 gives 138,399, but 128,000 gives 144,000.
    const Case cases[] = {
        {8000, 18400},    {19200, 29600},     {127999, 138399}, // under 8 s: 0.65 s more
        {128000, 144000}, {319999, 335999},                     // under 20 s: 1 s more
        {320000, 352000}, {639999, 671999},                     // under 40 s: 2 s more
        {640000, 688000}, {2000000, 2048000},                   // after that: 3 s more
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParakeetLiveSession::nextThreshold(c.buffer), c.next) << c.buffer;
}

TEST_F(LiveSessionTest, PassesRunAtTheThresholdsOfTenthSecondChunks) {
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    feedChunks(feed, 30); // 48,000 samples
    // The feed keeps what it got before the session starts, so the whole recording is already
    // waiting when the loop begins. It still takes it chunk by chunk and runs a pass at each
    // threshold.
    feed.finish();
    start(session, feed);
    ASSERT_TRUE(waitForEnd());
    // A pass runs at the first whole chunk that reaches the threshold. 8000 is met exactly by 5
    // chunks; the next threshold, 18,400, is met at 12 chunks, 19,200; then 29,600 at 30,400 and
    // 40,800 at 41,600. The one after that, 52,000, lies beyond the 48,000 samples, and the end of
    // the feed adds no extra pass.
    EXPECT_EQ(script->passes(), (std::vector<std::size_t>{8000, 19200, 30400, 41600}));
    EXPECT_EQ(updates, std::vector<QString>(4, QStringLiteral("words")));
    EXPECT_EQ(script->stateLayers(), std::vector<int>(4, 2));
    session.stop();
    EXPECT_EQ(script->releases(), 1);
}

TEST_F(LiveSessionTest, DecoderStateFollowsTheRecognizersLayerCount) {
    script->layerCount = 3;
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    // Five chunks are 8000 samples, just enough for one pass.
    feedChunks(feed, 5);
    feed.finish();
    start(session, feed);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(script->stateLayers(), std::vector<int>{3});
}

TEST_F(LiveSessionTest, FeedFinishedBeforeHalfASecondTranscribesNothing) {
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    feedChunks(feed, 4); // 6,400 samples
    feed.finish();
    // Had these been accepted, 22,400 samples would have given two passes.
    feedChunks(feed, 10); // dropped: the feed is finished
    start(session, feed);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(script->passes().empty());
    EXPECT_TRUE(updates.empty());
}

TEST_F(LiveSessionTest, CleanedAwayResultsSendNoUpdate) {
    script->answer = [](std::size_t samples, std::stop_token) {
        if (samples == 8000) return QStringLiteral("  [BLANK_AUDIO] ");
        if (samples == 19200) return QStringLiteral(" \n");
        return QStringLiteral("  hello there\n");
    };
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    feedChunks(feed, 20);
    feed.finish();
    failedPasses = 2; // the tag and the blank send nothing
    start(session, feed);
    ASSERT_TRUE(waitForEnd());
    // A pass without an update still moves the threshold, so the sizes are the same as with
    // ordinary text.
    EXPECT_EQ(script->passes(), (std::vector<std::size_t>{8000, 19200, 30400}));
    EXPECT_EQ(updates, std::vector<QString>{QStringLiteral("hello there")});
}

TEST_F(LiveSessionTest, FailingPassIsLoggedAndTheLoopGoesOn) {
    script->answer = [](std::size_t samples, std::stop_token) -> QString {
        if (samples == 8000) throw TavoError(QStringLiteral("decoder exploded"));
        return QStringLiteral("recovered");
    };
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    // Twelve chunks end exactly at the second pass. If the failure had left the threshold at 8000,
    // another pass would have run at 9600.
    feedChunks(feed, 12);
    feed.finish();
    failedPasses = 1;
    QString log;
    {
        test::StandardErrorCapture capture;
        start(session, feed);
        ASSERT_TRUE(waitForEnd());
        log = capture.text();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("[LiveTranscription] Live preview failed: decoder exploded")))
        << log.toStdString();
    // The threshold set before the failed pass stands.
    EXPECT_EQ(script->passes(), (std::vector<std::size_t>{8000, 19200}));
    EXPECT_EQ(updates, std::vector<QString>{QStringLiteral("recovered")});
}

TEST_F(LiveSessionTest, StopCancelsARunningPassThenReleases) {
    Gate gate;
    script->answer = [&gate](std::size_t, std::stop_token stop) -> QString {
        // wait() gives false when the stop request arrives before the gate opens, and the pass
        // then ends as cancelled.
        if (!gate.wait(stop)) throw RecognitionCancelled();
        return QStringLiteral("late");
    };
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    start(session, feed);
    feedChunks(feed, 6);
    // Stopping before the pass has reached the gate could end the loop with no pass at all, and
    // the count of one below would fail.
    ASSERT_TRUE(test::waitUntil([&] { return gate.someoneWaiting(); }));
    session.stop();
    EXPECT_EQ(script->releases(), 1);
    // stop() has to wait for the running pass to end before it releases the recognizer that pass
    // is using.
    EXPECT_FALSE(script->releasedDuringPass());
    // Enough audio for further passes, so a loop that was still alive would show up in the count.
    feedChunks(feed, 20);
    ASSERT_TRUE(waitForEnd());
    QCoreApplication::processEvents();
    EXPECT_EQ(script->passes().size(), 1u);
    EXPECT_TRUE(updates.empty());
}

TEST_F(LiveSessionTest, StopWhileAnUpdateWaitsForTheMainThreadDropsIt) {
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    start(session, feed);
    // From here until stop() the test only sleeps. waitUntil() would turn the event loop and
    // deliver the very update that has to stay queued.
    feedChunks(feed, 5);
    // The pass finishes and its update waits in the main queue, which this test is not running.
    while (script->passes().empty())
        QThread::msleep(1);
    // This is the main thread: waiting for it here would deadlock with a loop that waits for its
    // update to be delivered.
    session.stop(); // must not wait for the main thread
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(updates.empty());
    EXPECT_TRUE(ended);
    EXPECT_EQ(script->releases(), 1);
}

TEST_F(LiveSessionTest, StopAfterTheLoopEndedReleases) {
    ParakeetLiveSession session(models);
    AudioSampleFeed feed;
    start(session, feed);
    // No audio came at all; the loop ends without a pass, and the recognizer is still released
    // once.
    feed.finish();
    ASSERT_TRUE(waitForEnd());
    session.stop();
    EXPECT_EQ(script->releases(), 1);
}

TEST(AudioSampleFeedTest, ChunksKeepTheirOrderAcrossThreads) {
    AudioSampleFeed feed;
    std::thread producer([&] {
        for (int i = 0; i < 500; ++i) {
            const float value = float(i);
            feed.append(std::span<const float>(&value, 1));
        }
        feed.finish();
    });
    std::vector<float> seen;
    // next() waits while the feed is open and empty, and gives nothing once it is finished and
    // drained, which ends this loop.
    while (auto chunk = feed.stream()->next())
        seen.insert(seen.end(), chunk->begin(), chunk->end());
    producer.join();
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(seen[std::size_t(i)], float(i));
}

TEST(AudioSampleFeedTest, StopWakesAWaitingReader) {
    AudioSampleFeed feed;
    std::stop_source stop;
    // Starts with a value, so an empty result can only come from next().
    std::optional<std::vector<float>> result = std::vector<float>{1};
    std::thread reader([&] { result = feed.stream()->next(stop.get_token()); });
    // The request may come before the reader waits or during the wait; next() has to return in
    // both cases.
    stop.request_stop();
    reader.join();
    EXPECT_FALSE(result.has_value());
}

TEST(AudioSampleFeedTest, AReaderThatFallsBehindSkipsTheOldestAudioAndSaysSo) {
    // Room for a second; half-second chunks, each filled with its number.
    AudioSampleFeed feed(16000);
    // Takes exactly this many chunks and returns the first sample of each, which is the chunk's
    // number. Asking for more than are queued would wait forever, as the feed is still open.
    const auto drain = [&feed](std::size_t chunks) {
        std::vector<float> firsts;
        while (firsts.size() < chunks)
            firsts.push_back(feed.stream()->next()->front());
        return firsts;
    };
    QString log;
    {
        test::StandardErrorCapture capture;
        for (int i = 1; i <= 5; ++i)
            feed.append(std::vector<float>(8000, float(i)));
        // Five chunks are 40,000 samples and the room is 16,000, so chunks 1 to 3 are dropped and
        // 4 and 5 remain.
        EXPECT_EQ(drain(2), (std::vector<float>{4.0f, 5.0f}));
        // Longer than the room: the newest chunk always stays.
        feed.append(std::vector<float>(20000, 6.0f));
        EXPECT_EQ(drain(1), std::vector<float>{6.0f});
        // Has to come before the last next(), which would otherwise wait for more audio.
        feed.finish();
        EXPECT_FALSE(feed.stream()->next().has_value());
        log = capture.text();
    }
    // One message covers all three skipped chunks: 24,000 samples are 1.5 s. The long chunk met an
    // empty queue and adds nothing to that.
    EXPECT_EQ(log.count(QStringLiteral("fell behind")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("[LiveTranscription] The live preview fell behind the recording and skipped 1.5 s of it.")))
        << log.toStdString();
}

} // namespace
