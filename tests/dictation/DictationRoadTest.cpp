// One dictation the way a user makes it: the accessible test application has the focus, speech
// plays into the virtual microphone while the shortcut is held, and on release the text lands in
// the field, once in the history, and the user's clipboard comes back. Everything is real except
// the recognition engine, which answers with a known sentence whenever it hears speech (the real
// engines are proven elsewhere; this proves the road).
#include "core/Settings.h"
#include "desktop/DesktopFixture.h"
#include "dictation/CountingOverlay.h"
#include "dictation/DictationController.h"
#include "processing/TranscriptionHistoryStore.h"
#include "processing/VoiceSnippetStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace tavo;
using namespace std::chrono_literals;

namespace {

const QString knownText = QStringLiteral("Tavo heard every word.");

class SpeechHearingEngine final : public RecognitionEngine {
public:
    bool isParakeet() const override { return false; }
    QString transcribe(std::span<const float> samples) override {
        double sum = 0;
        for (float x : samples)
            sum += double(x) * x;
        const double rms = samples.empty() ? 0 : std::sqrt(sum / samples.size());
        return rms > 0.01 ? knownText : QString();
    }
    std::shared_ptr<LivePreview> makeLivePreview() override { return nullptr; }
};

class ImmediateLoader final : public RecognitionEngineLoader {
public:
    bool isInstalled(TranscriptionModelID) override { return true; }
    std::unique_ptr<PreparationTask> prepare(TranscriptionModelID, SerialQueue&, Callbacks callbacks) override {
        callbacks.loaded(std::make_shared<SpeechHearingEngine>());
        return nullptr;
    }
};

class DictationRoadTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!test::hasPulseServer()) GTEST_SKIP() << "needs the test sound server (run through scripts/test.sh)";
        UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        Settings::setListeningDisplayMode(ListeningDisplayMode::waveform);
        Settings::setSoundStyle(DictationSoundStyle::off);

        // The application's parts, with the known-text engine in place of the model.
        DictationControllerParts parts = ThisDesktop::dictationParts(*services, nullptr);
        auto counting = std::make_unique<test::CountingOverlay>(std::move(parts.overlay));
        overlay = counting.get();
        parts.overlay = std::move(counting);
        parts.engines = std::make_unique<ImmediateLoader>();
        controller = std::make_unique<DictationController>(std::move(parts));
        controller->prepare();
        ASSERT_EQ(controller->state(), DictationState::idle);
    }
    void TearDown() override {
        if (controller) controller->prepareForTermination();
        controller.reset();
    }

    QString speechFile() {
        const QString wav = test::makeScratchDir(QStringLiteral("speech")) + QStringLiteral("/speech.wav");
        const auto spoken = test::runProcess(QStringLiteral("espeak-ng"),
                                             {QStringLiteral("-w"), wav, QStringLiteral("Tavo heard every word.")});
        EXPECT_EQ(spoken.exitCode, 0) << spoken.err.toStdString();
        return wav;
    }

    // The texts of the records in the user's history file, as written.
    static QStringList historyFileTexts() {
        QFile file(TranscriptionHistoryStore::defaultFileURL());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList texts;
        for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll()).array())
            texts << record.toObject().value(QStringLiteral("text")).toString();
        return texts;
    }

    test::CountingOverlay* overlay = nullptr;
    std::unique_ptr<DictationController> controller;
};

TEST_F(DictationRoadTest, SpokenWordsLandInTheFocusedFieldAndTheClipboardComesBack) {
    const QString wav = speechFile();
    app.setClipboard(QStringLiteral("what I copied"), false);
    ASSERT_TRUE(app.focus(QStringLiteral("text")));

    controller->startRecording(); // the shortcut goes down
    ASSERT_EQ(controller->state(), DictationState::recording);
    waitFor([&] { return overlay->blocks > 0; }, "the microphone's first block");
    const auto played = test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), wav});
    ASSERT_EQ(played.exitCode, 0) << played.err.toStdString();
    spin(300ms);
    controller->finishRecording(); // and comes up

    waitFor([&] { return app.value(QStringLiteral("text")) == knownText; }, "the dictated text in the field");
    waitFor([&] { return controller->state() == DictationState::idle; }, "the controller to settle");
    // Written after the paste, on the history's own queue.
    waitFor([&] { return !historyFileTexts().isEmpty(); }, "the history file");
    EXPECT_EQ(historyFileTexts(), QStringList{knownText});
    EXPECT_TRUE(controller->lastInsertionIsPresent());
    waitFor([&] { return app.clipboardText() == QLatin1String("what I copied"); }, "the user's clipboard");
}

TEST_F(DictationRoadTest, ASnippetFillsInWhatAnotherApplicationCopied) {
    // The snippet's trigger is what the engine hears; the clipboard belongs to the other process.
    VoiceSnippetStore& snippets = VoiceSnippetStore::shared();
    snippets.add(knownText, QStringLiteral("From my clipboard: {{clipboard}}"));
    const QString wav = speechFile();
    app.setClipboard(QStringLiteral("order #4711 ships Friday"), false);
    ASSERT_TRUE(app.focus(QStringLiteral("text")));

    controller->startRecording();
    waitFor([&] { return overlay->blocks > 0; }, "the microphone's first block");
    const auto played = test::runProcess(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), wav});
    ASSERT_EQ(played.exitCode, 0) << played.err.toStdString();
    spin(300ms);
    controller->finishRecording();

    const QString expected = QStringLiteral("From my clipboard: order #4711 ships Friday");
    waitFor([&] { return app.value(QStringLiteral("text")) == expected; }, "the snippet with the copied text");
    waitFor([&] { return controller->state() == DictationState::idle; }, "the controller to settle");
    for (const VoiceSnippet& snippet : std::vector<VoiceSnippet>(snippets.snippets()))
        snippets.remove(snippet.id);
}

} // namespace
