#pragma once

// The Voice Studio page on stand-ins: a scripted microphone, a player that only keeps time,
// the synthetic voice runtime and a small voice model served on loopback.
#include "platform/AudioCapture.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "support/LoopbackHttpServer.h"
#include "support/SyntheticVoiceRuntime.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoHooks.h"
#include "ui/TavoLabel.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWidgets.h"
#include "voice/studio/VoiceStudioWindowController.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace tavo {

// Reaches the page's private steps that no enabled control leads to.
class VoiceStudioWindowControllerTestAccess {
public:
    // Takes the step behind the record button without the button, which stays disabled until the
    // box is checked.
    static void startRecording(VoiceStudioWindowController& page) { page.startRecording(); }
    static bool windowShouldClose(VoiceStudioWindowController& page) { return page.windowShouldClose(); }
};

namespace test {

struct ScriptedMicrophone {
    AudioCapture::Handlers handlers;
    // Set by begin() on the recorder's queue and polled by the test's thread, hence atomic.
    std::atomic<bool> running = false;
    // Speaks once the recorder, which starts on a queue of its own, has the stream running.
    void speak(double seconds, float level) {
        if (!waitUntil([this] { return running.load(); })) {
            ADD_FAILURE() << "the recording never started";
            return;
        }
        std::vector<float> block(static_cast<std::size_t>(seconds * AudioCapture::sampleRate));
        // A sine's effective level is its peak divided by √2, so the factor makes `level` the RMS
        // of the block: 0.05 gives a peak of about 0.071.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] =
                level * std::sqrt(2.0f) *
                static_cast<float>(std::sin(2 * std::numbers::pi * 180.0 * double(i) / AudioCapture::sampleRate));
        // The whole block arrives in one call on the test's thread, so twelve seconds of speech
        // take no real time.
        handlers.block(block);
    }
};

// Belongs to the recorder and holds only a reference, so the fixture's microphone must outlive the
// page.
class ScriptedCapture final : public AudioCapture {
public:
    explicit ScriptedCapture(ScriptedMicrophone& microphone) : microphone_(microphone) {}
    void open(const std::optional<QString>&, std::stop_token) override {}
    void begin(Handlers handlers) override {
        // The handlers are stored before the flag is raised: speak() uses them as soon as it sees
        // `running`.
        microphone_.handlers = std::move(handlers);
        microphone_.running = true;
    }
    void stop() override { microphone_.running = false; }

private:
    ScriptedMicrophone& microphone_;
};

// A player that keeps time only when told to; what the page did to it stays readable.
struct PlayerLog {
    std::vector<QString> opened;
    // Holds for whatever file is opened, so the page shows 0:04 for any output.
    double duration = 4;
    double position = 0;
    // A test sets this to false to let the playback end; the player sends no signal of its own.
    bool playing = false;
    int plays = 0;
};

// The players a page opens share one log, so position and state carry over from one to the next.
class TimekeepingPlayer final : public AudioPlayer {
public:
    explicit TimekeepingPlayer(PlayerLog& log) : log_(log) {}
    double duration() const override { return log_.duration; }
    double currentTime() const override { return log_.position; }
    // Kept within the file: with a duration of 4, a seek to 9 ends at 4 and one to −1 at 0.
    void setCurrentTime(double seconds) override { log_.position = std::clamp(seconds, 0.0, log_.duration); }
    bool isPlaying() const override { return log_.playing; }
    void play() override {
        log_.playing = true;
        ++log_.plays;
    }
    void pause() override { log_.playing = false; }

private:
    PlayerLog& log_;
};

class VoiceStudioPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        // The stores find their folders through these variables, so they must be set before a page
        // is built or a voice saved.
        qputenv("TAVO_VOICE_PROFILE_ROOT", makeScratchDir(QStringLiteral("voice")).toUtf8());
        modelFolder = makeScratchDir(QStringLiteral("voice-model"));
        qputenv("TAVO_VOICE_MODEL_ROOT", modelFolder.toUtf8());
        // Together 52,000 bytes, the total against which the progress checks are reckoned.
        const QList<qsizetype> sizes = {3000, 40000, 9000};
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            QByteArray body(sizes[i], Qt::Uninitialized);
            // Fixed seeds 7, 8 and 9 give the same files in each run.
            QRandomGenerator generator(static_cast<quint32>(i + 7));
            for (char& byte : body)
                byte = static_cast<char>(generator.bounded(256));
            const QString name = QStringLiteral("part-%1.onnx").arg(i + 1);
            bodies.append(body);
            // Size and hash come from the very bytes served, so a complete download passes the
            // checks and a changed file does not.
            manifest.push_back(
                {name, body.size(),
                 QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())});
            LoopbackHttpServer::Response response;
            response.body = body;
            response.acceptsRanges = true;
            server.serve(QStringLiteral("/%1/resolve/main/%2?download=true").arg(VoiceModelStore::repository(), name),
                         response);
        }
        // The answer is yes only when the confirming button's title equals nextConfirmation;
        // "Cancel", or any other text, declines.
        TavoHooks::setConfirmation([this](const QString& message, const QString&, const QString& confirmTitle) {
            asked << message;
            return confirmTitle == nextConfirmation;
        });
        // An empty optional stands for a cancelled dialog.
        TavoHooks::setSaveChooser([this](const QString&, const QString& defaultName, const QString&) {
            suggestedNames << defaultName;
            return nextSaveLocation;
        });
    }
    void TearDown() override {
        // The page goes first: its services refer to the fixture's members, and it may still need
        // the hooks and folders cleared below.
        page.reset();
        TavoHooks::setConfirmation({});
        TavoHooks::setSaveChooser({});
        qunsetenv("TAVO_VOICE_PROFILE_ROOT");
        qunsetenv("TAVO_VOICE_MODEL_ROOT");
    }

    void build(SyntheticVoiceRuntime::Settings settings = {}) {
        VoiceStudioServices services;
        runtime = std::make_shared<SyntheticVoiceRuntime>(settings);
        services.runtime = runtime;
        // The recorder is the real one; only the capture beneath it is scripted.
        services.recorder = std::make_unique<AudioRecorder>(std::make_unique<ScriptedCapture>(microphone));
        services.modelHub = hub.value_or(server.base());
        services.manifest = manifest;
        services.openPlayer = [this](const QString& path) {
            players.opened.push_back(path);
            return std::make_unique<TimekeepingPlayer>(players);
        };
        page = std::make_unique<VoiceStudioWindowController>(std::move(services));
        // Attached after construction, so captureReports holds only what happens from then on.
        page->onCaptureStateChange = [this](bool active) { captureReports.push_back(active); };
    }

    // The model files, complete and correct, as an earlier installation left them.
    void installModel() {
        for (std::size_t i = 0; i < manifest.size(); ++i) {
            // The file closes at the end of each pass, which flushes its bytes to disk before the
            // page looks at them.
            QFile file(modelFolder + QLatin1Char('/') + manifest[i].path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bodies[static_cast<qsizetype>(i)]);
        }
    }
    // A quick voice of 12 s, saved as the page would.
    static void saveVoice(double seconds = 12) {
        std::vector<float> samples(static_cast<std::size_t>(seconds * VoiceProfileStore::sampleRate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * 150.0 * double(i) / 16000.0));
        VoiceProfileStore::save(samples, QStringLiteral("Ada"), VoiceEnrollmentMode::quick);
    }

    template <typename T> T* view(const char* name) const {
        T* found = page->contentView()->findChild<T*>(QString::fromLatin1(name));
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // After a miss the caller receives null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    TavoActionButton* button(const char* name) const { return view<TavoActionButton>(name); }
    QString text(const char* name) const { return view<TavoLabel>(name)->text(); }
    double bar(const char* name) const { return VoiceStudioWidgets::fraction(*view<QProgressBar>(name)); }
    QPlainTextEdit* editor() const { return view<QPlainTextEdit>("tavo.voice.generation-editor"); }

    LoopbackHttpServer server;
    std::optional<QUrl> hub; // another model hub than the loopback server, when set
    QString modelFolder;
    QList<QByteArray> bodies;
    std::vector<VoiceModelFile> manifest;
    std::shared_ptr<SyntheticVoiceRuntime> runtime;
    ScriptedMicrophone microphone;
    PlayerLog players;
    std::vector<bool> captureReports;
    QStringList asked;
    QString nextConfirmation;
    QStringList suggestedNames;
    std::optional<QString> nextSaveLocation;
    // Declared last and therefore destroyed first, before the members its callbacks use.
    std::unique_ptr<VoiceStudioWindowController> page;
};

} // namespace test
} // namespace tavo
