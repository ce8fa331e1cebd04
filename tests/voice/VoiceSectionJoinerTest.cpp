// Joining generated sections into one signal, and writing it to a WAV file that FFmpeg reads back.
#include "voice/VoiceSectionJoiner.h"
#include "core/TavoError.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "voice/StreamingVoiceWAVWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tavo {
namespace {

std::vector<float> constant(std::size_t n, float value) { return std::vector<float>(n, value); }

// The sum is kept in double so that long ranges do not lose small squares. The range must not be
// empty, because its length is the divisor.
float rms(const float* begin, const float* end) {
    double sum = 0;
    for (const float* p = begin; p != end; ++p)
        sum += static_cast<double>(*p) * *p;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(end - begin)));
}

// Feeds the sections in order and then takes the tail. The joiner holds back the end of each
// section to blend it with the next, so the signal is incomplete until finish has been called.
std::vector<float> joined(VoiceSectionJoiner& joiner, const std::vector<std::vector<float>>& sections) {
    std::vector<float> out;
    for (const auto& section : sections) {
        const auto part = joiner.consume(section);
        out.insert(out.end(), part.begin(), part.end());
    }
    const auto last = joiner.finish();
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

TEST(VoiceSectionJoinerTest, CountsFollowTheSampleRate) {
    // The crossfade is 0.12 s, the edge padding 0.025 s and the ramp 0.005 s: at 24,000 Hz that
    // makes 2880, 600 and 120 samples.
    const VoiceSectionJoiner fast(24000);
    EXPECT_EQ(fast.crossfadeSampleCount(), 2880);
    EXPECT_EQ(fast.edgePaddingSampleCount(), 600);
    EXPECT_EQ(fast.rampSampleCount(), 120);
    const VoiceSectionJoiner slow(1000);
    EXPECT_EQ(slow.crossfadeSampleCount(), 120);
    EXPECT_EQ(slow.edgePaddingSampleCount(), 25);
    EXPECT_EQ(slow.rampSampleCount(), 5);
    // 0.005 s at 10 Hz is 0.05 of a sample. The ramp is kept at one sample at least, so it does
    // not shrink to nothing.
    EXPECT_EQ(VoiceSectionJoiner(10).rampSampleCount(), 1);
}

TEST(VoiceSectionJoinerTest, TwoSectionsJoinAtOneLevelWithoutASeam) {
    // The first section gives 880 samples and holds 120 back. The second blends its first 120 with
    // those, gives 880 and holds 120, which finish releases. The overlap is thus counted once:
    // 2000 - 120 = 1880.
    const auto out = VoiceSectionJoiner::joinForDiagnostics({constant(1000, 0.08f), constant(1000, 0.24f)}, 1000);
    ASSERT_EQ(out.size(), 1880u);        // 880 + 880 + 120
    EXPECT_NEAR(out[1500], 0.08f, 1e-5); // the louder section comes down to the first one's level
    const float head = rms(out.data(), out.data() + 700);
    const float tail = rms(out.data() + out.size() - 700, out.data() + out.size());
    // Without matching, the ratio of the two levels would be 0.24 / 0.08 = 3.
    EXPECT_LE(std::max(head, tail) / std::min(head, tail), 1.25f);
    float largestStep = 0;
    for (std::size_t i = 1; i < out.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
    // A hard cut between the unmatched levels would jump by 0.16. The ramps at the outer edges
    // move by 0.08 / 5 = 0.016 a sample, well inside the limit.
    EXPECT_LE(largestStep, 0.04f);
    // The five-sample ramp begins at one fifth of the level, not at zero, while the closing ramp
    // does reach zero.
    EXPECT_NEAR(out.front(), 0.08f / 5, 1e-6);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(VoiceSectionJoinerTest, LoudnessIsMatchedWithinItsLimits) {
    struct Case {
        const char* name;
        float later;
        float expected;
    };
    // The gain is the first section's level divided by the later one's, held between 0.3 and 3.
    // 0.08 / 0.02 = 4 becomes 3 and gives 0.06; 0.08 / 0.8 = 0.1 becomes 0.3 and gives 0.24; 0.08
    // / 0.16 = 0.5 is used as it is.
    for (const Case& c :
         {Case{"4x quieter is raised by 3 only", 0.02f, 0.06f}, Case{"10x louder is lowered by 0.3 only", 0.8f, 0.24f},
          Case{"2x louder is matched", 0.16f, 0.08f}}) {
        SCOPED_TRACE(c.name);
        VoiceSectionJoiner joiner(1000);
        // This section is there to set the target level, so its output is not needed.
        joiner.consume(constant(1000, 0.08f));
        const auto part = joiner.consume(constant(1000, c.later));
        ASSERT_EQ(part.size(), 880u);
        // Sample 500 lies well past the 120-sample crossfade, so it shows the later section alone.
        EXPECT_NEAR(part[500], c.expected, 1e-5);
        // The target stays with the first audible section. If it followed later ones, the level
        // would drift from section to section.
        EXPECT_NEAR(*joiner.targetRMS(), 0.08f, 1e-6);
    }
}

TEST(VoiceSectionJoinerTest, SilenceSetsNoTargetAndPeaksAreCapped) {
    VoiceSectionJoiner joiner(1000);
    // Silence is dropped, not passed on, and nothing is held back either, as the empty finish
    // shows. The joiner remains usable, and the next section is treated as the first.
    EXPECT_TRUE(joiner.consume(constant(1000, 0.0f)).empty());
    EXPECT_FALSE(joiner.targetRMS());
    EXPECT_TRUE(joiner.finish().empty());

    auto spiky = constant(1000, 0.5f);
    spiky[500] = 1.2f;
    const auto part = joiner.consume(spiky); // the first audible section: the target, never scaled by gain
    ASSERT_TRUE(joiner.targetRMS());
    EXPECT_FLOAT_EQ(*std::max_element(part.begin(), part.end()), 0.98f);
    EXPECT_NEAR(part[500], 0.98f, 1e-6);
    // The whole section is scaled by 0.98 / 1.2, so 0.5 becomes about 0.408. Cutting off the spike
    // alone would have left this sample at 0.5 and distorted the peak.
    EXPECT_NEAR(part[200], 0.5f * 0.98f / 1.2f, 1e-6);
}

TEST(VoiceSectionJoinerTest, ShortSectionsAndEdgeSilence) {
    VoiceSectionJoiner shortOne(1000);
    EXPECT_TRUE(shortOne.consume(constant(100, 0.1f)).empty()); // shorter than a crossfade: all held back
    // The held piece is both the start and the end of the signal, so it gets the opening and the
    // closing ramp.
    const auto tail = shortOne.finish();
    ASSERT_EQ(tail.size(), 100u);
    EXPECT_NEAR(tail.front(), 0.1f / 5, 1e-7);
    EXPECT_EQ(tail.back(), 0.0f);

    // 100 audible samples between two stretches of 1000 zeros. Trimming leaves 25 + 100 + 25 =
    // 150.
    std::vector<float> framed(2100, 0.0f);
    std::fill(framed.begin() + 1000, framed.begin() + 1100, 0.1f);
    VoiceSectionJoiner trimmer(1000);
    EXPECT_EQ(joined(trimmer, {framed}).size(), 150u); // 25 samples kept on each side
}

// The writer's file decoded by the ffmpeg tool at its own rate, sample for sample.
std::vector<float> decodeWithFfmpeg(const QString& wav) {
    // The output is bare 32-bit little-endian floats without a header, so the file's bytes are the
    // samples. A failed run or an unreadable file gives an empty vector, which the caller's size
    // check turns into a failure.
    const QString raw = wav + QStringLiteral(".f32");
    if (!test::runFfmpeg({QStringLiteral("-i"), wav, QStringLiteral("-f"), QStringLiteral("f32le"),
                          QStringLiteral("-acodec"), QStringLiteral("pcm_f32le"), raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / 4);
    // Copying the bytes directly relies on a little-endian host with 4-byte floats.
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 4);
    return samples;
}

// A sine whose loudness swings three times a second between 0.2 and 1.0 of the given level, at 24
// kHz. Unlike a constant, it shows samples that were shifted or dropped.
std::vector<float> speechLike(std::size_t n, float level, float pitch) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / 24000.0f;
        samples[i] = level * std::sin(6.2831853f * pitch * t) * (0.6f + 0.4f * std::sin(6.2831853f * 3 * t));
    }
    return samples;
}

TEST(StreamingVoiceWAVWriterTest, StreamedSectionsDecodeAsTheJoinedSignal) {
    const QString path = test::makeScratchDir(QStringLiteral("voice-wav")) + QStringLiteral("/joined.wav");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'z')); // a file already there is replaced
    old.close();

    // The three levels differ, so gain matching is at work at both joints as well as the
    // crossfade.
    const std::vector<std::vector<float>> sections = {speechLike(30000, 0.1f, 180), speechLike(20000, 0.3f, 200),
                                                      speechLike(26000, 0.05f, 170)};
    {
        // The block ends the writer's life before the file is read back.
        StreamingVoiceWAVWriter writer(path, 24000);
        for (const auto& section : sections)
            writer.write(writer.sectionJoiner().consume(section));
        // The last 2880 samples are still in the joiner at this point and would be missing from
        // the file without this write.
        writer.write(writer.sectionJoiner().finish());
        writer.finish();
        // The sections total 76,000 samples and each of the two joints overlaps 2880, which leaves
        // 70,240.
        EXPECT_EQ(writer.framesWritten(), 76000 - 2 * 2880);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(58);
    // In a WAV file whose format chunk comes first, the format code is at byte 20 and the sample
    // rate at byte 24.
    EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 20), 3u); // IEEE float
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 24), 24000u);

    const auto expected = VoiceSectionJoiner::joinForDiagnostics(sections, 24000);
    const auto decoded = decodeWithFfmpeg(path);
    ASSERT_EQ(decoded.size(), expected.size());
    // Exact equality is possible because the samples remain 32-bit floats all the way through. It
    // also shows that streaming section by section gives the same signal as joining in one call.
    for (std::size_t i = 0; i < decoded.size(); i += 97)
        ASSERT_EQ(decoded[i], expected[i]) << i;
}

TEST(StreamingVoiceWAVWriterTest, CancelDeletesTheFileForGood) {
    const QString path = test::makeScratchDir(QStringLiteral("voice-wav")) + QStringLiteral("/cancelled.wav");
    StreamingVoiceWAVWriter writer(path, 24000);
    writer.write(speechLike(5000, 0.1f, 150));
    EXPECT_TRUE(QFileInfo::exists(path));
    writer.cancel();
    EXPECT_FALSE(QFileInfo::exists(path));
    // A late write after cancelling is ignored: it neither brings the file back nor adds to the
    // 5000 frames counted before.
    writer.write(speechLike(5000, 0.1f, 150));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(writer.framesWritten(), 5000);
    writer.cancel(); // already gone: nothing to say
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(StreamingVoiceWAVWriterTest, AnUnwritableLocationIsAClearError) {
    try {
        // The file is created in the constructor, so an unusable path is reported there, before
        // any audio is produced. FAIL is reached if nothing was thrown.
        StreamingVoiceWAVWriter writer(QStringLiteral("/nonexistent-folder/x.wav"), 24000);
        FAIL() << "created a file in a missing folder";
    } catch (const TavoError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Tavo could not create"))) << error.what();
    }
}

} // namespace
} // namespace tavo
