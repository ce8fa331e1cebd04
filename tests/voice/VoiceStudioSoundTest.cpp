// The Voice Studio on the test command's own sound server: the passage read by espeak-ng into
// the virtual microphone becomes an accepted take, and its preview plays into the null output,
// whose monitor hears it.
#include "core/Settings.h"
#include "platform/AudioCapture.h"
#include "platform/AudioRecorder.h"
#include "platform/SoundServer.h"
#include "support/SyntheticVoiceRuntime.h"
#include "support/TestSupport.h"
#include "ui/TavoActionButton.h"
#include "ui/TavoLabel.h"
#include "voice/VoiceProfileStore.h"
#include "voice/studio/VoiceStudioWidgets.h"
#include "voice/studio/VoiceStudioWindowController.h"

#include <QCheckBox>
#include <QProcess>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace tavo {
namespace {

using test::waitUntil;

void pause(int milliseconds) {
    waitUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
}

// The sound server's capture, counting the blocks it delivers: the virtual microphone's first
// blocks come late, and a test waits for them rather than for a guessed time.
class CountingCapture : public AudioCapture {
public:
    CountingCapture(std::unique_ptr<AudioCapture> real, std::shared_ptr<std::atomic<int>> blocks)
        : real_(std::move(real)), blocks_(std::move(blocks)) {}
    void open(const std::optional<QString>& sourceName, std::stop_token cancel) override {
        real_->open(sourceName, std::move(cancel));
    }
    void begin(Handlers handlers) override {
        auto block = std::move(handlers.block);
        handlers.block = [blocks = blocks_, block = std::move(block)](std::span<const float> samples) {
            ++*blocks;
            if (block) block(samples);
        };
        real_->begin(std::move(handlers));
    }
    void stop() override { real_->stop(); }

private:
    std::unique_ptr<AudioCapture> real_;
    std::shared_ptr<std::atomic<int>> blocks_;
};

// Everything the default output plays, as its monitor hears it.
class OutputListener {
public:
    OutputListener() : capture_(SoundServer::makeCapture()) {
        capture_->open(QStringLiteral("out.monitor"), {});
        capture_->begin({[this](std::span<const float> block) {
                             const std::lock_guard lock(mutex_);
                             samples_.insert(samples_.end(), block.begin(), block.end());
                         },
                         {}});
    }
    ~OutputListener() { capture_->stop(); }
    bool hearing() {
        const std::lock_guard lock(mutex_);
        return !samples_.empty();
    }
    // Seconds of the heard audio louder than a whisper, and their level.
    std::pair<double, double> loudPart() {
        const std::lock_guard lock(mutex_);
        double energy = 0;
        std::size_t loud = 0;
        for (const float sample : samples_) {
            if (std::fabs(sample) < 0.01f) continue;
            energy += double(sample) * sample;
            ++loud;
        }
        return {double(loud) / AudioCapture::sampleRate, loud ? std::sqrt(energy / double(loud)) : 0};
    }

private:
    std::unique_ptr<AudioCapture> capture_;
    std::mutex mutex_;
    std::vector<float> samples_;
};

TEST(VoiceStudioSoundTest, ATakeFromTheVirtualMicrophoneAndItsPreviewOnTheOutput) {
    if (!test::hasPulseServer()) GTEST_SKIP() << "no sound server (PULSE_SERVER unset)";
    UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    qputenv("TAVO_VOICE_PROFILE_ROOT", test::makeScratchDir(QStringLiteral("voice")).toUtf8());
    const QString speech = test::makeScratchDir(QStringLiteral("speech")) + QStringLiteral("/passage.wav");
    const auto spoken = test::runProcess(QStringLiteral("espeak-ng"),
                                         {QStringLiteral("-w"), speech, VoiceProfileStore::quickEnrollmentScript()});
    ASSERT_EQ(spoken.exitCode, 0) << spoken.err.toStdString();

    VoiceStudioServices services = VoiceStudioServices::forThisComputer();
    const auto microphoneBlocks = std::make_shared<std::atomic<int>>(0);
    services.recorder = std::make_unique<AudioRecorder>(
        std::make_unique<CountingCapture>(SoundServer::makeCapture(), microphoneBlocks));
    services.runtime = std::make_shared<test::SyntheticVoiceRuntime>();
    VoiceStudioWindowController page(std::move(services));
    QWidget* content = page.contentView();
    const auto button = [content](const char* name) {
        return content->findChild<TavoActionButton*>(QString::fromLatin1(name));
    };
    auto* meter = content->findChild<QProgressBar*>(QStringLiteral("tavo.voice.recording-meter"));
    content->findChild<QCheckBox*>(QStringLiteral("tavo.voice.consent"))->click();

    button("tavo.voice.record")->click();
    ASSERT_EQ(button("tavo.voice.record")->title(), QStringLiteral("Stop Recording"))
        << content->findChild<TavoLabel*>(QStringLiteral("tavo.voice.quality"))->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return microphoneBlocks->load() > 0; }, std::chrono::seconds(30)));
    double loudest = 0;
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech});
    // The meter follows the speech while it plays.
    ASSERT_TRUE(waitUntil(
        [&] {
            loudest = std::max(loudest, VoiceStudioWidgets::fraction(*meter));
            return player.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30)));
    ASSERT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    pause(400);
    button("tavo.voice.record")->click();

    const QString verdict = content->findChild<TavoLabel*>(QStringLiteral("tavo.voice.quality"))->text();
    EXPECT_FALSE(button("tavo.voice.save")->isHidden()) << verdict.toStdString();
    ASSERT_TRUE(page.hasPendingTake()) << verdict.toStdString();
    EXPECT_GT(loudest, 0.3);

    // The preview plays on the default output; its monitor hears about as much speech.
    OutputListener listener;
    ASSERT_TRUE(waitUntil([&] { return listener.hearing(); }, std::chrono::seconds(30)));
    button("tavo.voice.preview")->click();
    ASSERT_EQ(button("tavo.voice.preview")->title(), QStringLiteral("Stop Preview"));
    ASSERT_TRUE(waitUntil([&] { return button("tavo.voice.preview")->title() == QStringLiteral("Play Preview"); },
                          std::chrono::seconds(30)));
    // The monitor hears the last blocks a little after the player ends.
    waitUntil([&] { return listener.loudPart().first > 3.0; }, std::chrono::seconds(5));
    const auto [seconds, level] = listener.loudPart();
    EXPECT_GT(seconds, 3.0);
    EXPECT_GT(level, 0.03);
    qunsetenv("TAVO_VOICE_PROFILE_ROOT");
}

} // namespace
} // namespace tavo
