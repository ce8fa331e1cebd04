// The meeting audio archive on disk: one folder per meeting, float WAV files that FFmpeg reads
// back sample for sample, and no meeting ever written over another.
#include "meetings/MeetingAudioArchiver.h"
#include "core/AppPaths.h"
#include "core/TavoError.h"
#include "platform/AudioFileLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tavo {
namespace {

// Samples are spaced for a rate of 16000 per second, so a count of 24000 is 1.5 seconds of tone
// and one of 1600 a tenth of a second.
std::vector<float> sine(std::size_t count, double hertz, float amplitude) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hertz * double(i) / 16000));
    return samples;
}

// What ffprobe says about the file's only stream.
QJsonObject probe(const QString& path) {
    const auto result =
        test::runProcess(QStringLiteral("ffprobe"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                          QStringLiteral("-count_frames"), QStringLiteral("-of"), QStringLiteral("json"), path});
    // A file that ffprobe rejects gives an empty object, as does one without exactly one stream
    // below, so a caller can test isEmpty() for both.
    if (result.exitCode != 0) return {};
    const QJsonArray streams = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("streams")).toArray();
    return streams.size() == 1 ? streams[0].toObject() : QJsonObject();
}

// QDir sorts by name unless told otherwise, which lets callers compare with a literal list:
// microphone.wav comes before system-audio.wav. Folders are listed too, so a stray subfolder would
// fail the comparison.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

class MeetingAudioArchiverTest : public ::testing::Test {
protected:
    // Meetings itself is not created here: save() has to make it, and the error test puts a plain
    // file at this very path.
    QString root = test::makeScratchDir(QStringLiteral("meetings")) + QStringLiteral("/Meetings");
    QDateTime when{QDate(2026, 12, 14), QTime(14, 30, 0)};
};

TEST_F(MeetingAudioArchiverTest, WritesBothTracksAsFloatWavsThatFfmpegReadsBack) {
    MeetingAudioCapture capture;
    // The tracks differ in length, 24000 samples against 16001, so padding or cutting one to match
    // the other would show in the counts below.
    capture.microphoneSamples = MeetingAudioCapture::track(sine(24000, 220, 0.5f));
    std::vector<float> system = sine(16001, 440, 0.25f);
    system[7] = 1.75f; // kept as captured: no clipping, no normalising
    capture.systemSamples = MeetingAudioCapture::track(std::move(system));
    capture.duration = 1.5;
    capture.systemAudioAvailable = true;

    const QString folder = MeetingAudioArchiver::save(capture, QStringLiteral("Weekly Sync"), root, when);
    EXPECT_EQ(folder, root + QStringLiteral("/2026-12-14_14-30-00-Weekly-Sync"));
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("microphone.wav"), QStringLiteral("system-audio.wav")}));

    for (const auto& [name, samples] : {std::pair{QStringLiteral("microphone.wav"), *capture.microphoneSamples},
                                        std::pair{QStringLiteral("system-audio.wav"), *capture.systemSamples}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + QLatin1Char('/') + name;
        const QJsonObject stream = probe(path);
        ASSERT_FALSE(stream.isEmpty()) << "ffprobe could not read " << path.toStdString();
        EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("pcm_f32le"));
        EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("16000"));
        EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), 1);
        EXPECT_EQ(stream.value(QStringLiteral("duration_ts")).toInteger(), static_cast<qint64>(samples.size()));
        // Four bytes per float sample plus the header: 24000 * 4 + 58 is 96058 bytes for the
        // microphone and 16001 * 4 + 58 is 64062 for the system audio.
        EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(samples.size() * 4) + 58); // header with a fact chunk

        const std::vector<float> decoded = AudioFileLoader::load16kMono(path);
        // Checked first with ASSERT so a wrong length ends the test here. The exact comparison
        // that follows can hold because 32-bit floats are stored unchanged and the rate is already
        // 16000, leaving nothing to resample or round.
        ASSERT_EQ(decoded.size(), samples.size());
        EXPECT_EQ(decoded, samples);
    }
}

TEST_F(MeetingAudioArchiverTest, ACaptureWithoutSystemAudioWritesOnlyTheMicrophone) {
    MeetingAudioCapture capture;
    capture.microphoneSamples = MeetingAudioCapture::track(sine(1600, 300, 0.1f));
    // A title of nothing but asterisks leaves no usable characters for a folder name, so the word
    // Meeting takes its place.
    const QString folder = MeetingAudioArchiver::save(capture, QStringLiteral("***"), root, when);
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/2026-12-14_14-30-00-Meeting")));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("microphone.wav")});

    // Even a capture that heard nothing keeps a (valid, empty) microphone file.
    const QString silent = MeetingAudioArchiver::save(MeetingAudioCapture{}, QStringLiteral("Empty"), root, when);
    EXPECT_EQ(probe(silent + QStringLiteral("/microphone.wav")).value(QStringLiteral("duration_ts")).toInteger(), 0);
}

TEST_F(MeetingAudioArchiverTest, TheSameTitleInTheSameSecondGetsAFolderOfItsOwn) {
    MeetingAudioCapture first, second, third;
    // The captures differ in length and level, so a file overwritten by a later save would no
    // longer match its own samples.
    first.microphoneSamples = MeetingAudioCapture::track(std::vector<float>(800, 0.1f));
    second.microphoneSamples = MeetingAudioCapture::track(std::vector<float>(1600, 0.2f));
    third.microphoneSamples = MeetingAudioCapture::track(std::vector<float>(2400, 0.3f));
    const QString a = MeetingAudioArchiver::save(first, QStringLiteral("Sync"), root, when);
    const QString b = MeetingAudioArchiver::save(second, QStringLiteral("Sync"), root, when);
    // With title and second equal, the suffix counts on from (2); the third save has to get past
    // two folders that already exist.
    const QString c = MeetingAudioArchiver::save(third, QStringLiteral("Sync"), root, when);
    EXPECT_EQ(b, a + QStringLiteral(" (2)"));
    EXPECT_EQ(c, a + QStringLiteral(" (3)"));
    EXPECT_EQ(AudioFileLoader::load16kMono(a + QStringLiteral("/microphone.wav")), *first.microphoneSamples);
    EXPECT_EQ(AudioFileLoader::load16kMono(b + QStringLiteral("/microphone.wav")), *second.microphoneSamples);
}

TEST_F(MeetingAudioArchiverTest, GoesUnderTheDataFolderByDefault) {
    MeetingAudioCapture capture;
    capture.microphoneSamples = MeetingAudioCapture::track(std::vector<float>(160, 0.f));
    // No root and no time are passed, so the defaults apply. The time is not fixed here, which is
    // why the checks below look at the parent folder and the end of the name.
    const QString folder = MeetingAudioArchiver::save(capture, QStringLiteral("Default place"));
    EXPECT_EQ(QFileInfo(folder).absolutePath(), AppPaths::applicationSupportDirectory() + QStringLiteral("/Meetings"));
    EXPECT_TRUE(QFileInfo(folder).fileName().endsWith(QStringLiteral("-Default-place")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/microphone.wav")));
}

TEST_F(MeetingAudioArchiverTest, AFolderThatCannotBeMadeIsAClearError) {
    // The meetings folder's place is taken by a file.
    QFile blocker(root);
    // Opening for writing creates the file, which then occupies the path where save() needs a
    // folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MeetingAudioCapture capture;
    capture.microphoneSamples = MeetingAudioCapture::track(std::vector<float>(160, 0.f));
    try {
        MeetingAudioArchiver::save(capture, QStringLiteral("Sync"), root, when);
        FAIL() << "save() should fail";
    } catch (const TavoError& error) {
        // The path in the message is the meetings folder itself, not the dated folder that would
        // have gone inside it.
        EXPECT_EQ(error.message(), QStringLiteral("Could not create the folder %1.").arg(root));
    }
}

// A full disk takes the tracks but not the folder (a folder needs no free block): the error
// says why, and no empty meeting folder is left to look like a kept meeting.
TEST_F(MeetingAudioArchiverTest, AFullDiskLeavesNoEmptyMeetingFolder) {
    test::SmallDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QString meetings = disk.path() + QStringLiteral("/Meetings");
    // Made before fill(), so the meetings folder exists and the failure has to come from saving
    // the meeting itself.
    ASSERT_TRUE(QDir().mkpath(meetings));
    disk.fill();
    MeetingAudioCapture capture;
    // One second is 16000 samples of 4 bytes, 64000 bytes a track, which needs blocks the filled
    // disk cannot give.
    capture.microphoneSamples = MeetingAudioCapture::track(sine(16000, 440, 0.5f));
    capture.systemSamples = MeetingAudioCapture::track(sine(16000, 220, 0.5f));
    try {
        MeetingAudioArchiver::save(capture, QStringLiteral("Sync"), meetings, when);
        FAIL() << "save() should fail";
    } catch (const TavoError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device")))
            << error.message().toStdString();
    }
    EXPECT_EQ(entries(meetings), QStringList());
}

} // namespace
} // namespace tavo
