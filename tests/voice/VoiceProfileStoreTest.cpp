// Saving, loading and removing the voice on disk, in a profile folder of the test's own.
#include "voice/VoiceProfileStore.h"
#include "core/AppPaths.h"
#include "core/TavoError.h"
#include "platform/AudioFileLoader.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <vector>

namespace tavo {
namespace {

// A sine of amplitude 0.2, about 178 Hz at 16 kHz (0.07 × 16000 / 2π). It is the same on each run,
// so a decoded recording can be compared with it sample by sample.
std::vector<float> tone(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = 0.2f * std::sin(static_cast<float>(i) * 0.07f);
    return samples;
}

// Gives the message of the TavoError that the action throws, or an empty string if it throws none.
// Tests of failure therefore check the text or that it is not empty.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TavoError& error) {
        return error.message();
    }
    return {};
}

class VoiceProfileStoreTest : public ::testing::Test {
protected:
    // Profile, recording and generated speech are found below this one root, so redirecting the
    // variable isolates a test from the voice of the account running it.
    void SetUp() override {
        root_ = test::makeScratchDir(QStringLiteral("voice-profile"));
        qputenv("TAVO_VOICE_PROFILE_ROOT", root_.toUtf8());
    }
    void TearDown() override { qunsetenv("TAVO_VOICE_PROFILE_ROOT"); }
    QString root_;
};

TEST_F(VoiceProfileStoreTest, TheEnvironmentRootIsTheFolderItselfUnlessEmpty) {
    EXPECT_EQ(VoiceProfileStore::directory(), root_);
    EXPECT_EQ(VoiceProfileStore::profilePath(), root_ + QStringLiteral("/my-voice.json"));
    EXPECT_EQ(VoiceProfileStore::generatedDirectory(), root_ + QStringLiteral("/Generated"));
    qputenv("TAVO_VOICE_PROFILE_ROOT", "");
    EXPECT_EQ(VoiceProfileStore::directory(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                                  QStringLiteral("/Tavo/Voice Studio"));
    // This looks at the default location, not the scratch folder, so it needs an account where
    // nothing has created that folder before.
    EXPECT_FALSE(QFileInfo::exists(VoiceProfileStore::directory())); // asking creates nothing
}

TEST_F(VoiceProfileStoreTest, SavedQuickVoiceLoadsBackWithItsRecording) {
    // The five extra samples make 144,005 in total, or 9.0003125 s. A duration rounded to whole
    // seconds would not pass.
    const auto samples = tone(9 * 16000 + 5);
    const TavoVoiceProfile saved =
        VoiceProfileStore::save(samples, QStringLiteral("  Ann  "), VoiceEnrollmentMode::quick);
    EXPECT_EQ(saved.name, QStringLiteral("  Ann  ")); // only emptiness is judged after trimming
    EXPECT_EQ(saved.transcript, VoiceProfileStore::quickEnrollmentScript());
    EXPECT_DOUBLE_EQ(saved.duration, static_cast<double>(samples.size()) / 16000);
    EXPECT_EQ(saved.consentVersion, 1);
    EXPECT_EQ(saved.enrollmentMode, VoiceEnrollmentMode::quick);
    EXPECT_TRUE(QFileInfo(root_ + QStringLiteral("/Generated")).isDir());
    // The recording is staged under this temporary name, and a successful save must not leave it
    // behind.
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/my-voice-reference.tmp.wav")));

    const std::optional<TavoVoiceProfile> loaded = VoiceProfileStore::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, saved.name);
    // The JSON holds the date as a number of seconds, so the two dates are compared as whole
    // milliseconds.
    EXPECT_EQ(loaded->createdAt.toMSecsSinceEpoch(), saved.createdAt.toMSecsSinceEpoch());

    // An equal sample count shows that the recording was stored at 16 kHz mono, without padding or
    // loss.
    const auto decoded = AudioFileLoader::load16kMono(VoiceProfileStore::referencePath());
    ASSERT_EQ(decoded.size(), samples.size());
    // The stride checks 143 samples spread over the take. The tolerance of 1e-6 rules out 16-bit
    // storage, whose steps are about 3e-5.
    for (std::size_t i = 0; i < samples.size(); i += 1009)
        EXPECT_NEAR(decoded[i], samples[i], 1e-6);
}

TEST_F(VoiceProfileStoreTest, NamesModesAndTheQuickLengthCap) {
    // A name of nothing but white space is empty once trimmed and gets the default. The take lasts
    // one second although the mode is full, so save itself does not enforce a minimum reading
    // length.
    const TavoVoiceProfile blank =
        VoiceProfileStore::save(tone(16000), QStringLiteral(" \n\t "), VoiceEnrollmentMode::full);
    EXPECT_EQ(blank.name, QStringLiteral("My Voice"));
    EXPECT_EQ(blank.transcript, VoiceProfileStore::fullEnrollmentScript());

    // A quick take keeps its first 18 s, so the saved voice always fits the synthesis bounds.
    const TavoVoiceProfile longQuick = VoiceProfileStore::save(tone(25 * 16000), {}, VoiceEnrollmentMode::quick);
    // 25 s went in and 18 s remain: 18 × 16000 = 288,000 samples. The description and the
    // recording must agree on the cut, so both are checked.
    EXPECT_DOUBLE_EQ(longQuick.duration, 18.0);
    EXPECT_EQ(AudioFileLoader::load16kMono(VoiceProfileStore::referencePath()).size(), 288000u);
    // Strictly later, so a save over an existing voice gets a date of its own and does not inherit
    // the old one.
    EXPECT_GT(longQuick.createdAt, blank.createdAt);

    EXPECT_EQ(errorOf([] { VoiceProfileStore::save({}, QStringLiteral("x"), VoiceEnrollmentMode::quick); }),
              QStringLiteral("No voice audio was recorded."));
}

TEST_F(VoiceProfileStoreTest, AFailedSaveKeepsThePreviousVoice) {
    const auto first = tone(10 * 16000);
    const TavoVoiceProfile kept = VoiceProfileStore::save(first, QStringLiteral("Kept"), VoiceEnrollmentMode::quick);
    // A folder where the new recording would be staged makes writing it fail.
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/my-voice-reference.tmp.wav/blocker")));
    // The blocker makes the folder non-empty, so a plain file or folder removal cannot clear the
    // way. The new take is 12 s against the 10 s of the kept one, which lets the size check below
    // tell 192,000 samples from 160,000.
    EXPECT_FALSE(errorOf([] { VoiceProfileStore::save(tone(12 * 16000), {}, VoiceEnrollmentMode::quick); }).isEmpty());
    const std::optional<TavoVoiceProfile> loaded = VoiceProfileStore::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, QStringLiteral("Kept"));
    EXPECT_EQ(AudioFileLoader::load16kMono(VoiceProfileStore::referencePath()).size(), first.size());
}

TEST_F(VoiceProfileStoreTest, LoadNeedsADecodableProfileAndTheRecording) {
    // With nothing saved yet, load answers with no voice and does not throw.
    EXPECT_FALSE(VoiceProfileStore::load());
    VoiceProfileStore::save(tone(9 * 16000), QStringLiteral("Ann"), VoiceEnrollmentMode::quick);
    ASSERT_TRUE(QFile::remove(VoiceProfileStore::referencePath()));
    // The description is still intact here. It does not make a voice without its recording.
    EXPECT_FALSE(VoiceProfileStore::load());

    // Saving again brings the recording back, so the description is the sole reason for the next
    // load to fail.
    VoiceProfileStore::save(tone(9 * 16000), QStringLiteral("Ann"), VoiceEnrollmentMode::quick);
    QFile json(VoiceProfileStore::profilePath());
    ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The required keys are present with usable values, and the unknown mode "slow" is the one
    // defect. It makes the whole description undecodable; it is not treated as a missing mode.
    json.write(R"({"consentVersion": 1, "createdAt": 5, "duration": 9, "name": "A", "transcript": "T",)"
               R"( "enrollmentMode": "slow"})");
    // Closing flushes the text to disk. Before that, load could see an empty or partial file.
    json.close();
    EXPECT_FALSE(VoiceProfileStore::load());
}

// The voice's description or recording replaced by a pipe or a device: no voice is offered, at
// once, and saving a new voice keeps what was there aside rather than waiting on it.
TEST_F(VoiceProfileStoreTest, AVoiceFileThatIsNoFileIsNoVoice) {
    // Two files times two kinds gives four rounds.
    for (const bool description : {true, false}) {
        for (const test::HostileFile kind : {test::HostileFile::fifo, test::HostileFile::linkToDevZero}) {
            const QString path = description ? VoiceProfileStore::profilePath() : VoiceProfileStore::referencePath();
            SCOPED_TRACE(path.toStdString() + " as " + test::nameOf(kind));
            // Starting each round from a complete voice leaves the replaced file as the one thing
            // wrong with it.
            VoiceProfileStore::save(tone(9 * 16000), QStringLiteral("Ann"), VoiceEnrollmentMode::quick);
            ASSERT_TRUE(test::putHostileFile(path, kind));
            std::optional<TavoVoiceProfile> loaded;
            // Opening a pipe for reading can block until someone writes to it, and /dev/zero has
            // no end. A careless read would hang the test run instead of failing it, which is why
            // both loading and saving run under a time limit.
            test::finishesWithin(QStringLiteral("Loading a voice whose file is ") + QLatin1String(test::nameOf(kind)),
                                 [&] { loaded = VoiceProfileStore::load(); });
            EXPECT_FALSE(loaded);
            test::finishesWithin(QStringLiteral("Saving over a voice whose file is ") +
                                     QLatin1String(test::nameOf(kind)),
                                 [&] { VoiceProfileStore::save(tone(9 * 16000), {}, VoiceEnrollmentMode::quick); });
            // Loading needs both a decodable description and the recording, so this proves that
            // the save put a usable file back where the pipe or link had been.
            EXPECT_TRUE(VoiceProfileStore::load());
        }
    }
}

TEST_F(VoiceProfileStoreTest, RemovingTakesTheVoiceButKeepsGeneratedSpeech) {
    VoiceProfileStore::remove(); // nothing saved: nothing to do
    VoiceProfileStore::save(tone(9 * 16000), QStringLiteral("Ann"), VoiceEnrollmentMode::quick);
    const QString generated = VoiceProfileStore::newGeneratedURL();
    // The temporary QFile creates an empty file and closes it at the end of the statement. Without
    // it there would be no generated speech for the removal to spare.
    QFile(generated).open(QIODevice::WriteOnly);
    VoiceProfileStore::remove();
    EXPECT_FALSE(VoiceProfileStore::load());
    EXPECT_FALSE(QFileInfo::exists(VoiceProfileStore::referencePath()));
    // The recording and its description have to go together, because load alone would already
    // report no voice if just one of them were missing.
    EXPECT_FALSE(QFileInfo::exists(VoiceProfileStore::profilePath()));
    EXPECT_TRUE(QFileInfo::exists(generated));
}

// The preview of the user's voice goes to their own temporary folder, never the shared /tmp,
// where its fixed name could be taken or read by another account.
TEST_F(VoiceProfileStoreTest, PreviewGoesToTheUsersOwnTemporaryFolder) {
    // A preview needs no minimum length: three seconds are accepted here and 100 samples further
    // down.
    const auto take = tone(3 * 16000);
    const QString path = VoiceProfileStore::writePreview(take);
    EXPECT_EQ(path, AppPaths::runtimeDirectory() + QStringLiteral("/Tavo Voice Recording Preview.wav"));
    EXPECT_FALSE(path.startsWith(QDir::tempPath() + QLatin1Char('/'))) << path.toStdString();
    // The mask keeps the read bits for group and others, and the comparison requires both to be
    // off on the folder that holds the preview.
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions())
        << "the folder is the user's alone";
    EXPECT_EQ(AudioFileLoader::load16kMono(path).size(), take.size());
    // The name is fixed, so a second preview replaces the first. Reading back 100 samples and not
    // 48,000 shows that nothing of the longer take remains.
    EXPECT_EQ(AudioFileLoader::load16kMono(VoiceProfileStore::writePreview(tone(100))).size(), 100u);
}

TEST_F(VoiceProfileStoreTest, GeneratedNamesNeverReuseAFile) {
    // The time is written with dots between its parts and is followed by one word without spaces.
    // A number in brackets comes before the extension when the plain name is taken.
    static const QRegularExpression form(
        QStringLiteral(R"(^Tavo Voice — \d{4}-\d{2}-\d{2} at \d{1,2}\.\d{2}\.\d{2} \S+( \((\d+)\))?\.wav$)"));
    // Names are precise to one second, so three calls may fall on both sides of a tick and then
    // share no base. Such an attempt proves nothing and is repeated.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString first = VoiceProfileStore::newGeneratedURL();
        EXPECT_EQ(QFileInfo(first).absolutePath(), root_ + QStringLiteral("/Generated"));
        EXPECT_TRUE(form.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
        EXPECT_FALSE(QFileInfo::exists(first)); // only named, not created
        // A name counts as taken once its file exists, so the file has to be created before the
        // next name is asked for.
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = VoiceProfileStore::newGeneratedURL();
        QFile(second).open(QIODevice::WriteOnly);
        const QString third = VoiceProfileStore::newGeneratedURL();
        // Drops the four characters of ".wav". The third name is compared with the base because it
        // is the latest: if it still carries the same second, the second name does too.
        const QString base = first.chopped(4);
        if (!third.startsWith(base)) continue; // the clock ticked over between the calls
        EXPECT_EQ(second, base + QStringLiteral(" (2).wav"));
        EXPECT_EQ(third, base + QStringLiteral(" (3).wav"));
        return;
    }
    FAIL() << "three names were never made within one second";
}

} // namespace
} // namespace tavo
