// The meeting capture session on a real PulseAudio server: what the computer plays comes back as
// the system track while the virtual microphone hears speech, and a server or output that goes
// away is reported instead of silently recording nothing.
#include "core/Settings.h"
#include "meetings/capture/MeetingCaptureSession.h"
#include "platform/PrivateSoundServer.h"
#include "platform/SoundServer.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace tavo {
namespace {

constexpr int rate = 16000;

struct Extent {
    double start = 0; // seconds
    double length = 0;
    double rms = 0;
    double crossingsPerSecond = 0;
};

// Where the sound is (first to last sample above a small threshold), how loud, and how often it
// crosses zero: twice the frequency for a pure tone, all over the place for speech.
std::optional<Extent> soundExtent(const std::vector<float>& samples) {
    constexpr float threshold = 0.01f;
    const auto loud = [](float x) { return std::fabs(x) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return std::nullopt;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    double energy = 0;
    int crossings = 0;
    for (auto it = first; it != last; ++it) {
        energy += double(*it) * *it;
        if (it != first && (*(it - 1) < 0) != (*it < 0)) ++crossings;
    }
    const auto count = static_cast<double>(last - first);
    return Extent{double(first - samples.begin()) / rate, count / rate, std::sqrt(energy / count),
                  crossings / (count / rate)};
}

// One second of a 440 Hz tone at half scale, in stereo at 44.1 kHz as players deliver it; its
// path, or empty when sox could not write it.
QString writeTone(const QString& folder) {
    const QString tone = folder + QStringLiteral("/tone.wav");
    const int status =
        test::runProcess(QStringLiteral("sox"),
                         {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                          QStringLiteral("2"), tone, QStringLiteral("synth"), QStringLiteral("1.0"),
                          QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")})
            .exitCode;
    return status == 0 ? tone : QString();
}

QStringList threadNames() {
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

void pause(int milliseconds) {
    test::waitUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
}

class MeetingCaptureSoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }

    void makeSession() {
        session = std::make_unique<MeetingCaptureSession>(
            std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
            std::make_unique<SystemAudioRecorder>(SoundServer::makeSystemAudioCapture()));
        session->onSourceInterrupted = [this](MeetingCaptureSource source, const QString& reason) {
            interruptions.emplace_back(source, reason);
        };
        session->microphone().setSamplesHandler([this](const std::vector<float>& b) { heard += b.size(); });
    }
    std::optional<QString> start() {
        bool answered = false;
        std::optional<QString> failure;
        session->start([&](std::optional<MeetingCaptureStartFailure> result) {
            answered = true;
            if (result) failure = describe(*result);
        });
        EXPECT_TRUE(test::waitUntil([&] { return answered; }, std::chrono::seconds(15)));
        return failure;
    }
    MeetingAudioCapture stop() {
        std::optional<MeetingAudioCapture> capture;
        session->stop([&](MeetingAudioCapture c) { capture = std::move(c); });
        EXPECT_TRUE(test::waitUntil([&] { return capture.has_value(); }, std::chrono::seconds(15)));
        return capture.value_or(MeetingAudioCapture{});
    }
    // A private server whose microphone is a silent source of its own ("quiet"), so the
    // microphone keeps delivering whatever happens to the output.
    void startPrivateServer() {
        if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        ASSERT_TRUE(server.addQuietMicrophone());
    }
    QString tavoRecordStreams() {
        return server.pactl({QStringLiteral("list"), QStringLiteral("source-outputs")}).value_or(QStringLiteral("?"));
    }

    test::PrivateSoundServer server;
    std::unique_ptr<MeetingCaptureSession> session;
    std::vector<std::pair<MeetingCaptureSource, QString>> interruptions;
    std::atomic<std::size_t> heard = 0;
};

TEST_F(MeetingCaptureSoundServerTest, WhatThePcPlaysIsTheSystemTrackWhileTheMicrophoneHearsTheUser) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server (PULSE_SERVER unset)";
    const QString folder = test::makeScratchDir(QStringLiteral("sounds"));
    const QString speech = test::speakToWav(folder, QStringLiteral("speech.wav"),
                                            QStringLiteral("I will send the proposal on Friday, after the review."));
    const QString tone = writeTone(folder);
    ASSERT_FALSE(speech.isEmpty());
    ASSERT_FALSE(tone.isEmpty());

    makeSession();
    ASSERT_EQ(start(), std::nullopt);
    // A second start leaves the running capture alone.
    EXPECT_EQ(start(), QStringLiteral("A meeting capture is already running."));
    EXPECT_TRUE(session->isRunning());
    // The virtual devices are null outputs' monitors, which start delivering only after their
    // first chunk of silence (up to two seconds); real devices start at once.
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(test::waitUntil([&] { return heard > 0; }));
    const double firstBlockDelay = sinceStart.elapsed() / 1000.0;
    pause(300);
    // The other side of the call plays on the default output; the user speaks into the microphone.
    QProcess remote, user;
    remote.start(QStringLiteral("paplay"), {tone});
    user.start(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech});
    ASSERT_TRUE(remote.waitForFinished(20000) && user.waitForFinished(20000));
    ASSERT_EQ(remote.exitCode(), 0);
    ASSERT_EQ(user.exitCode(), 0);
    pause(500);
    const MeetingAudioCapture capture = stop();

    EXPECT_TRUE(capture.systemAudioAvailable);
    EXPECT_FALSE(capture.systemAudioInterruption || capture.microphoneInterruption);
    EXPECT_GT(capture.duration, 1.0);
    // Each track covers the meeting from its device's first block on; the output's monitor may
    // begin a chunk later than the microphone's when the machine is busy.
    const double microphoneLength = capture.microphoneSamples->size() / double(rate);
    const double systemLength = capture.systemSamples->size() / double(rate);
    EXPECT_NEAR(microphoneLength, capture.duration - firstBlockDelay, 0.5);
    EXPECT_GT(systemLength, 1.0);
    EXPECT_LE(systemLength, capture.duration + 0.1);

    const auto system = soundExtent(*capture.systemSamples);
    ASSERT_TRUE(system) << "the system track is silent";
    EXPECT_NEAR(system->length, 1.0, 0.05);
    EXPECT_NEAR(system->crossingsPerSecond, 880, 20); // the 440 Hz tone and nothing else
    EXPECT_NEAR(system->rms, 0.5 / std::sqrt(2.0), 0.05);

    const auto microphone = soundExtent(*capture.microphoneSamples);
    ASSERT_TRUE(microphone) << "the microphone track is silent";
    EXPECT_GT(microphone->length, 2.0); // the sentence, not the one-second tone
    EXPECT_GT(microphone->rms, 0.02);
    EXPECT_LT(microphone->rms, 0.3);
}

TEST_F(MeetingCaptureSoundServerTest, WithoutASoundServerSystemAudioIsUnavailable) {
    const test::ScopedEnvironment noServer("PULSE_SERVER", "unix:/nonexistent/tavo-no-server");
    makeSession();
    EXPECT_EQ(start(), QStringLiteral("Tavo could not start system-audio capture. No sound server is running."));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(session->microphone().isRecording());
}

TEST_F(MeetingCaptureSoundServerTest, WithoutAnOutputSystemAudioIsUnavailable) {
    startPrivateServer();
    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    makeSession();
    EXPECT_EQ(start(),
              QStringLiteral("Tavo could not start system-audio capture. No sound output is available to record."));
    EXPECT_FALSE(session->microphone().isRecording());
}

TEST_F(MeetingCaptureSoundServerTest, AMicrophoneThatCannotStartLeavesNoSystemStreamBehind) {
    startPrivateServer();
    Settings::setMicrophoneDeviceUID(QStringLiteral("usb-headset-that-was-unplugged"));
    makeSession();
    EXPECT_EQ(start(), QStringLiteral("Tavo could not start microphone capture. "
                                      "The selected microphone is no longer available."));
    EXPECT_FALSE(session->isRunning());
    // The system stream had started; it is gone again.
    EXPECT_TRUE(test::waitUntil([&] { return !tavoRecordStreams().contains(QStringLiteral("Tavo")); }))
        << tavoRecordStreams().toStdString();

    // With the microphone back, the same session records both.
    Settings::setMicrophoneDeviceUID(std::nullopt);
    ASSERT_EQ(start(), std::nullopt);
    EXPECT_TRUE(tavoRecordStreams().contains(QStringLiteral("Tavo meeting system audio")));
    // The system audio arrives on a thread of its own (names are cut to 15 bytes).
    EXPECT_TRUE(threadNames().contains(QStringLiteral("tavo.meeting-sy"))) << threadNames().join(' ').toStdString();
    stop();
}

TEST_F(MeetingCaptureSoundServerTest, AnOutputRemovedMidMeetingIsReportedAndTheMicrophoneGoesOn) {
    startPrivateServer();
    makeSession();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return heard > 0; }));
    // The user unplugs the headphones the call was playing on.
    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    ASSERT_TRUE(test::waitUntil([&] { return !interruptions.empty(); }));
    EXPECT_EQ(interruptions[0], std::pair(MeetingCaptureSource::systemAudio,
                                          QStringLiteral("The sound output being recorded went away.")));
    // Not carried over to another source: the system track would otherwise record the microphone.
    EXPECT_FALSE(tavoRecordStreams().contains(QStringLiteral("Tavo meeting system audio")));

    const std::size_t heardAtLoss = heard;
    ASSERT_TRUE(test::waitUntil([&] { return heard > heardAtLoss + rate / 2; })) << "the microphone stopped too";
    const MeetingAudioCapture capture = stop();
    EXPECT_EQ(capture.systemAudioInterruption, QStringLiteral("The sound output being recorded went away."));
    EXPECT_FALSE(capture.microphoneInterruption);
    EXPECT_GE(capture.microphoneSamples->size(), heardAtLoss + rate / 2);
    EXPECT_EQ(interruptions.size(), 1u);
}

// The user moves the call to headphones, then pulls them out so it plays on the speakers again:
// the system track follows the default output each time and never reports a loss.
TEST_F(MeetingCaptureSoundServerTest, TheSystemTrackFollowsTheDefaultOutput) {
    startPrivateServer();
    const QString tone = writeTone(test::makeScratchDir(QStringLiteral("sounds")));
    ASSERT_FALSE(tone.isEmpty());
    const auto play = [&](const QString& sink) {
        QProcess player;
        player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, tone});
        return player.waitForFinished(20000) && player.exitCode() == 0;
    };
    // The name of the source the system stream records.
    const auto systemStreamSource = [&]() -> QString {
        const QString streams =
            server.pactl({QStringLiteral("list"), QStringLiteral("source-outputs")}).value_or(QString());
        for (const QString& block : streams.split(QStringLiteral("Source Output #"))) {
            if (!block.contains(QStringLiteral("Tavo meeting system audio"))) continue;
            const QRegularExpressionMatch index = QRegularExpression(QStringLiteral("Source: (\\d+)")).match(block);
            const QString sources =
                server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                    .value_or(QString());
            for (const QString& line : sources.split(QLatin1Char('\n'))) {
                const QStringList fields = line.split(QLatin1Char('\t'));
                if (index.hasMatch() && fields.size() > 1 && fields[0] == index.captured(1)) return fields[1];
            }
        }
        return {};
    };

    makeSession();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return heard > 0; }));

    const std::optional<QString> headphones = server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=headphones")});
    ASSERT_TRUE(headphones);
    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")}));
    ASSERT_TRUE(test::waitUntil([&] { return systemStreamSource() == QStringLiteral("headphones.monitor"); }))
        << systemStreamSource().toStdString();
    pause(300);
    ASSERT_TRUE(play(QStringLiteral("headphones")));

    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), *headphones}));
    ASSERT_TRUE(test::waitUntil([&] { return systemStreamSource() == QStringLiteral("out.monitor"); }))
        << systemStreamSource().toStdString();
    pause(300);
    ASSERT_TRUE(play(QStringLiteral("out")));
    pause(500);
    const MeetingAudioCapture capture = stop();

    EXPECT_TRUE(interruptions.empty());
    EXPECT_FALSE(capture.systemAudioInterruption);
    // Both seconds of tone, one from each output.
    const auto loud = std::count_if(capture.systemSamples->begin(), capture.systemSamples->end(),
                                    [](float x) { return std::fabs(x) > 0.01f; });
    EXPECT_NEAR(double(loud) / rate, 2.0, 0.15);
}

TEST_F(MeetingCaptureSoundServerTest, AServerKilledMidMeetingKeepsWhatWasRecorded) {
    startPrivateServer();
    makeSession();
    ASSERT_EQ(start(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return heard >= rate / 2; }));
    server.kill();
    ASSERT_TRUE(test::waitUntil([&] { return interruptions.size() == 2; }));
    std::sort(interruptions.begin(), interruptions.end());
    EXPECT_EQ(interruptions[0], std::pair(MeetingCaptureSource::microphone,
                                          QStringLiteral("The recording stopped because the sound server went away.")));
    EXPECT_EQ(interruptions[1],
              std::pair(MeetingCaptureSource::systemAudio, QStringLiteral("The sound server stopped.")));
    EXPECT_TRUE(session->isRunning()); // until the user stops it

    const MeetingAudioCapture capture = stop();
    EXPECT_GE(capture.microphoneSamples->size(), static_cast<std::size_t>(rate / 2));
    EXPECT_EQ(capture.microphoneSamples->size(), heard.load());
    EXPECT_EQ(capture.systemAudioInterruption, QStringLiteral("The sound server stopped."));
    EXPECT_TRUE(capture.microphoneInterruption.has_value());
    EXPECT_GT(capture.duration, 0.4);
}

} // namespace
} // namespace tavo
