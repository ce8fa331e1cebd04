/*
 * Runs a real DictationController on fake devices, so that a test can play the microphone, the
 * model loader and the clock, and read back what came out. SetUp() builds the parts, keeps plain
 * pointers to them, hands them to the controller and hooks its callbacks to the vectors that tests
 * compare. makeReady() then supplies an engine, after which record() or dictate() push samples in.
 * A test may call SetUp() again to act out a new start of Tavo: only the recovery folder carries
 * over.
 */
#pragma once

// A dictation controller built over the stand-ins, with helpers to record and dictate.
#include "ControllerFakes.h"
#include "core/PrivateSessionController.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace tavo::test {

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        microphoneAuthorized = true;
        // The private session is one object for the whole process, so a test that left it active
        // would make the next one private.
        PrivateSessionController::shared().setActive(false);
        states.clear();
        actions.clear();
        insertionsReported.clear();
        engine.reset();
        UserDefaults::useFile(makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
        auto soundPlayer = std::make_shared<FakeSoundPlayer>();
        sounds = soundPlayer.get();
        DictationControllerParts parts;
        parts.recorder = std::make_unique<AudioRecorder>(std::make_unique<FakeCapture>(capture));
        parts.silencer = std::make_unique<FakeSilencer>();
        parts.sounds = std::make_unique<DictationSoundPlayer>(soundPlayer);
        soundQueue = parts.sounds.get();
        parts.overlay = std::make_unique<FakeOverlay>();
        parts.engines = std::make_unique<FakeLoader>();
        parts.desktop = std::make_unique<FakeDesktop>();
        parts.records = std::make_unique<FakeRecords>();
        parts.clock = std::make_unique<FakeClock>();
        // Reads the field at each call, so a test can withdraw the permission after SetUp().
        parts.microphoneAuthorized = [this] { return microphoneAuthorized; };
        parts.prepareForFinalTranscription = [](std::vector<float> samples) { return samples; };
        parts.openAudioFile = openAudioFile;
        // Kept across SetUp() calls of one test, as the data folder is across starts of Tavo.
        if (recoveryFolder.isEmpty()) recoveryFolder = makeScratchDir(QStringLiteral("meeting-recovery"));
        parts.meetingRecovery = std::make_unique<MeetingRecoveryStore>(recoveryFolder);
        // Taken before the move below, which leaves `parts` empty. The objects stay where they
        // are, so the pointers hold as long as the controller keeps its parts.
        recorder = parts.recorder.get();
        silencer = static_cast<FakeSilencer*>(parts.silencer.get());
        overlay = static_cast<FakeOverlay*>(parts.overlay.get());
        loader = static_cast<FakeLoader*>(parts.engines.get());
        desktop = static_cast<FakeDesktop*>(parts.desktop.get());
        records = static_cast<FakeRecords*>(parts.records.get());
        clock = static_cast<FakeClock*>(parts.clock.get());
        // The new controller is built before the assignment destroys an earlier one. A test that
        // needs the old one gone first, as after a quit, calls controller.reset() before SetUp().
        controller = std::make_unique<DictationController>(std::move(parts));
        controller->onStateChange = [this](DictationState s) { states.push_back(s); };
        controller->onLastDictationActionsChange = [this](bool u, bool r) { actions.emplace_back(u, r); };
        controller->onSuccessfulInsertion = [this](const QString& t, const AppContextSnapshot&) {
            insertionsReported.push_back(t);
        };
    }
    void TearDown() override {
        // Null when the test never called makeReady().
        if (engine) engine->release(100);
        // Destroyed here, while the vectors its callbacks write to still exist; they are declared
        // after it and would otherwise go first.
        controller.reset();
    }

    // Files are read through this when it is set before SetUp(); else decoded for real.
    std::function<std::unique_ptr<AudioFileLoader::TrackReader>(const QString&, std::stop_token)> openAudioFile;

    // Prepares the selected model and lets it load into `loaded`.
    void makeReady(bool parakeet = false) {
        // A new engine each time, so answers and failures must be set after this call.
        engine = std::make_shared<FakeEngine>(parakeet);
        controller->prepare();
        loader->requests.back().callbacks.loaded(engine);
    }
    // Feeds the microphone once the recorder, which starts on a queue of its own, has it running.
    void feed(std::size_t count, float value) {
        // A failed assertion leaves only this function; the caller goes on.
        ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); })) << "the recording never started";
        const std::vector<float> block(count, value);
        capture.handlers.block(block);
    }
    void record(std::size_t count, float value = 0.1f) {
        controller->startRecording();
        ASSERT_EQ(controller->state(), DictationState::recording);
        // With a count of 0 nothing is fed, and the recorder may still be starting on return.
        if (count) feed(count, value);
    }
    void dictate(std::size_t count, float value = 0.1f) {
        record(count, value);
        controller->finishRecording();
    }
    bool waitForIdle() {
        // An idle state alone is not enough: a job may still be in processing. False when the wait
        // runs out.
        return waitUntil([&] { return controller->state() == DictationState::idle && !controller->processingJob(); });
    }
    void setBool(const QString& key, bool value) { Settings::setBool(key, value); }
    // The sounds played so far (they are played on a queue of their own).
    std::vector<QString> playedSounds() {
        soundQueue->settle();
        return sounds->played;
    }

    CaptureState capture;
    // These pointers own nothing and are renewed by each SetUp(); do not use them after
    // controller.reset().
    AudioRecorder* recorder = nullptr;
    FakeSoundPlayer* sounds = nullptr;
    DictationSoundPlayer* soundQueue = nullptr;
    FakeSilencer* silencer = nullptr;
    FakeOverlay* overlay = nullptr;
    FakeLoader* loader = nullptr;
    FakeDesktop* desktop = nullptr;
    FakeRecords* records = nullptr;
    FakeClock* clock = nullptr;
    std::shared_ptr<FakeEngine> engine;
    bool microphoneAuthorized = true;
    QString recoveryFolder;
    std::unique_ptr<DictationController> controller;
    std::vector<DictationState> states;
    std::vector<std::pair<bool, bool>> actions;
    std::vector<QString> insertionsReported;
};

} // namespace tavo::test
