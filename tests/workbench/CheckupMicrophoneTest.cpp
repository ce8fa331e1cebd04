// The Checkup's input monitor on the test command's own sound server: speech played into the
// virtual microphone moves the meter and reports input once per run.
#include "core/Settings.h"
#include "dictation/VoiceLevelMeter.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "workbench/TavoCheckupWindowController.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

TEST(CheckupMicrophoneTest, SpeechIntoTheMicrophoneIsReportedOncePerRun) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server (PULSE_SERVER unset)";
    Settings::setMicrophoneDeviceUID(QStringLiteral("mic"));
    const QString wav = test::speakToWav(test::makeScratchDir(QStringLiteral("speech")), QStringLiteral("checkup"),
                                         QStringLiteral("Testing my microphone for Tavo, one two three."));
    ASSERT_FALSE(wav.isEmpty());

    TavoCheckupWindowController checkup(std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
                                        &VoiceLevelMeter::normalizedLevel);
    int detections = 0;
    double loudest = 0;
    // The meter shows the level that crossed the threshold when input is reported.
    checkup.onInputDetected = [&] {
        ++detections;
        loudest = std::max(loudest, checkup.inputMeter()->level());
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        checkup.startInputMonitor();
        ASSERT_TRUE(checkup.isMonitoring());
        // Silence first: the meter stays at the bottom and nothing is reported.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(detections, run - 1);
        // paplay blocks; the levels wait for the main thread and arrive afterwards.
        const auto played =
            test::runProcessServingEvents(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), wav});
        ASSERT_EQ(played.exitCode, 0) << played.err.toStdString();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                loudest = std::max(loudest, checkup.inputMeter()->level());
                return detections == run;
            },
            std::chrono::seconds(5)));
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(detections, run) << "one report per run";
        checkup.stopInputMonitor();
    }
    EXPECT_GT(loudest, 0.08);
    EXPECT_EQ(checkup.inputMeter()->level(), 0);
}

} // namespace
