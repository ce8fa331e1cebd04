// Muting the system output and putting it back, checked with pactl on a sound server of the
// test's own (muting the shared server's output would disturb tests that record it).
#include "PrivateSoundServer.h"
#include "platform/SoundServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

class SystemOutputSilencerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }
    void setMuted(const QString& sink, bool muted) {
        ASSERT_TRUE(
            server.pactl({QStringLiteral("set-sink-mute"), sink, muted ? QStringLiteral("1") : QStringLiteral("0")}));
    }
    std::optional<bool> muted(const QString& sink = QStringLiteral("out")) { return server.sinkMuted(sink); }
    // Another process silences the output (in the runtime folder of this one) and is killed.
    void silenceThenDie() {
        const auto result = test::runProcess(QString::fromLocal8Bit(qgetenv("TAVO_SILENCE_THEN_DIE")), {});
        ASSERT_TRUE(result.crashed) << "exit code " << result.exitCode << ": " << result.err.toStdString();
    }

    test::PrivateSoundServer server;
};

TEST_F(SystemOutputSilencerTest, MutesAndRestoresExactly) {
    for (const bool before : {false, true}) {
        setMuted(QStringLiteral("out"), before);
        const auto silencer = SoundServer::makeOutputSilencer();
        EXPECT_TRUE(silencer->silence()) << "muted before: " << before;
        EXPECT_EQ(muted(), true);
        silencer->restore();
        EXPECT_EQ(muted(), before);
    }
}

TEST_F(SystemOutputSilencerTest, SilencingTwiceKeepsTheStateFromBeforeTheFirst) {
    const auto silencer = SoundServer::makeOutputSilencer();
    EXPECT_TRUE(silencer->silence());
    EXPECT_FALSE(silencer->silence());
    EXPECT_EQ(muted(), true);
    silencer->restore();
    EXPECT_EQ(muted(), false);
    silencer->restore(); // nothing left to restore: the user's own mute stays
    setMuted(QStringLiteral("out"), true);
    silencer->restore();
    EXPECT_EQ(muted(), true);
}

TEST_F(SystemOutputSilencerTest, RestoresTheOutputItSilencedAfterTheDefaultChanged) {
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=speakers")}));
    const auto silencer = SoundServer::makeOutputSilencer();
    ASSERT_TRUE(silencer->silence());
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}));
    silencer->restore();
    EXPECT_EQ(muted(QStringLiteral("out")), false);
    EXPECT_EQ(muted(QStringLiteral("speakers")), false);
}

TEST_F(SystemOutputSilencerTest, ASilencerThatGoesAwayRestores) {
    {
        const auto silencer = SoundServer::makeOutputSilencer();
        ASSERT_TRUE(silencer->silence());
    }
    EXPECT_EQ(muted(), false);
}

// Tavo killed while the output is muted: the next start puts the output back as it was.
TEST_F(SystemOutputSilencerTest, TheNextStartRestoresAnOutputLeftSilencedByACrash) {
    for (const bool before : {false, true}) {
        setMuted(QStringLiteral("out"), before);
        silenceThenDie();
        EXPECT_EQ(muted(), true);

        SoundServer::restoreOutputSilencedByEarlierRun();
        EXPECT_EQ(muted(), before) << "muted before: " << before;

        // Done once: a later mute by the user is theirs to keep.
        setMuted(QStringLiteral("out"), true);
        SoundServer::restoreOutputSilencedByEarlierRun();
        EXPECT_EQ(muted(), true);
    }
}

TEST_F(SystemOutputSilencerTest, AnOutputUnmutedByTheUserAfterACrashIsLeftAlone) {
    silenceThenDie();
    setMuted(QStringLiteral("out"), false);
    SoundServer::restoreOutputSilencedByEarlierRun();
    EXPECT_EQ(muted(), false);
}

TEST_F(SystemOutputSilencerTest, AServerThatIsGoneAtRestoreIsTriedAgainAtTheNextStart) {
    const auto silencer = SoundServer::makeOutputSilencer();
    ASSERT_TRUE(silencer->silence());
    {
        const QString dead = test::makeScratchDir(QStringLiteral("dead")) + QStringLiteral("/native");
        test::ScopedEnvironment unreachable("PULSE_SERVER", ("unix:" + dead).toUtf8());
        silencer->restore(); // cannot reach the server: nothing to do now
    }
    EXPECT_EQ(muted(), true);
    SoundServer::restoreOutputSilencedByEarlierRun();
    EXPECT_EQ(muted(), false);
}

} // namespace
} // namespace tavo
