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

std::vector<float> ramp(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    return v;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FloatWavWriterTest, StreamedFileHasPatchedSizesAndDecodesSampleForSample) {
    const QString dir = test::makeScratchDir(QStringLiteral("wav"));
    const QString path = dir + QStringLiteral("/streamed.wav");
    const auto samples = ramp(16000 * 2 + 123);
    FloatWavWriter w;
    ASSERT_TRUE(w.open(path, 16000));
    ASSERT_TRUE(w.append(std::span(samples).first(1000)));
    ASSERT_TRUE(w.append(std::span(samples).subspan(1000)));
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(w.framesWritten(), static_cast<std::int64_t>(samples.size()));

    const QByteArray b = bytesOf(path);
    ASSERT_EQ(b.size(), 58 + static_cast<qsizetype>(samples.size()) * 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 4), static_cast<quint32>(b.size() - 8));
    EXPECT_EQ(b.mid(38, 4), QByteArray("fact"));
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 46), samples.size());
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 54), samples.size() * 4);

    const auto decoded = AudioFileLoader::load16kMono(path);
    ASSERT_EQ(decoded.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); i += 997)
        EXPECT_NEAR(decoded[i], samples[i], 1e-6);
}

TEST(FloatWavWriterTest, WholeFileAtOtherRateDecodesToTheRightLength) {
    const QString path = test::makeScratchDir(QStringLiteral("wav")) + QStringLiteral("/whole.wav");
    const auto samples = ramp(24000); // one second at 24 kHz
    ASSERT_FALSE(FloatWavWriter::writeFile(path, samples, 24000).has_value());
    const auto decoded = AudioFileLoader::load16kMono(path);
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
    EXPECT_FALSE(w.append(samples));

    FloatWavWriter bad;
    EXPECT_FALSE(bad.open(dir + QStringLiteral("/no/such/folder/x.wav"), 16000));
    EXPECT_FALSE(bad.errorString().isEmpty());
    EXPECT_TRUE(FloatWavWriter::writeFile(dir + QStringLiteral("/no/such/x.wav"), samples, 16000).has_value());
    EXPECT_TRUE(FloatWavWriter::writeFile(dir + QStringLiteral("/r.wav"), samples, 0).has_value());
}

} // namespace
} // namespace tavo
