/*
 * Follows a dictation sound from the stored style to the sound server. The style picks a name and
 * a volume for the start and success sounds, DictationSoundPlayer passes them to a SoundPlayer in
 * the background, and CanberraSoundPlayer turns the volume into decibels and plays the sound. Two
 * fakes take the place of the last step: one records what it is given, the other blocks until
 * released. Because playing is asynchronous, a test has to call settle() before it reads the full
 * list of played sounds.
 */
#include "dictation/DictationSounds.h"
#include "core/Settings.h"
#include "dictation/DictationSoundPlayer.h"
#include "platform/SoundPlayer.h"
#include "platform/canberra/CanberraSoundPlayer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tavo;

namespace {

class RecordingSoundPlayer : public SoundPlayer {
public:
    // Takes no lock: the tests read the list after settle(), when no sound is being added any
    // more.
    bool play(const QString& name, float volume) override {
        played.push_back({name, volume});
        return true;
    }
    std::vector<DictationSound> played;
};

TEST(DictationSoundPlayerTest, EachStylePlaysItsSounds) {
    struct Case {
        const char* stored; // nullptr: absent
        std::vector<DictationSound> expected;
    };
    const DictationSound tick{QStringLiteral("audio-volume-change"), 0.28f};
    const DictationSound note{QStringLiteral("message"), 0.28f};
    // Expected sounds are in playing order, start before success. The last row shows that style
    // names are matched by case: "Classic" is unknown and gets the subtle sounds.
    const Case cases[] = {
        {"off", {}},
        {"subtle", {tick, note}},
        {"classic", {{QStringLiteral("message-new-instant"), 0.42f}, {QStringLiteral("complete"), 0.36f}}},
        {nullptr, {tick, note}},
        {"loud", {tick, note}}, // not a style: the subtle sounds
        {"Classic", {tick, note}},
    };
    for (const Case& c : cases) {
        // The absent case has to remove the key, or the value stored by the row before would still
        // be in force.
        if (c.stored)
            UserDefaults::standard().set(SettingsKey::soundStyle, QString::fromLatin1(c.stored));
        else
            UserDefaults::standard().remove(SettingsKey::soundStyle);
        // A new recorder for each row, so sounds from earlier rows don't add to the count.
        auto recorder = std::make_shared<RecordingSoundPlayer>();
        DictationSoundPlayer player(recorder);
        player.playStart();
        player.playSuccess();
        player.settle();
        EXPECT_EQ(recorder->played, c.expected) << (c.stored ? c.stored : "absent");
    }
}

TEST(DictationSoundPlayerTest, AChangedStyleIsHeardAtTheNextSound) {
    auto recorder = std::make_shared<RecordingSoundPlayer>();
    DictationSoundPlayer player(recorder);
    Settings::setSoundStyle(DictationSoundStyle::off);
    player.playStart();
    Settings::setSoundStyle(DictationSoundStyle::classic);
    player.playStart(); // the settings preview right after a change
    player.settle();
    // One sound from two calls: the first fell under "off". The style is therefore read for each
    // sound and not kept from the player's construction.
    ASSERT_EQ(recorder->played.size(), 1u);
    EXPECT_EQ(recorder->played[0].name, QStringLiteral("message-new-instant"));
}

// A player that does not come back until let go: a sound server that has stopped answering.
class StuckSoundPlayer : public SoundPlayer {
public:
    // Records the name before blocking, so waitUntilPlaying() can return while the sound is stuck.
    // The wait gives up the mutex, which lets played() and release() in from the test's thread.
    // released_ is never set back, so later sounds pass straight through.
    bool play(const QString& name, float) override {
        std::unique_lock lock(mutex_);
        played_.push_back(name);
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        return false;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        // The condition variable serves two kinds of waiter, a blocked play() and
        // waitUntilPlaying(), so all are woken and check their own condition.
        changed_.notify_all();
    }
    // Waits until a sound is being played (and stuck).
    void waitUntilPlaying() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !played_.empty(); });
    }
    std::vector<QString> played() {
        std::lock_guard lock(mutex_);
        return played_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<QString> played_;
    bool released_ = false;
};

TEST(DictationSoundPlayerTest, AStuckSoundServerNeitherHoldsTheCallerNorPilesUpSounds) {
    Settings::setSoundStyle(DictationSoundStyle::subtle);
    auto server = std::make_shared<StuckSoundPlayer>();
    DictationSoundPlayer player(server);
    player.playStart(); // returns although the sound is stuck
    // Without this wait the presses below could arrive before the first sound has left the queue,
    // and a different number would be kept.
    server->waitUntilPlaying();
    // Key presses meanwhile: two sounds wait behind the stuck one, the rest are dropped.
    for (int press = 0; press < 5; ++press) {
        player.playSuccess();
        player.playStart();
    }
    // Still one: sounds are played one after another, so the next can't enter play() until the
    // stuck one returns.
    EXPECT_EQ(server->played().size(), 1u);
    server->release();
    player.settle();
    const QString start = QStringLiteral("audio-volume-change");
    // Of the ten requests made while stuck, the first two are kept, a success and a start. With
    // the stuck start that makes three.
    EXPECT_EQ(server->played(), (std::vector<QString>{start, QStringLiteral("message"), start}));
    // Once the server answers again, the next sound is played.
    player.playStart();
    player.settle();
    EXPECT_EQ(server->played().size(), 4u);
}

// Quitting (or closing Settings, which has a player of its own) while a sound is stuck on a
// server that stopped answering: the player goes at once, and the stuck sound is left to end on
// its own.
TEST(DictationSoundPlayerTest, GoingAwayDoesNotWaitForAStuckSound) {
    Settings::setSoundStyle(DictationSoundStyle::subtle);
    auto server = std::make_shared<StuckSoundPlayer>();
    // The test keeps its own reference to the server, so it can still release it after the player
    // is gone.
    auto player = std::make_unique<DictationSoundPlayer>(server);
    player->playStart();
    server->waitUntilPlaying();
    player->playSuccess();
    // Written on the quitting thread and read on this one, hence atomic.
    std::atomic<bool> gone = false;
    // The player is destroyed on a second thread, so a destructor that waits shows up as a failed
    // expectation and doesn't hang the test.
    std::thread quitting([&] {
        player.reset();
        gone = true;
    });
    const bool goneWhileStuck = test::waitUntil([&] { return gone.load(); });
    // Release comes before join: a destructor waiting for the sound would otherwise never finish,
    // and neither would join. The result was taken earlier, while the sound was still stuck.
    server->release();
    quitting.join();
    EXPECT_TRUE(goneWhileStuck) << "the player waited for the stuck sound";
}

TEST(DictationSoundsTest, EveryNamedSoundIsInTheFreedesktopTheme) {
    for (DictationSoundStyle style : allDictationSoundStyles) {
        const auto sounds = dictationSounds(style);
        // A style may have no sounds at all, and then there is nothing to look up.
        if (!sounds) continue;
        for (const DictationSound& sound : {sounds->start, sounds->success}) {
            EXPECT_TRUE(QFile::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/%1.oga").arg(sound.name)))
                << sound.name.toStdString();
            EXPECT_GT(sound.volume, 0);
            EXPECT_LE(sound.volume, 1);
        }
    }
}

// Decibels are 20 · log10(volume): 0.5 gives 20 · -0.301 = -6.02. Zero has no logarithm and gets
// the floor of -120. Values outside 0 to 1 are clamped, so 2 counts as 1 and -1 as 0.
TEST(CanberraSoundPlayerTest, VolumesInDecibels) {
    EXPECT_EQ(CanberraSoundPlayer::decibels(1), QStringLiteral("0.00"));
    EXPECT_EQ(CanberraSoundPlayer::decibels(0.5f), QStringLiteral("-6.02"));
    EXPECT_EQ(CanberraSoundPlayer::decibels(0.28f), QStringLiteral("-11.06"));
    EXPECT_EQ(CanberraSoundPlayer::decibels(0), QStringLiteral("-120.00"));
    EXPECT_EQ(CanberraSoundPlayer::decibels(2), QStringLiteral("0.00"));
    EXPECT_EQ(CanberraSoundPlayer::decibels(-1), QStringLiteral("-120.00"));
}

TEST(CanberraSoundPlayerTest, PlaysOnTheSoundServer) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "needs a PulseAudio server";
    CanberraSoundPlayer player;
    EXPECT_TRUE(player.play(QStringLiteral("complete"), 0.36f));
    // The sound reaches the server as a stream of ours.
    EXPECT_TRUE(test::waitUntil([] {
        // A stream is listed only while it exists, so the list is fetched again on each poll until
        // ours turns up.
        const test::ProcessResult listed =
            test::runProcess(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        return listed.out.contains("application.name = \"Tavo\"");
    }));
    EXPECT_FALSE(player.play(QStringLiteral("no-such-sound-in-any-theme"), 0.3f));
}

TEST(CanberraSoundPlayerTest, NoSoundServerIsSilentNotAnError) {
    // The variable holds for the whole process, so it is put back at the end for the tests that
    // run later.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    ::setenv("PULSE_SERVER", "unix:/nonexistent/tavo-no-server", 1);
    {
        // The inner block destroys this player before the variable is restored, so its whole life
        // is spent without a server.
        CanberraSoundPlayer player;
        EXPECT_NO_THROW(player.play(QStringLiteral("message"), 0.28f));
        EXPECT_NO_THROW(player.play(QStringLiteral("message"), 0.28f)); // tries again, still quietly
    }
    // qgetenv returns an empty array for an unset variable as well as for an empty one; both end
    // up unset.
    if (saved.isEmpty())
        ::unsetenv("PULSE_SERVER");
    else
        ::setenv("PULSE_SERVER", saved.constData(), 1);
}

} // namespace
