// FFmpeg lives in a module opened on first use: a program that decodes nothing never maps its
// libraries, and a missing module is said plainly. Its own test program, so that nothing decoded
// by another test has opened the module before.
#include "platform/ffmpeg/FFmpegModule.h"
#include "core/TavoError.h"
#include "platform/AudioEncoder.h"
#include "platform/AudioFileLoader.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace tavo {
namespace {

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(name);
}

TEST(FFmpegModuleTest, AMissingModuleIsSaidPlainly) {
    try {
        (void)ffmpeg::openModule(QStringLiteral("libtavo-ffmpeg-not-installed.so"));
        FAIL() << "a missing module was opened";
    } catch (const TavoError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Tavo cannot read or write audio files: its FFmpeg module is missing or damaged (")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("libtavo-ffmpeg-not-installed.so")));
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("Reinstall Tavo.")));
    }
    // A file that is not there is still reported as such, without the module.
    try {
        (void)AudioFileLoader::load(QStringLiteral("/nonexistent/talk.wav"));
        FAIL() << "a missing file was read";
    } catch (const TavoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not read talk.wav: there is no such file."));
    }
    EXPECT_FALSE(mapped("libtavo-ffmpeg")) << "nothing was decoded yet";
}

TEST(FFmpegModuleTest, FFmpegIsMappedOnlyOnceAFileIsDecodedOrWritten) {
    const QString folder = test::makeScratchDir(QStringLiteral("module"));
    const QString wav = folder + QStringLiteral("/tone.wav");
    ASSERT_TRUE(test::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=440:sample_rate=16000:duration=1"), wav}));
    for (const char* library : {"libtavo-ffmpeg", "libavcodec", "libavformat", "libswresample", "libavutil"})
        EXPECT_FALSE(mapped(library)) << library << " is mapped before any file was read";

    const AudioFileLoader::DecodedAudio decoded = AudioFileLoader::load(wav);
    EXPECT_NEAR(static_cast<double>(decoded.samples.size()), 16000.0, 200.0);
    for (const char* library : {"libtavo-ffmpeg", "libavcodec", "libavformat"})
        EXPECT_TRUE(mapped(library)) << library;

    // Encoding goes through the same module; an error inside it reaches the caller whole.
    const QString m4a = folder + QStringLiteral("/tone.m4a");
    AudioEncoder::writeM4A(decoded.samples, AudioFileLoader::sampleRate, m4a, QStringLiteral("A tone"));
    EXPECT_NEAR(static_cast<double>(AudioFileLoader::load(m4a).samples.size()), 16000.0, 2000.0);
    QFile notAudio(folder + QStringLiteral("/notes.wav"));
    ASSERT_TRUE(notAudio.open(QIODevice::WriteOnly));
    notAudio.write("these are words, not sound");
    notAudio.close();
    EXPECT_THROW((void)AudioFileLoader::load(notAudio.fileName()), TavoError);
}

} // namespace
} // namespace tavo
