// Float WAV files written by our writer, read back by the real decoder.
#include "core/FloatWavWriter.h"
#include "platform/AudioFileLoader.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavo {
namespace {

// Returns a sine of amplitude 0.5, not a straight ramp. One period is about 126 samples, so
// neighbouring values differ and a lost or shifted sample shows up in the comparisons; the values
// stay well inside the range of -1 to 1.
std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    return v;
}

// An unreadable file comes back empty, so the size checks that precede the raw reads at fixed
// offsets fail first.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FloatWavWriterTest, StreamedFileHasPatchedSizesAndDecodesSampleForSample) {
    const QString dir = test::makeScratchDir(QStringLiteral("wav"));
    const QString path = dir + QStringLiteral("/streamed.wav");
    // 32,123 samples, an uneven number, so the length isn't a multiple of a round block size.
    const auto samples = ramp(16000 * 2 + 123);
    FloatWavWriter w;
    ASSERT_TRUE(w.open(path, 16000));
    // Two appends of different length: the samples must join without a gap at 1000, and the sizes
    // must count both.
    ASSERT_TRUE(w.append(std::span(samples).first(1000)));
    ASSERT_TRUE(w.append(std::span(samples).subspan(1000)));
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(w.framesWritten(), static_cast<std::int64_t>(samples.size()));

    const QByteArray b = bytesOf(path);
    // The header takes 58 bytes: 12 for RIFF, 26 for the format chunk, 12 for "fact" and 8 for the
    // data chunk's own header. Here the file has 58 + 32,123 * 4 = 128,550 bytes, and the RIFF
    // size at offset 4 is 8 less, 128,542. Offset 46 holds the frame count, offset 54 the data
    // bytes.
    ASSERT_EQ(b.size(), 58 + static_cast<qsizetype>(samples.size()) * 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 4), static_cast<quint32>(b.size() - 8));
    EXPECT_EQ(b.mid(38, 4), QByteArray("fact"));
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 46), samples.size());
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 54), samples.size() * 4);

    const auto decoded = AudioFileLoader::load16kMono(path);
    ASSERT_EQ(decoded.size(), samples.size());
    // Steps of 997 sample the whole file at changing phases of the sine without comparing every
    // value.
    for (std::size_t i = 0; i < samples.size(); i += 997)
        EXPECT_NEAR(decoded[i], samples[i], 1e-6);
}

// A file whose writer was killed mid-meeting: the header's sizes as the last update left them
// (zero when none ran), the file cut wherever the kill left it. The repair trusts the length.
TEST(FloatWavWriterTest, ACutShortFileIsRepairedFromItsLength) {
    const QString dir = test::makeScratchDir(QStringLiteral("wav"));
    const auto samples = ramp(1000);
    struct Case {
        const char* what;
        qint64 length;        // bytes left of the file
        quint32 headerFrames; // what its header claims
        std::int64_t frames;  // what the repair finds
    };
    // The expected frames are the whole 4-byte samples after the 58-byte header, whatever the
    // header claims. For "a partial last sample", 2861 - 58 = 2803 bytes hold 700 samples, and the
    // 3 bytes left over are dropped. Anything shorter than 62 bytes holds none.
    const Case cases[] = {
        {"empty file", 0, 0, 0},
        {"cut inside the RIFF chunk", 7, 0, 0},
        {"cut inside the format", 30, 0, 0},
        {"cut inside the data chunk's header", 57, 0, 0},
        {"header only", 58, 0, 0},
        {"part of the first sample", 60, 0, 0},
        {"one sample", 62, 0, 1},
        {"sizes never written", 58 + 4 * 700, 0, 700},
        {"a partial last sample", 58 + 4 * 700 + 3, 0, 700},
        {"header ahead of the samples kept", 58 + 4 * 300 + 1, 1000, 300},
        {"header behind the samples written since", 58 + 4 * 1000, 500, 1000},
        {"complete and up to date", 58 + 4 * 1000, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + QStringLiteral("/cut.wav");
        // Each row starts from a complete file of 1000 samples, 4058 bytes. No row asks for more,
        // so the resize below only ever cuts. An empty optional means success.
        ASSERT_FALSE(FloatWavWriter::writeFile(path, samples, 16000).has_value());
        {
            QFile file(path);
            // ReadWrite keeps the contents; WriteOnly alone would truncate the file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const auto claim = [&](qint64 at, quint32 value) {
                char bytes[4];
                qToLittleEndian(value, bytes);
                file.seek(at);
                file.write(bytes, 4);
            };
            // 50 is the 58-byte header without the 8 bytes that the RIFF size leaves out. A claim
            // of 500 frames gives 50 + 2000 = 2050. Zero frames stand for sizes never written, so
            // this field is zero too.
            claim(4, c.headerFrames == 0 ? 0 : 50 + c.headerFrames * 4);
            claim(46, c.headerFrames);
            claim(54, c.headerFrames * 4);
            // Closing flushes the patched sizes first; written after the cut, they could make the
            // file longer again.
            file.close();
            ASSERT_TRUE(file.resize(c.length));
        }

        // The result holds either the number of frames found or an error message.
        const auto repaired = FloatWavWriter::repairSizes(path, 16000);
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(repaired)) << std::get<QString>(repaired).toStdString();
        EXPECT_EQ(std::get<std::int64_t>(repaired), c.frames);
        const QByteArray b = bytesOf(path);
        // The repair changes the length as well: the 7-byte file grows to a full 58-byte header,
        // and the one of 2861 bytes shrinks to 2858.
        ASSERT_EQ(b.size(), 58 + c.frames * 4);
        // A file without samples keeps a RIFF size of zero, not the 50 that the formula would
        // give.
        EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 4),
                  static_cast<quint32>(c.frames == 0 ? 0 : b.size() - 8));
        EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 46), static_cast<quint32>(c.frames));
        EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 54), static_cast<quint32>(c.frames * 4));
        if (c.frames > 0) {
            const auto decoded = AudioFileLoader::load16kMono(path);
            ASSERT_EQ(decoded.size(), static_cast<std::size_t>(c.frames));
            // The last sample is the one that a count wrong by one would miss or misread.
            EXPECT_NEAR(decoded.back(), samples[static_cast<std::size_t>(c.frames) - 1], 1e-6);
        }
        QFile::remove(path);
    }

    // Another file is left as it is.
    const QString other = dir + QStringLiteral("/other.wav");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // At 200 bytes it is longer than a header, so it must be refused for its contents; files
        // cut inside the header are accepted above.
        file.write(QByteArray(200, 'x'));
    }
    EXPECT_TRUE(std::holds_alternative<QString>(FloatWavWriter::repairSizes(other, 16000)));
    EXPECT_EQ(bytesOf(other), QByteArray(200, 'x'));
    EXPECT_TRUE(std::holds_alternative<QString>(FloatWavWriter::repairSizes(dir + QStringLiteral("/none.wav"), 16000)));
}

// While a meeting records, its file says how long it was at the last update.
TEST(FloatWavWriterTest, AnOpenFileCarriesTheSizesOfItsLastUpdate) {
    const QString path = test::makeScratchDir(QStringLiteral("wav")) + QStringLiteral("/open.wav");
    const auto samples = ramp(1000);
    FloatWavWriter writer;
    ASSERT_TRUE(writer.open(path, 16000));
    ASSERT_TRUE(writer.append(std::span(samples).first(600)));
    ASSERT_TRUE(writer.updateHeader());
    ASSERT_TRUE(writer.append(std::span(samples).subspan(600)));
    // A second handle reads what has reached the disk while the writer still has the file open.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(58);
    // The 400 samples appended after the update aren't counted yet: 600 frames, 600 * 4 = 2400
    // bytes.
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 46), 600u);
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 54), 2400u);
    ASSERT_TRUE(writer.finish());
    // Finishing brings the sizes up to date, so the decoder finds all 1000 samples.
    EXPECT_EQ(AudioFileLoader::load16kMono(path).size(), samples.size());
}

TEST(FloatWavWriterTest, WholeFileAtOtherRateDecodesToTheRightLength) {
    const QString path = test::makeScratchDir(QStringLiteral("wav")) + QStringLiteral("/whole.wav");
    const auto samples = ramp(24000); // one second at 24 kHz
    ASSERT_FALSE(FloatWavWriter::writeFile(path, samples, 24000).has_value());
    const auto decoded = AudioFileLoader::load16kMono(path);
    // The loader resamples to 16 kHz, so the length may be off by 16 samples, one millisecond.
    EXPECT_NEAR(static_cast<double>(decoded.size()), 16000.0, 16.0);
}

TEST(FloatWavWriterTest, DiscardDeletesAndFailuresAreReported) {
    const QString dir = test::makeScratchDir(QStringLiteral("wav"));
    FloatWavWriter w;
    ASSERT_TRUE(w.open(dir + QStringLiteral("/gone.wav"), 16000));
    const auto samples = ramp(100);
    ASSERT_TRUE(w.append(samples));
    w.discard();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/gone.wav")));
    // After a discard the writer has no file, and appending must report failure.
    EXPECT_FALSE(w.append(samples));

    FloatWavWriter bad;
    EXPECT_FALSE(bad.open(dir + QStringLiteral("/no/such/folder/x.wav"), 16000));
    EXPECT_FALSE(bad.errorString().isEmpty());
    // writeFile returns an error, so a value here means failure, the reverse of open's bool.
    EXPECT_TRUE(FloatWavWriter::writeFile(dir + QStringLiteral("/no/such/x.wav"), samples, 16000).has_value());
    // The folder exists this time; the sample rate of zero alone must be refused.
    EXPECT_TRUE(FloatWavWriter::writeFile(dir + QStringLiteral("/r.wav"), samples, 0).has_value());
}

} // namespace
} // namespace tavo
