// The meeting page on a real sound server of the test's own: a meeting records both sources,
// and when the server is killed mid-meeting the page says so and the microphone track recorded
// until then reaches the transcription.
#include "meetings/pages/MeetingWindowController.h"

#include "core/Settings.h"
#include "platform/PrivateSoundServer.h"
#include "platform/SoundServer.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(MeetingPageSoundServerTest, AServerKilledMidMeetingIsShownAndTheMicrophoneTrackKept) {
    if (!test::PrivateSoundServer::isInstalled()) GTEST_SKIP() << "pulseaudio is not installed";
    UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // A silent microphone of the server's own keeps delivering whatever happens to the output.
    ASSERT_TRUE(server.addQuietMicrophone());

    // The desktop's own capture, on this server.
    MeetingWindowController page{std::make_unique<MeetingCaptureSession>(
        std::make_unique<AudioRecorder>(SoundServer::makeCapture()),
        std::make_unique<SystemAudioRecorder>(SoundServer::makeSystemAudioCapture()))};
    page.dialogs.alert = [](QWidget*, const QString& message, const QString& detail, const QStringList&) {
        ADD_FAILURE() << message.toStdString() << ": " << detail.toStdString();
        return -1;
    };
    std::vector<MeetingAudioCapture> captures;
    page.onTranscribe = [&](const MeetingAudioCapture& capture, const QString&,
                            MeetingWindowController::TranscriptionDone done) {
        captures.push_back(capture);
        done(TavoError(QStringLiteral("No engine in this test.")));
    };
    const auto status = [&] { return page.statusLabel()->text(); };

    page.toggleRecording();
    ASSERT_TRUE(test::waitUntil([&] { return page.isRecording(); }, std::chrono::seconds(15)))
        << status().toStdString();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(800));
    server.kill();
    ASSERT_TRUE(
        test::waitUntil([&] { return status().startsWith(QStringLiteral("System audio and microphone stopped")); },
                        std::chrono::seconds(15)))
        << status().toStdString();
    EXPECT_TRUE(page.isRecording()) << "the user decides when the meeting ends";

    page.toggleRecording();
    ASSERT_TRUE(test::waitUntil([&] { return page.recordButton()->isEnabled(); }, std::chrono::seconds(15)));
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_GE(captures[0].microphoneSamples->size(), 16000u / 2) << "what the microphone heard until the server went";
    EXPECT_TRUE(captures[0].systemAudioInterruption.has_value());
    EXPECT_EQ(status(), QStringLiteral("Meeting transcription failed: No engine in this test."));
}

} // namespace
} // namespace tavo
