// Exporting generated speech: a WAV copy that replaces a file only once it is complete, and an
// M4A conversion whose description tag says the speech is synthetic, read back with FFmpeg.
#include "voice/VoiceAudioExport.h"
#include "core/FloatWavWriter.h"
#include "core/TavoError.h"
#include "platform/AudioFileLoader.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavo {
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class VoiceAudioExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::makeScratchDir(QStringLiteral("export"));
        source = folder + QStringLiteral("/Tavo Voice — generated.wav");
        std::vector<float> tone(VoiceAudioExport::sampleRate * 2); // 2 s at 220 Hz
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * static_cast<float>(
                                 std::sin(2 * std::numbers::pi * 220.0 * double(i) / VoiceAudioExport::sampleRate));
        ASSERT_FALSE(FloatWavWriter::writeFile(source, tone, VoiceAudioExport::sampleRate).has_value());
    }
    // Only the destination and the source may be left: no temporary file stays behind.
    QStringList filesIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString folder;
    QString source;
};

TEST_F(VoiceAudioExportTest, WavCopiesReplaceOnlyWhenComplete) {
    const QString elsewhere = test::makeScratchDir(QStringLiteral("chosen"));
    const QString destination = elsewhere + QStringLiteral("/Tavo Voice.wav");

    // A file of the same name is replaced by the generated audio.
    writeText(destination, "an older export");
    VoiceAudioExport::exportWAV(source, destination);
    EXPECT_EQ(contents(destination), contents(source));
    EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("Tavo Voice.wav")});

    // Onto itself: nothing to do, and above all the generated file is not lost.
    const QByteArray before = contents(source);
    VoiceAudioExport::exportWAV(source, source);
    EXPECT_EQ(contents(source), before);
    VoiceAudioExport::exportWAV(source, folder + QStringLiteral("/./Tavo Voice — generated.wav"));
    EXPECT_EQ(contents(source), before);

    // A copy that fails leaves the file the user chose to replace.
    writeText(destination, "keep me");
    QFile::remove(source);
    EXPECT_THROW(VoiceAudioExport::exportWAV(source, destination), TavoError);
    EXPECT_EQ(contents(destination), QByteArray("keep me"));
    EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("Tavo Voice.wav")});

    // A destination folder that does not exist is an error, not a crash.
    SetUp();
    EXPECT_THROW(VoiceAudioExport::exportWAV(source, folder + QStringLiteral("/missing/Tavo Voice.wav")), TavoError);
}

// A disk that fills up during the copy is named as such, and the file the user chose stays.
TEST_F(VoiceAudioExportTest, AWavCopyOntoADiskThatFillsUpSaysSo) {
    test::SmallDisk disk(64); // less than the two seconds of audio
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QString destination = disk.path() + QStringLiteral("/Tavo Voice.wav");
    writeText(destination, "keep me");
    try {
        VoiceAudioExport::exportWAV(source, destination);
        ADD_FAILURE() << "the copy did not fit";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The copy could not be written: no space left on device."));
    }
    EXPECT_EQ(contents(destination), QByteArray("keep me"));
    EXPECT_EQ(filesIn(disk.path()), QStringList{QStringLiteral("Tavo Voice.wav")});
}

TEST_F(VoiceAudioExportTest, M4aCarriesTheDescriptionAndTheWholeAudio) {
    const QString destination = folder + QStringLiteral("/Tavo Voice.m4a");
    writeText(destination, "an older export");
    VoiceAudioExport::exportM4A(source, destination);

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=format_name:format_tags=description:stream=codec_name,sample_rate,channels"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), destination});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString report = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(
        report.contains(QStringLiteral("TAG:description=AI-generated speech created locally with Tavo Voice Studio")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("codec_name=aac"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("channels=1"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("mp4"))) << report.toStdString();

    // Decoded again it is the same two seconds of tone.
    const std::vector<float> decoded = AudioFileLoader::loadMono(destination, VoiceAudioExport::sampleRate);
    EXPECT_NEAR(double(decoded.size()) / VoiceAudioExport::sampleRate, 2.0, 0.05);
    double energy = 0;
    for (const float sample : decoded)
        energy += double(sample) * sample;
    EXPECT_NEAR(std::sqrt(energy / double(decoded.size())), 0.3 / std::sqrt(2.0), 0.03);

    // An unreadable source fails and keeps what was there.
    const QString kept = folder + QStringLiteral("/Kept.m4a");
    writeText(kept, "keep me");
    writeText(source, "not audio at all");
    EXPECT_THROW(VoiceAudioExport::exportM4A(source, kept), TavoError);
    EXPECT_EQ(contents(kept), QByteArray("keep me"));
    EXPECT_EQ(filesIn(folder).size(), 3); // source, the export, the kept file: no temporary left
}

} // namespace
} // namespace tavo
