// Recording the shared virtual microphone while espeak-ng speech plays into it, as a user's
// microphone would hear it.
#include "core/Settings.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/RecorderStart.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace tavo {
namespace {

struct Extent {
    double start = 0; // seconds
    double length = 0;
    double rms = 0;
};

// Where the sound is: from the first to the last sample above a small threshold.
std::optional<Extent> soundExtent(const std::vector<float>& samples, int rate) {
    constexpr float threshold = 0.01f;
    const auto loud = [](float x) { return std::fabs(x) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return std::nullopt;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    double energy = 0;
    for (auto it = first; it != last; ++it)
        energy += double(*it) * *it;
    const auto count = static_cast<double>(last - first);
    return Extent{double(first - samples.begin()) / rate, count / rate, std::sqrt(energy / count)};
}

// The samples of a 16-bit PCM mono WAV file, such as espeak-ng writes.
std::vector<float> readWav(const QString& path, int* rate) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> samples;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt ") *rate = static_cast<int>(qFromLittleEndian<quint32>(body + 4));
        if (id == "data") {
            const qsizetype count = std::min<qsizetype>(size, bytes.size() - at - 8) / 2;
            for (qsizetype i = 0; i < count; ++i)
                samples.push_back(qFromLittleEndian<qint16>(body + 2 * i) / 32768.0f);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

class MicrophoneRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server (PULSE_SERVER unset)";
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    }
    static void pause(int milliseconds) {
        test::waitUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
    }
    // Starts and waits for the first block: the virtual microphone is a null output's monitor,
    // which, while nobody listens, produces its silence in 2-second chunks ahead of time, so a
    // new recording hears nothing until the next chunk. A real microphone starts at once.
    void startListening(AudioRecorder& recorder) {
        auto heard = std::make_shared<std::atomic<bool>>(false);
        recorder.setSamplesHandler([heard](const std::vector<float>&) { *heard = true; });
        ASSERT_EQ(test::startRecorder(recorder), std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return heard->load(); })) << "the microphone delivered nothing";
        recorder.setSamplesHandler(nullptr);
    }
};

TEST_F(MicrophoneRecordingTest, RecordsSpeechAtSixteenKilohertzWithItsLengthAndLevel) {
    const QString wav = test::makeScratchDir(QStringLiteral("speech")) + QStringLiteral("/speech.wav");
    const auto spoken = test::runProcess(
        QStringLiteral("espeak-ng"),
        {QStringLiteral("-w"), wav, QStringLiteral("Tavo hears every word you say into the microphone.")});
    ASSERT_EQ(spoken.exitCode, 0) << spoken.err.toStdString();
    int sourceRate = 0;
    const std::vector<float> sourceSamples = readWav(wav, &sourceRate);
    const auto source = soundExtent(sourceSamples, sourceRate);
    ASSERT_TRUE(source && sourceRate > 0);

    for (const std::optional<QString>& choice :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("mic"))}) {
        Settings::setMicrophoneDeviceUID(choice);
        AudioRecorder recorder{SoundServer::makeCapture()};
        startListening(recorder);
        pause(200);
        const auto played = test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), wav});
        ASSERT_EQ(played.exitCode, 0) << played.err.toStdString();
        pause(300);
        const std::vector<float> take = recorder.stop();

        const auto heard = soundExtent(take, AudioCapture::sampleRate);
        ASSERT_TRUE(heard) << "nothing heard from "
                           << choice.value_or(QStringLiteral("the default input")).toStdString();
        EXPECT_NEAR(heard->length, source->length, 0.05);
        EXPECT_GT(heard->rms, 0.02);
        EXPECT_NEAR(heard->rms, source->rms, source->rms * 0.25);
        EXPECT_GE(take.size() / double(AudioCapture::sampleRate), heard->start + heard->length);
        // Before the speech the microphone heard nothing, and read exactly that.
        EXPECT_GT(heard->start, 0.1);
        EXPECT_TRUE(
            std::all_of(take.begin(), take.begin() + AudioCapture::sampleRate / 10, [](float x) { return x == 0; }));
    }
}

TEST_F(MicrophoneRecordingTest, SilenceReadsAsSilence) {
    AudioRecorder recorder{SoundServer::makeCapture()};
    startListening(recorder);
    pause(500);
    const std::vector<float> take = recorder.stop();
    EXPECT_GT(take.size(), static_cast<size_t>(0.3 * AudioCapture::sampleRate));
    EXPECT_TRUE(std::all_of(take.begin(), take.end(), [](float x) { return x == 0; }));
}

} // namespace
} // namespace tavo
