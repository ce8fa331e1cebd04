// Listing microphones and resolving the stored choice: the rules alone, then against a real
// sound server of the test's own with microphones made to order.
#include "platform/AudioInputDevice.h"
#include "PrivateSoundServer.h"
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/RecorderStart.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMap>

namespace tavo {
namespace {

using Devices = std::vector<AudioInputDeviceDescriptor>;

// The first field is the name shown and sorted by, the second the identifier that a stored choice
// is matched against.
const AudioInputDeviceDescriptor desk{QStringLiteral("Desk Mic"), QStringLiteral("desk")};
const AudioInputDeviceDescriptor studio{QStringLiteral("Studio Mic"), QStringLiteral("studio")};

// The stored identifier must match exactly; otherwise the first device in the list is taken, and
// only an empty list gives nothing. Starting a recording is stricter:
// RecordingFollowsTheChoiceAndFailsWhenItIsGone expects an error where this rule falls back.
TEST(AudioInputDeviceRules, ResolvesTheStoredChoice) {
    struct Case {
        const char* label;
        Devices devices;
        std::optional<QString> preferred;
        std::optional<AudioInputDeviceDescriptor> expected;
    };
    // The match sits second in the list, so finding "studio" can't be confused with falling back
    // to the first entry. "STUDIO" yields desk for the same reason: it matches nothing.
    const Case cases[] = {
        {"preferred present", {desk, studio}, QStringLiteral("studio"), studio},
        {"preferred gone", {desk, studio}, QStringLiteral("usb-headset"), desk},
        {"no preference", {desk, studio}, std::nullopt, desk},
        {"identifier differs in case only", {desk, studio}, QStringLiteral("STUDIO"), desk},
        {"empty list", {}, QStringLiteral("studio"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioInputDevice::selected(c.devices, c.preferred), c.expected) << c.label;
}

// A plain comparison by character code would put both "Same Mic" entries before "beta Mic", since
// capitals come first. The second expectation passes the equal pair in reverse and wants it back
// in reverse, so ties must not be broken by identifier.
TEST(AudioInputDeviceRules, SortsByNameIgnoringCaseAndKeepsTheOrderOfEqualNames) {
    const AudioInputDeviceDescriptor beta{QStringLiteral("beta Mic"), QStringLiteral("b")};
    const AudioInputDeviceDescriptor alpha{QStringLiteral("Alpha Mic"), QStringLiteral("a")};
    const AudioInputDeviceDescriptor first{QStringLiteral("Same Mic"), QStringLiteral("s1")};
    const AudioInputDeviceDescriptor second{QStringLiteral("Same Mic"), QStringLiteral("s2")};
    EXPECT_EQ(AudioInputDevice::sortedByName({first, beta, second, alpha}), (Devices{alpha, beta, first, second}));
    EXPECT_EQ(AudioInputDevice::sortedByName({second, first}), (Devices{second, first}));
}

// googletest builds a new fixture for each test, so microphones loaded by one test don't show up
// in another.
class AudioInputDevicesOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are redirected before a test stores a microphone choice, so the choice lands in
        // the scratch file.
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        // Skipping here, or a failed assertion on the next line, keeps the test body from running
        // without a server.
        if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }
    // ASSERT_TRUE returns from this helper only: if the module fails to load, the test is marked
    // as failed but its body carries on. The single quotes around the description keep a name with
    // a space, such as 'beta Mic', together as one module argument.
    void addMicrophone(const QString& name, const QString& description) {
        ASSERT_TRUE(
            server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                          QStringLiteral("source_name=") + name, QStringLiteral("description='%1'").arg(description)}));
    }

    // The names of the sources that recording streams read from now.
    QStringList recordedSources() {
        // A recording stream's row names its source only by index, so the sources are listed
        // first. A source row starting "3, studio" stores 3 -> studio; a stream row starting "7,
        // 3" then resolves to studio.
        QMap<QString, QString> names; // index -> name
        for (const QString& line :
             server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                 .value_or(QString())
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList columns = line.split(QLatin1Char('\t'));
            if (columns.size() > 1) names.insert(columns[0], columns[1]);
        }
        // One entry per stream, so two streams on the same source would list it twice. A failed
        // pactl call leaves the list empty.
        QStringList result;
        for (const QString& line :
             server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                 .value_or(QString())
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList columns = line.split(QLatin1Char('\t'));
            // An index missing from the map adds an empty string, so an unresolved stream still
            // shows up in the comparison.
            if (columns.size() > 1) result << names.value(columns[1]);
        }
        return result;
    }

    // Being a fixture member, the server outlives the locals of a test body, such as a recorder
    // still connected to it.
    test::PrivateSoundServer server;
};

TEST_F(AudioInputDevicesOnServer, ListsMicrophonesByNameWithoutMonitors) {
    // The server's own order: beta, same-1, alpha, same-2; the output's monitor is not a microphone.
    addMicrophone(QStringLiteral("beta"), QStringLiteral("beta Mic"));
    addMicrophone(QStringLiteral("same-1"), QStringLiteral("Same Mic"));
    addMicrophone(QStringLiteral("alpha"), QStringLiteral("Alpha Mic"));
    addMicrophone(QStringLiteral("same-2"), QStringLiteral("Same Mic"));
    const auto devices = SoundServer::makeInputDevices()->available();
    // Comparing the whole list also proves that the monitor is absent. The two equal names stay in
    // the order in which they were loaded.
    EXPECT_EQ(devices, (Devices{{QStringLiteral("Alpha Mic"), QStringLiteral("alpha")},
                                {QStringLiteral("beta Mic"), QStringLiteral("beta")},
                                {QStringLiteral("Same Mic"), QStringLiteral("same-1")},
                                {QStringLiteral("Same Mic"), QStringLiteral("same-2")}}));
    EXPECT_TRUE(SoundServer::microphoneAuthorized());
}

// The server does answer here, so the optional form holds false; an empty optional is kept for a
// server that doesn't answer.
TEST_F(AudioInputDevicesOnServer, OnlyAnOutputMonitorIsNoMicrophone) {
    EXPECT_TRUE(SoundServer::makeInputDevices()->available().empty());
    EXPECT_FALSE(SoundServer::microphoneAuthorized());
    EXPECT_EQ(SoundServer::microphoneAuthorizedIfAnswering(), std::optional<bool>(false));
}

// A stopped server (SIGSTOP) takes the question and never answers: that is no answer about its
// microphones, unlike a server that offers none or is not there at all.
TEST_F(AudioInputDevicesOnServer, AStoppedServerSaysNothingOfItsMicrophones) {
    addMicrophone(QStringLiteral("desk"), QStringLiteral("Desk Mic"));
    // Asking once before the freeze shows that the microphone is visible, so the empty answer
    // below can only come from the stopped server.
    EXPECT_EQ(SoundServer::microphoneAuthorizedIfAnswering(), std::optional<bool>(true));
    server.freeze();
    EXPECT_EQ(SoundServer::microphoneAuthorizedIfAnswering(), std::nullopt);
    // The plain bool has no third value, so an unknown answer counts as not authorized.
    EXPECT_FALSE(SoundServer::microphoneAuthorized());
    server.thaw();
    // The missing answer must not stick: once the server runs again, the same question gets a real
    // one.
    EXPECT_EQ(SoundServer::microphoneAuthorizedIfAnswering(), std::optional<bool>(true));
}

TEST_F(AudioInputDevicesOnServer, RecordingFollowsTheChoiceAndFailsWhenItIsGone) {
    addMicrophone(QStringLiteral("desk"), QStringLiteral("Desk Mic"));
    addMicrophone(QStringLiteral("studio"), QStringLiteral("Studio Mic"));
    // The default is deliberately the other microphone, so a stream reading from studio proves
    // that the choice was used.
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("desk")}));

    AudioRecorder recorder{SoundServer::makeCapture()};
    Settings::setMicrophoneDeviceUID(QStringLiteral("studio"));
    // The helper waits for the start to be answered, so the stream exists on the server before its
    // source is looked up.
    ASSERT_EQ(test::startRecorder(recorder), std::nullopt);
    EXPECT_EQ(recordedSources(), QStringList{QStringLiteral("studio")});
    recorder.stop();

    // Another microphone is there, yet a choice that names none is not silently replaced.
    for (const QString& choice : {QStringLiteral("usb-headset"), QStringLiteral("STUDIO")}) {
        // The same recorder is reused: the choice is read at each start, so a new setting takes
        // effect without building another recorder.
        Settings::setMicrophoneDeviceUID(choice);
        const auto failure = test::startRecorder(recorder);
        // Must be an ASSERT: reading the message of an empty optional below would be undefined
        // behaviour.
        ASSERT_TRUE(failure) << "start() should fail for " << choice.toStdString();
        EXPECT_EQ(failure->message(), QStringLiteral("The selected microphone is no longer available."));
        EXPECT_FALSE(recorder.isRecording());
    }
}

// No choice is stored here, so the error speaks of there being no device, not of a selected one
// having gone.
TEST_F(AudioInputDevicesOnServer, NoMicrophoneAtAllCannotRecord) {
    // Only the output's monitor: nothing to record from.
    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    AudioRecorder recorder{SoundServer::makeCapture()};
    const auto failure = test::startRecorder(recorder);
    ASSERT_TRUE(failure) << "start() should fail";
    EXPECT_EQ(failure->message(), QStringLiteral("No audio input device available."));
}

// Uses no fixture, so it also runs where pulseaudio isn't installed, and must redirect the
// settings itself.
TEST(AudioInputDevicesWithoutServer, GivesNothingAndTheNoDeviceError) {
    UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    // Nothing listens at this path, so connecting fails outright. That counts as a definite false,
    // unlike the frozen server, which accepts the question and stays silent.
    const QString dead = test::makeScratchDir(QStringLiteral("dead")) + QStringLiteral("/native");
    // Declared before the recorder, so the variable is restored only after the recorder has been
    // destroyed.
    test::ScopedEnvironment noServer("PULSE_SERVER", ("unix:" + dead).toUtf8());
    EXPECT_TRUE(SoundServer::makeInputDevices()->available().empty());
    EXPECT_FALSE(SoundServer::microphoneAuthorized());
    EXPECT_EQ(SoundServer::microphoneAuthorizedIfAnswering(), std::optional<bool>(false));
    EXPECT_FALSE(SoundServer::makeOutputSilencer()->silence());
    AudioRecorder recorder{SoundServer::makeCapture()};
    const auto failure = test::startRecorder(recorder);
    ASSERT_TRUE(failure) << "start() should fail";
    EXPECT_EQ(failure->message(), QStringLiteral("No audio input device available."));
    // Stopping after a failed start is allowed and returns an empty take.
    EXPECT_TRUE(recorder.stop().empty());
}

} // namespace
} // namespace tavo
