// Hands a private meeting to a dictation controller and is killed while the engine works on it,
// as Tavo would be by a crash, a logout or `kill -9`. The recovery folder is the first argument.
// Exits with 1 when the transcription ended before it could be killed. With "recording" as the
// second argument it is killed while the meeting is still being recorded instead, once two
// seconds of each track have reached the disk.
#include "ControllerFakes.h"

#include "core/PrivateSessionController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <csignal>

using namespace tavo;
using namespace tavo::test;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    CaptureState capture;
    DictationControllerParts parts;
    parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<FakeCapture>(capture));
    parts.silencer = std::make_unique<FakeSilencer>();
    parts.sounds = std::make_unique<DictationSoundPlayer>(std::make_shared<FakeSoundPlayer>());
    parts.overlay = std::make_unique<FakeOverlay>();
    parts.engines = std::make_unique<FakeLoader>();
    parts.desktop = std::make_unique<FakeDesktop>();
    parts.records = std::make_unique<FakeRecords>();
    parts.clock = std::make_unique<FakeClock>();
    parts.microphoneAuthorized = [] { return true; };
    parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
    parts.meetingRecovery = std::make_unique<MeetingRecoveryStore>(QString::fromLocal8Bit(argv[1]));
    auto* loader = static_cast<FakeLoader*>(parts.engines.get());
    DictationController controller(std::move(parts));
    controller.prepare();
    auto engine = std::make_shared<FakeEngine>();
    engine->hold(); // the first chunk never comes back
    loader->requests.back().callbacks.loaded(engine);

    PrivateSessionController::shared().setActive(true);
    QTimer poll;
    if (argc > 2 && QByteArray(argv[2]) == "recording") {
        controller.setCaptureActive(CaptureSource::meeting, true);
        const auto copy = controller.beginMeetingRecordingCopy(QStringLiteral("Quarterly planning"),
                                                               [](const QString&) { QCoreApplication::exit(1); });
        const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') +
                               static_cast<MeetingRecoveryRecording&>(*copy).id().toString(QUuid::WithoutBraces);
        const auto twoSeconds = [&](const char* track) {
            return QFileInfo(folder + QLatin1Char('/') + QLatin1String(track)).size() >= 58 + 2 * 16000 * 4;
        };
        // A tenth of a second of each source at a time, as the sound server delivers them.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            copy->appendMicrophone(std::vector<float>(1600, 0.2f));
            copy->appendSystemAudio(std::vector<float>(1600, 0.3f));
            if (twoSeconds("microphone.wav") && twoSeconds("system.wav")) std::raise(SIGKILL);
        });
        poll.start(20);
        return app.exec();
    }
    controller.transcribeMeeting(std::make_shared<const std::vector<float>>(45 * 16000, 0.2f),
                                 std::make_shared<const std::vector<float>>(20 * 16000, 0.3f), 45.0,
                                 QStringLiteral("Quarterly planning"), 20.0,
                                 [](MeetingTranscriptionResult) { QCoreApplication::exit(1); });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (engine->started() > 0) std::raise(SIGKILL);
    });
    poll.start(5);
    return app.exec();
}
