// The voice profile's JSON form, the enrollment passages and the verdicts on a take.
#include "voice/VoiceProfile.h"
#include "support/TestSupport.h"
#include "voice/VoiceProfileStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tavo {
namespace {

// At a constant level both the RMS and the peak equal that level, so the expected verdict of a
// case can be read off its numbers.
std::vector<float> constant(std::size_t n, float value) { return std::vector<float>(n, value); }

// The tests compare these texts in full, so a change of wording in the verdicts has to be made
// here as well.
const QString tooQuiet = QStringLiteral("The recording is too quiet. Move closer to your microphone and try again.");
const QString clippedText =
    QStringLiteral("The recording clipped. Move slightly farther from the microphone and try again.");
const QString enough = QStringLiteral("That is enough audio. You can save this voice now.");

// One take, the length bounds it is judged by, and the verdict expected for it.
struct QualityCase {
    const char* name;
    // A function instead of the samples themselves: building the vector of cases copies its
    // initializer list, and this way no 336,000-sample takes are copied along.
    std::function<std::vector<float>()> take;
    // Both bounds are in seconds.
    double minimum;
    double maximum;
    bool acceptable;
    QString message;
};

// Whether a take is acceptable and what is said about it are separate answers. Past the maximum
// the text says that there is enough audio, even for a take at 0.001 that is too quiet to accept.
// The same take under a maximum of 30 s is told that it is too quiet. Being too long does not by
// itself make a take unacceptable. The 14.5 s take shows the rounding: 232,000 / 16,000 = 14.5,
// announced as 15 seconds.
TEST(VoiceRecordingQualityTest, VerdictsFollowLengthLevelAndClipping) {
    const std::vector<QualityCase> cases = {
        {"21 s at 0.08: too long yet acceptable", [] { return constant(336000, 0.08f); }, 8, 18, true, enough},
        {"21 s at 0.001, within the bounds", [] { return constant(336000, 0.001f); }, 8, 30, false, tooQuiet},
        {"21 s at 0.001, past the maximum", [] { return constant(336000, 0.001f); }, 8, 18, false, enough},
        {"nothing, quick bounds", [] { return std::vector<float>(); }, 8, 18, false,
         QStringLiteral("Keep reading—the recording needs at least 8 seconds.")},
        {"nothing, full bounds", [] { return std::vector<float>(); }, 300, 1200, false,
         QStringLiteral("Keep reading—the recording needs at least 5 minutes.")},
        {"14.5 s clean", [] { return constant(232000, 0.1f); }, 8, 18, true,
         QStringLiteral("Clear recording • 15 seconds • ready to save")},
        {"one sample at 0.999",
         [] {
             // One sample in 160,000 is a share of 0.00000625, far below what the last case still
             // passes. This take is therefore turned down for its peak, not for how many samples
             // clip.
             auto take = constant(160000, 0.1f);
             take[5000] = 0.999f;
             return take;
         },
         8, 18, false, clippedText},
        {"81 of 160,000 samples at 0.98",
         [] {
             // 81 / 160,000 = 0.00050625, just over the accepted share. The samples are negative,
             // so clipping must be judged by magnitude.
             auto take = constant(160000, 0.1f);
             for (int i = 0; i < 81; ++i)
                 take[static_cast<std::size_t>(i) * 1000] = -0.98f;
             return take;
         },
         8, 18, false, clippedText},
        {"80 of 160,000 samples at 0.98",
         [] {
             // 80 / 160,000 is exactly 0.0005 and still passes, so the limit itself is allowed.
             // Together with the case above, this pins the boundary to a single sample.
             auto take = constant(160000, 0.1f);
             for (int i = 0; i < 80; ++i)
                 take[static_cast<std::size_t>(i) * 1000] = 0.98f;
             return take;
         },
         8, 18, true, QStringLiteral("Clear recording • 10 seconds • ready to save")},
    };
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto take = c.take();
        const VoiceRecordingQuality quality = VoiceProfileStore::recordingQuality(take, c.minimum, c.maximum);
        EXPECT_EQ(quality.isAcceptable(), c.acceptable);
        EXPECT_EQ(quality.message(), c.message);
        // The bounds come back unchanged, since the message depends on them.
        EXPECT_EQ(quality.minimumDuration, c.minimum);
        EXPECT_EQ(quality.maximumDuration, c.maximum);
    }
}

TEST(VoiceRecordingQualityTest, MeasuresOfATake) {
    // 336,000 samples at 16 kHz last 21 s.
    const auto take = constant(336000, 0.08f);
    const VoiceRecordingQuality loud = VoiceRecordingQuality::measure(take, 8, 18);
    EXPECT_DOUBLE_EQ(loud.duration, 21.0);
    // The RMS comes from a sum over 336,000 squares and may carry rounding error, hence the wider
    // tolerance than for the peak.
    EXPECT_NEAR(loud.rms, 0.08f, 1e-6);
    EXPECT_FLOAT_EQ(loud.peak, 0.08f);
    EXPECT_EQ(loud.clippedFraction, 0.0);

    // An average over no samples would divide by zero. The exact comparisons with 0 also fail on
    // NaN, so the empty take needs defined results.
    const VoiceRecordingQuality empty = VoiceRecordingQuality::measure({}, 8, 18);
    EXPECT_EQ(empty.duration, 0.0);
    EXPECT_EQ(empty.rms, 0.0f);
    EXPECT_EQ(empty.peak, 0.0f);
    EXPECT_EQ(empty.clippedFraction, 0.0);

    // The loud samples stand side by side here, while the verdict cases spread them 1000 apart.
    // The share depends on their count alone, and 0.98 itself already counts as clipped.
    auto clipped = constant(160000, 0.1f);
    for (int i = 0; i < 81; ++i)
        clipped[static_cast<std::size_t>(i)] = 0.98f;
    EXPECT_NEAR(VoiceRecordingQuality::measure(clipped, 8, 18).clippedFraction, 0.000506, 1e-6);
}

TEST(EnrollmentScriptTest, QuickPassageIsShortAndNamesItsPurpose) {
    const QString& quick = VoiceProfileStore::quickEnrollmentScript();
    // As many UTF-8 bytes as UTF-16 units means that the passage is pure ASCII.
    EXPECT_EQ(quick.size(), 172);
    EXPECT_EQ(quick.toUtf8().size(), 172);
    EXPECT_TRUE(quick.contains(QStringLiteral("private Tavo voice model")));
    EXPECT_FALSE(quick.contains(QStringLiteral("I consent")));
    // The full passage must be longer than 8 × 172 = 1376 characters.
    EXPECT_LT(8 * quick.size(), VoiceProfileStore::fullEnrollmentScript().size());
}

TEST(EnrollmentScriptTest, FullPassageHasItsShape) {
    const QString& full = VoiceProfileStore::fullEnrollmentScript();
    // The 45 bytes beyond the 5453 code points come from characters outside ASCII. The two counts
    // together catch a typographic character that was replaced by a plain one or garbled by a
    // wrong source encoding.
    EXPECT_EQ(full.toUtf8().size(), 5498);
    EXPECT_EQ(full.toUcs4().size(), 5453);
    // A final newline would add an empty nineteenth line to the split below.
    EXPECT_FALSE(full.endsWith(QLatin1Char('\n')));
    const QStringList lines = full.split(QLatin1Char('\n'));
    // This has to stop the test on failure, because the lines up to index 17 are read afterwards.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Record the following verbatim in a quiet, non-reverberant room.")));
    // The first line holds instructions, the next fifteen the text to read, then come an empty
    // line and a closing note. Lengths are in code points, and the trace shows the line number
    // counted from 1.
    for (int i = 1; i <= 15; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GE(lines[i].toUcs4().size(), 218);
        EXPECT_LE(lines[i].toUcs4().size(), 406);
    }
    EXPECT_TRUE(lines[15].endsWith(QStringLiteral("Thank you for listening.")));
    EXPECT_TRUE(lines[16].isEmpty());
    EXPECT_TRUE(lines[17].startsWith(QStringLiteral("For best results, capture 10–20 minutes")));
}

TEST(TavoVoiceProfileTest, JsonHasSortedKeysAndSecondsSince2001) {
    TavoVoiceProfile profile{QStringLiteral("Ann"),
                             QStringLiteral("text"),
                             12.5,
                             QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), QTimeZone::utc()),
                             1,
                             VoiceEnrollmentMode::quick,
                             std::nullopt};
    const QByteArray json = profile.toJson();
    EXPECT_TRUE(json.contains("\n    \"consentVersion\": 1")); // pretty-printed
    const QList<QByteArray> order = {"consentVersion", "createdAt", "duration", "enrollmentMode", "name", "transcript"};
    // indexOf gives -1 for a missing key, which is not greater than the starting value, so an
    // absent key fails just like one out of order. Searching with the quotes keeps a key from
    // matching inside a longer word.
    qsizetype at = -1;
    for (const QByteArray& key : order) {
        const qsizetype next = json.indexOf('"' + key + '"');
        EXPECT_GT(next, at) << key.constData();
        at = next;
    }
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Seconds are counted from 1 January 2001 UTC. The date above is one day and half a second
    // later: 86,400 + 0.5.
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("createdAt")).toDouble(), 86400.5);
    EXPECT_EQ(object.value(QStringLiteral("enrollmentMode")).toString(), QStringLiteral("quick"));
    EXPECT_EQ(TavoVoiceProfile::fromJson(json), profile);

    // Without a mode the key is left out entirely, not written as null, and the profile still
    // survives the round trip.
    profile.enrollmentMode.reset();
    EXPECT_FALSE(profile.toJson().contains("enrollmentMode"));
    EXPECT_EQ(TavoVoiceProfile::fromJson(profile.toJson()), profile);
}

TEST(TavoVoiceProfileTest, DecodingNeedsEveryKeyButTheMode) {
    // The base object holds the five required keys and is left open. The extra text goes in before
    // the closing brace, so it must start with its own comma.
    const auto with = [](const char* extra) {
        return QByteArray(R"({"consentVersion": 1, "createdAt": 100, "duration": 9, "name": "N", "transcript": "T")") +
               extra + "}";
    };
    EXPECT_TRUE(TavoVoiceProfile::fromJson(with("")));
    EXPECT_TRUE(TavoVoiceProfile::fromJson(with(R"(, "enrollmentMode": "full")")));
    // A missing mode is fine but an unknown one is not: it rejects the whole profile.
    EXPECT_FALSE(TavoVoiceProfile::fromJson(with(R"(, "enrollmentMode": "slow")")));
    // The transcript is missing here. In the next case the keys are there but the date is a
    // string, so the type matters as much as the presence.
    EXPECT_FALSE(TavoVoiceProfile::fromJson(R"({"consentVersion": 1, "createdAt": 100, "duration": 9, "name": "N"})"));
    EXPECT_FALSE(TavoVoiceProfile::fromJson(R"({"consentVersion": 1, "createdAt": "x", "duration": 9, "name": "N",)"
                                            R"( "transcript": "T"})"));
    EXPECT_FALSE(TavoVoiceProfile::fromJson("not json"));
}

} // namespace
} // namespace tavo
