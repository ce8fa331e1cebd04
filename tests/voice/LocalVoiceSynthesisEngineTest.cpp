// The synthesis engine on the synthetic runtime: gates, caching, progress, cancellation, faults.
#include "voice/LocalVoiceSynthesisEngine.h"
#include "platform/AudioFileLoader.h"
#include "support/SyntheticVoiceRuntime.h"
#include "support/TestSupport.h"
#include "voice/VoiceModelStore.h"
#include "voice/VoiceProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {
namespace {

using test::SyntheticVoiceRuntime;

// Starts from the default settings and applies one change, so a test names just the values it
// depends on.
SyntheticVoiceRuntime::Settings with(const std::function<void(SyntheticVoiceRuntime::Settings&)>& change) {
    SyntheticVoiceRuntime::Settings settings;
    change(settings);
    return settings;
}

const QString firstGate = QStringLiteral(
    "Record the new short voice sample before generating audio. Older recordings can repeat the enrollment script.");
const QString modelGate = QStringLiteral("Download the local voice model before generating speech.");

// A quiet 140 Hz sine at 16,000 samples per second. The length is given in samples, so 10 * 16000
// is a take of ten seconds.
std::vector<float> voiceTake(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = 0.1f * std::sin(static_cast<float>(i) * 2.0f * 3.14159265f * 140.0f / 16000.0f);
    return samples;
}

// Collects what one run delivers. message() is empty when there was no error, so comparing it with
// QString() is how the tests assert success.
struct Result {
    std::vector<VoiceSynthesisProgress> reports;
    std::optional<QString> file;
    std::optional<TavoError> error;
    bool done = false;
    QString message() const { return error ? error->message() : QString(); }
};

class LocalVoiceSynthesisEngineTest : public ::testing::Test {
protected:
    // The environment variables come first, because the model files and the profile written next
    // must land in this test's scratch folders. The ten-second take lies between the 8 and 18
    // seconds that the engine's first gate allows.
    void SetUp() override {
        profileRoot_ = test::makeScratchDir(QStringLiteral("voice-profile"));
        modelRoot_ = test::makeScratchDir(QStringLiteral("voice-model"));
        qputenv("TAVO_VOICE_PROFILE_ROOT", profileRoot_.toUtf8());
        qputenv("TAVO_VOICE_MODEL_ROOT", modelRoot_.toUtf8());
        installModel();
        profile_ = VoiceProfileStore::save(voiceTake(10 * 16000), QStringLiteral("Ann"), VoiceEnrollmentMode::quick);
    }
    void TearDown() override {
        qunsetenv("TAVO_VOICE_PROFILE_ROOT");
        qunsetenv("TAVO_VOICE_MODEL_ROOT");
    }
    // The manifest's files at their exact sizes: installed, as far as the engine asks.
    void installModel() {
        // Opening for writing truncates and resize sets the length again, so a repeated call also
        // brings back a file that a test has removed.
        for (const VoiceModelFile& file : VoiceModelStore::files()) {
            QFile f(VoiceModelStore::pathOf(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(file.size));
        }
    }
    // Every call starts with a new runtime and engine, so nothing is loaded yet and the counters
    // begin again. The test keeps its share of the runtime to read those counters.
    void makeEngine(SyntheticVoiceRuntime::Settings settings = {}) {
        runtime_ = std::make_shared<SyntheticVoiceRuntime>(settings);
        engine_ = std::make_unique<LocalVoiceSynthesisEngine>(runtime_);
    }
    Result synthesize(const QString& text, const TavoVoiceProfile& profile,
                      const std::function<void(const VoiceSynthesisProgress&, VoiceSynthesisJob&)>& onReport = {}) {
        Result result;
        // Declared ahead of the call so that the progress callback can capture it. The callback
        // dereferences it, so reports must arrive after synthesize has returned and the assignment
        // is done.
        std::shared_ptr<VoiceSynthesisJob> job;
        job = engine_->synthesize(
            text, profile,
            [&](const VoiceSynthesisProgress& p) {
                result.reports.push_back(p);
                if (onReport) onReport(p, *job);
            },
            [&](std::optional<QString> file, std::optional<TavoError> error) {
                result.file = std::move(file);
                result.error = std::move(error);
                result.done = true;
            });
        // Turns the callback interface into a blocking one. The callbacks write to locals of this
        // function, so it stays here until completion has been reported.
        EXPECT_TRUE(test::waitUntil([&] { return result.done; }, std::chrono::seconds(60)));
        return result;
    }
    // Hidden files count too, so a leftover whose name starts with a dot would be noticed. A
    // directory that does not exist gives an empty list as well.
    QStringList generatedFiles() const {
        return QDir(VoiceProfileStore::generatedDirectory()).entryList(QDir::Files | QDir::Hidden);
    }

    QString profileRoot_;
    QString modelRoot_;
    TavoVoiceProfile profile_;
    std::shared_ptr<SyntheticVoiceRuntime> runtime_;
    // Declared after runtime_, so the engine is destroyed before the fixture gives up its share of
    // the runtime.
    std::unique_ptr<LocalVoiceSynthesisEngine> engine_;
};

// Each case breaks one condition and names the message expected. The missing model file is paired
// with empty text, so its message shows that the model is checked before the text.
TEST_F(LocalVoiceSynthesisEngineTest, GatesAreCheckedInOrderAndWriteNothing) {
    makeEngine();
    TavoVoiceProfile full = profile_;
    // The duration stays at a valid ten seconds, so the transcript alone trips the gate.
    full.transcript = VoiceProfileStore::fullEnrollmentScript();
    TavoVoiceProfile tooLong = profile_;
    tooLong.duration = 18.01;
    TavoVoiceProfile tooShort = profile_;
    tooShort.duration = 7.99;
    // The upper limit is inclusive: the later cases use this 18.0 second profile and get past the
    // first gate to their own messages.
    TavoVoiceProfile longest = profile_;
    longest.duration = 18.0;
    const QString words = QStringLiteral("Hello there.");
    struct Case {
        const char* name;
        TavoVoiceProfile profile;
        QString text;
        // Runs just before its case, and its effect on disk lasts. The missing model file is
        // restored by the next case, which moves the reference aside, and the white space case
        // moves it back. The cases therefore depend on their order.
        std::function<void()> arrange;
        QString message;
    };
    const VoiceModelFile& vocab = VoiceModelStore::files()[5];
    const std::vector<Case> cases = {
        {"full passage", full, words, {}, firstGate},
        {"18.01 s", tooLong, words, {}, firstGate},
        {"7.99 s", tooShort, words, {}, firstGate},
        {"model file missing, even with no text", longest, QString(),
         [&] { QFile::remove(VoiceModelStore::pathOf(vocab)); }, modelGate},
        {"reference missing", longest, words,
         [&] {
             installModel();
             QFile::rename(VoiceProfileStore::referencePath(), profileRoot_ + QStringLiteral("/aside.wav"));
         },
         QStringLiteral("Create your voice before generating speech.")},
        {"only white space", longest, QStringLiteral(" \n\t \n"),
         [&] { QFile::rename(profileRoot_ + QStringLiteral("/aside.wav"), VoiceProfileStore::referencePath()); },
         QStringLiteral("Type something for Tavo to say.")},
        {"20,001 characters",
         longest,
         QString(20001, QLatin1Char('a')),
         {},
         QStringLiteral("Voice Studio supports up to 20,000 characters at a time.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arrange) c.arrange();
        EXPECT_EQ(synthesize(c.text, c.profile).message(), c.message);
    }
    // Every refusal comes before the runtime is touched, so not even the model has been loaded.
    EXPECT_EQ(runtime_->loads, 0);
    EXPECT_TRUE(generatedFiles().isEmpty());
}

TEST_F(LocalVoiceSynthesisEngineTest, TheLongestTextIsAccepted) {
    makeEngine(with([](SyntheticVoiceRuntime::Settings& s) {
        s.charactersPerToken = 40;
        s.secondsPerToken = 0.01;
    }));
    // The text is 20,004 characters long with its white space, yet it passes, so the outer white
    // space does not count towards the 20,000.
    const QString text = QStringLiteral("  ") + QString(20000, QLatin1Char('a')) + QStringLiteral(" \n");
    const Result result = synthesize(text, profile_);
    EXPECT_EQ(result.message(), QString());
    // The numbers fit sections of 1,200 characters: sixteen full ones leave 800 for the
    // seventeenth, and 800 at 40 characters per token makes 20 tokens.
    EXPECT_EQ(result.reports.back(), (VoiceSynthesisProgress{17, 17, 20}));
}

TEST_F(LocalVoiceSynthesisEngineTest, ProgressCountsSectionsAndEveryTwelfthToken) {
    makeEngine();
    const QString text =
        QString(QStringLiteral("A much longer script still needs safe processing sections. ")).repeated(50);
    const Result result = synthesize(text, profile_);
    ASSERT_EQ(result.message(), QString());
    int completed = 0;
    for (const VoiceSynthesisProgress& p : result.reports) {
        EXPECT_EQ(p.totalSections, 3);
        // An unchanged section count marks a report from inside a section, and a count one higher
        // marks its end. A skipped or repeated section end would fail one of the two branches.
        if (p.completedSections == completed) {
            EXPECT_EQ(p.generatedTokens % 12, 0); // a token report within the running section
        } else {
            EXPECT_EQ(p.completedSections, completed + 1); // the section's end, in order
            completed = p.completedSections;
        }
    }
    EXPECT_EQ(completed, 3);
    // One report per section end plus one per twelve tokens, with integer division dropping the
    // remainder: 3 + 32 + 32 + 16 = 83. Twenty sentences make 1,179 characters and 393 tokens; the
    // last ten make 589 characters and 196 tokens.
    EXPECT_EQ(result.reports.size(), 3u + 393u / 12u + 393u / 12u + 196u / 12u);

    ASSERT_TRUE(result.file);
    EXPECT_EQ(QFileInfo(*result.file).absolutePath(), VoiceProfileStore::generatedDirectory());
    const auto decoded = AudioFileLoader::load16kMono(*result.file);
    EXPECT_GT(decoded.size(), 16000u * 60); // three sections of speech, over a minute
}

TEST_F(LocalVoiceSynthesisEngineTest, ModelAndVoiceArePreparedOncePerRecording) {
    makeEngine();
    EXPECT_EQ(synthesize(QStringLiteral("One."), profile_).message(), QString());
    EXPECT_EQ(synthesize(QStringLiteral("Two."), profile_).message(), QString());
    EXPECT_EQ(runtime_->loads, 1);
    EXPECT_EQ(runtime_->conditionings, 1);

    // A new recording calls for new conditioning but not for another model load. The load count of
    // 2 after the later unload confirms that this run added none.
    const TavoVoiceProfile newer = VoiceProfileStore::save(voiceTake(9 * 16000), {}, VoiceEnrollmentMode::quick);
    EXPECT_EQ(synthesize(QStringLiteral("Three."), newer).message(), QString());
    EXPECT_EQ(runtime_->conditionings, 2);

    bool unloaded = false;
    // Unloading reports back through a callback, so the test waits for it before asking for speech
    // again. It drops the model and the prepared voice, and the next run raises both counters.
    engine_->unload([&] { unloaded = true; });
    ASSERT_TRUE(test::waitUntil([&] { return unloaded; }));
    EXPECT_EQ(synthesize(QStringLiteral("Four."), newer).message(), QString());
    EXPECT_EQ(runtime_->loads, 2);
    EXPECT_EQ(runtime_->conditionings, 3);
    EXPECT_EQ(generatedFiles().size(), 4);
}

TEST_F(LocalVoiceSynthesisEngineTest, CancellingDuringTheSecondSectionLeavesNoFile) {
    // The delay keeps the second section running long enough for the cancel to reach it: 393
    // tokens at 200 microseconds take about 79 ms.
    makeEngine(with([](SyntheticVoiceRuntime::Settings& s) { s.tokenDelay = std::chrono::microseconds(200); }));
    const QString text =
        QString(QStringLiteral("A much longer script still needs safe processing sections. ")).repeated(50);
    const Result result = synthesize(text, profile_, [](const VoiceSynthesisProgress& p, VoiceSynthesisJob& job) {
        // The count is 1 from the first section's closing report until the second section closes.
        // Using >= keeps the test independent of one particular report, and cancel() may then be
        // called more than once.
        if (p.completedSections == 1 && p.generatedTokens >= 24) job.cancel();
    });
    EXPECT_EQ(result.message(), LocalVoiceSynthesisEngine::cancellationMessage());
    EXPECT_FALSE(result.file);
    // Three sections would need three generations, so fewer than three means the last one was not
    // started.
    EXPECT_LT(runtime_->generations, 3);
    EXPECT_TRUE(generatedFiles().isEmpty());
}

TEST_F(LocalVoiceSynthesisEngineTest, DestroyingTheEngineStopsItsGeneration) {
    makeEngine(with([](SyntheticVoiceRuntime::Settings& s) { s.tokenDelay = std::chrono::microseconds(500); }));
    bool reported = false;
    bool completed = false;
    // The returned job is not kept. Reports still arrive, so a run does not need its caller to
    // hold the handle.
    engine_->synthesize(
        QString(QStringLiteral("A much longer script still needs safe processing sections. ")).repeated(50), profile_,
        [&](const VoiceSynthesisProgress&) { reported = true; },
        [&](std::optional<QString>, std::optional<TavoError>) { completed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return reported; }));
    engine_.reset(); // returns once the generation has stopped
    // The condition is never true, so this waits the full 100 ms and gives a late completion the
    // chance to show itself. The callbacks refer to locals of this test, so none may come after
    // the engine is gone.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(completed);
    EXPECT_LT(runtime_->generations, 3);
    EXPECT_TRUE(generatedFiles().isEmpty());
}

TEST_F(LocalVoiceSynthesisEngineTest, RuntimeFaultsLeaveNoFileAndKeepTheCache) {
    struct Case {
        const char* name;
        SyntheticVoiceRuntime::Settings settings;
        QString message;
    };
    // The case without audio must stay last, because the retry after the loop reuses its engine.
    // Its load and conditioning succeed, which leaves something cached to check.
    const std::vector<Case> cases = {
        {"load fails", with([](SyntheticVoiceRuntime::Settings& s) { s.failAtLoad = true; }),
         QStringLiteral("The synthetic voice model could not be loaded.")},
        {"a token fails", with([](SyntheticVoiceRuntime::Settings& s) { s.failAtToken = 30; }),
         QStringLiteral("The synthetic voice model failed at token 30.")},
        {"no audio at all", with([](SyntheticVoiceRuntime::Settings& s) { s.produceNothing = true; }),
         QStringLiteral("The local voice model did not generate audio. Please try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeEngine(c.settings);
        // The text must outlast token 30. Its 249 characters give about 83 tokens at three
        // characters each, the rate seen in the progress test.
        EXPECT_EQ(synthesize(QString(QStringLiteral("Say this sentence again. ")).repeated(10), profile_).message(),
                  c.message);
        EXPECT_TRUE(generatedFiles().isEmpty());
    }
    // After a failed generation the model and voice stay loaded: a retry prepares nothing again.
    runtime_->settings_.produceNothing = false;
    // The setting is changed on the live runtime, without makeEngine, since a new engine would
    // start with nothing loaded. The counters below cover the failed run and the retry together.
    EXPECT_EQ(synthesize(QStringLiteral("Now it works."), profile_).message(), QString());
    EXPECT_EQ(runtime_->loads, 1);
    EXPECT_EQ(runtime_->conditionings, 1);
}

} // namespace
} // namespace tavo
